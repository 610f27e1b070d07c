// Drives the program's choosers from a test, from inside the waits that show them.
#pragma once

#include <QString>

#include <functional>

class AppState;
class PortChooser;
class MainWindow;
class QObject;

// Acts on the port chooser once it has finished probing, from the event loop of the start-up's
// own wait (a test cannot block there: the probe runs beneath it).
void WhenChooserReady(MainWindow& window, std::function<void(PortChooser&)> act);

// Answers the next file chooser with the path (empty: Cancel) once it is on screen; gives up after
// about 20 seconds. Nothing happens once the context is gone.
void AnswerFileChooser(QObject* context, AppState& app, const QString& path, int triesLeft = 2000);
