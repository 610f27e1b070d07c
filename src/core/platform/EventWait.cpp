/*
 * Lets a handler wait for a condition while events keep running. WaitUntil registers its condition
 * and local loop in a list for the thread, and signals from the event dispatcher make
 * CheckPendingWaits test the listed conditions and quit the loops whose condition holds. The
 * dispatcher is hooked at the first wait that has to sleep.
 */
#include "core/platform/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Both pointers refer to objects of the running WaitUntil call, so an entry is valid only while it
// is in pendingWaits.
struct PendingWait {
    const std::function<bool()>* condition;
    QEventLoop* loop;
    bool released = false;
};

// The waits now running on the user-interface thread, innermost last.
thread_local std::vector<PendingWait*> pendingWaits;
// The QPointer becomes null when the dispatcher is destroyed, so a later one is hooked even if it
// has the same address.
thread_local QPointer<QAbstractEventDispatcher> hookedDispatcher;

void CheckPendingWaits() {
    // A condition may run code that starts or ends a wait; work on a copy.
    const std::vector<PendingWait*> waits = pendingWaits;
    for (PendingWait* wait : waits) {
        // A condition called earlier in this pass may have ended this wait. The pointer is looked
        // up before it is followed, as it could refer to a finished call.
        if (std::find(pendingWaits.begin(), pendingWaits.end(), wait) == pendingWaits.end())
            continue;
        if (!wait->released && (*wait->condition)()) {
            wait->released = true;
            wait->loop->quit();
        }
    }
}

void HookDispatcher() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Without this test each wait would add another pair of connections and the conditions would
    // be tested ever more often.
    if (dispatcher == nullptr || hookedDispatcher == dispatcher)
        return;
    hookedDispatcher = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, CheckPendingWaits,
                     Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, CheckPendingWaits,
                     Qt::DirectConnection);
}

} // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    if (condition())
        return true;
    HookDispatcher();

    QEventLoop loop;
    QTimer timeout;
    // A negative timeout leaves the timer unstarted, so only the condition ends the wait.
    if (timeoutMs >= 0) {
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(timeoutMs);
    }
    PendingWait wait{&condition, &loop};
    pendingWaits.push_back(&wait);
    loop.exec();
    // The entry must go before wait and loop leave scope.
    pendingWaits.erase(std::find(pendingWaits.begin(), pendingWaits.end(), &wait));
    // The loop may have ended by timeout, so the condition is asked again to give the result.
    return condition();
}

void PumpEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
