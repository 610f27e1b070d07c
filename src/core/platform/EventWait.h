// Waiting inside a handler without blocking the windows and without spinning a core.
//
// A wait runs a local event loop that sleeps in the event dispatcher; its condition is checked
// each time the dispatcher wakes and before it goes back to sleep, so serial data, timers and
// clicks are handled meanwhile and the wait ends as soon as the condition holds. Waits nest: a
// handler that runs inside one wait may start another; the outer one ends once the inner one
// has returned and its own condition holds.
#pragma once

#include <functional>

// Runs window events until the condition holds or, with a timeout of 0 or more, the timeout
// (milliseconds) has passed. Returns the condition's value at the end.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = -1);

// Handles the events that are waiting now, without sleeping.
void PumpEventsOnce();
