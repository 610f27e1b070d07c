// A list takes the mouse wheel only once the technician has clicked or tabbed into it. Most lists
// send a request to the meter when they change, and a wheel turned to scroll a page must not
// change the lists the page moves under the pointer.
#pragma once

class QCoreApplication;

// Installs the rule for every list and number box of the program, once per application: an
// unfocused one passes the wheel on to the page under it (which scrolls), and none takes focus
// from the wheel alone.
void KeepWheelOffUnfocusedLists(QCoreApplication& application);
