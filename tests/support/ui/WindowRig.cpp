/*
 * Applies the list wheel rule when an application object exists.
 */
#include "support/ui/WindowRig.h"

#include "ui/widgets/ListWheel.h"

#include <QCoreApplication>

WindowRig::WindowRig() {
    if (QCoreApplication* application = QCoreApplication::instance())
        KeepWheelOffUnfocusedLists(*application);
}
