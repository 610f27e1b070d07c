// Drives the start-up's port chooser from a test.
#pragma once

#include <functional>

class Form_com_select;
class Form_main;

// Acts on the port chooser once it has finished probing, from the event loop of the start-up's
// own wait (a test cannot block there: the probe runs beneath it).
void WhenChooserReady(Form_main& window, std::function<void(Form_com_select&)> act);
