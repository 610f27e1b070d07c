// The rig for tests that open windows: the test rig, with the program's rules for every list as
// main() sets them.
#pragma once

#include "support/TestRig.h"

struct WindowRig : TestRig {
    WindowRig();
};
