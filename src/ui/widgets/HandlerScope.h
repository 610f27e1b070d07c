// Counts a window's handler while it runs, usually suspended in a wait for the meter. A window
// unloaded meanwhile is deleted by the last of its handlers to return, never beneath one; a
// handler that finds its window gone or unloaded stops.
#pragma once

#include <QPointer>

// The window keeps `int handlersRunning` and `bool unloaded` and befriends this class. A window
// that is shown again before its last handler returns clears `unloaded` and stays.
template <class Window> class WindowHandlerScope {
public:
    explicit WindowHandlerScope(Window& window) : window(&window) { ++window.handlersRunning; }
    ~WindowHandlerScope() {
        if (window && --window->handlersRunning == 0 && window->unloaded)
            window->deleteLater();
    }
    WindowHandlerScope(const WindowHandlerScope&) = delete;
    WindowHandlerScope& operator=(const WindowHandlerScope&) = delete;

    // The handler has no window left to work on: deleted, or unloaded and about to be.
    bool Gone() const { return window.isNull() || window->unloaded; }
    // The window no longer exists. A handler whose work outlives an unload (a run that finishes
    // out of sight) checks only this.
    bool Destroyed() const { return window.isNull(); }

private:
    QPointer<Window> window;
};
