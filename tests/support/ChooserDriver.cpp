/*
 * Polls from the event loop in 10 ms steps until the window's port chooser exists, is visible and
 * reports ready, then runs the callback once.
 */
#include "support/ChooserDriver.h"

#include "link/Form_com_select.h"
#include "main_window/Form_main.h"

#include <QTimer>

void WhenChooserReady(Form_main& window, std::function<void(Form_com_select&)> act) {
    QTimer::singleShot(10, [&window, act] {
        Form_com_select* chooser = window.PortChooser();
        if (chooser == nullptr || !chooser->isVisible() || !chooser->Ready())
            return WhenChooserReady(window, act);
        act(*chooser);
    });
}
