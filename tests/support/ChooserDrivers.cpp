/*
 * Drives two dialogs from inside the event loop: each helper queues a 10 ms single-shot timer and
 * queues itself again while its dialog is not up. The port chooser is awaited without limit, the
 * file chooser for a set number of tries.
 */
#include "support/ChooserDrivers.h"

#include "dialogs/FileChooser.h"
#include "dialogs/Form_file_select.h"
#include "link/Form_com_select.h"
#include "main_window/Form_main.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void WhenChooserReady(Form_main& window, std::function<void(Form_com_select&)> act) {
    QTimer::singleShot(10, [&window, act] {
        Form_com_select* chooser = window.PortChooser();
        if (chooser == nullptr || !chooser->isVisible() || !chooser->Ready())
            return WhenChooserReady(window, act);
        act(*chooser);
    });
}

// An empty path presses Cancel, any other is typed in and confirmed. With triesLeft 2 the window
// is looked for up to three times, then the helper gives up silently. Destroying context drops the
// pending timer.
void AnswerFileChooser(QObject* context, AppState& app, const QString& path, int triesLeft) {
    QTimer::singleShot(10, context, [context, &app, path, triesLeft] {
        Form_file_select* chooser = FileChooserWindow(app);
        if (chooser == nullptr || !chooser->isVisible()) {
            if (triesLeft > 0)
                AnswerFileChooser(context, app, path, triesLeft - 1);
            return;
        }
        if (path.isEmpty())
            return chooser->CancelButton()->click();
        chooser->PathBox()->setText(path);
        chooser->OkButton()->click();
    });
}
