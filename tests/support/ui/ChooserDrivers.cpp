/*
 * Waits for a chooser by single-shot timers that re-arm themselves every 10 ms, so the event loop
 * that shows the chooser keeps running. The port chooser is polled without limit; the file chooser
 * uses up one try per miss.
 */
#include "support/ui/ChooserDrivers.h"

#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FileChooserWindow.h"
#include "ui/dialogs/PortChooser.h"
#include "ui/main_window/MainWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void WhenChooserReady(MainWindow& window, std::function<void(PortChooser&)> act) {
    // The window is captured by reference with no context object to cancel the timer, so it must
    // outlive the polling.
    QTimer::singleShot(10, [&window, act] {
        PortChooser* chooser = window.CurrentPortChooser();
        if (chooser == nullptr || !chooser->isVisible() || !chooser->Ready())
            return WhenChooserReady(window, act);
        act(*chooser);
    });
}

void AnswerFileChooser(QObject* context, AppState& app, const QString& path, int triesLeft) {
    QTimer::singleShot(10, context, [context, &app, path, triesLeft] {
        FileChooserWindow* chooser = CurrentFileChooser(app);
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
