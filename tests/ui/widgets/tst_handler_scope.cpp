// The one idiom every window uses to stay alive while its handlers wait: an unload asked for
// meanwhile deletes the window only when the last handler returns, a window shown again stays, and
// a handler can tell an unloaded window from a deleted one.
#include "ui/widgets/HandlerScope.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>

namespace {

class FakeWindow : public QObject {
public:
    using HandlerScope = WindowHandlerScope<FakeWindow>;
    friend class WindowHandlerScope<FakeWindow>;

    // As the windows unload: deleted at once when no handler runs, else by the last one.
    void Unload() {
        unloaded = true;
        if (handlersRunning == 0)
            deleteLater();
    }
    void ShowAgain() { unloaded = false; }
    int HandlersRunning() const { return handlersRunning; }

private:
    int handlersRunning = 0;
    bool unloaded = false;
};

// Lets posted deletions happen, as the event loop does after a handler returns.
void ReturnToEventLoop() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestHandlerScope : public QObject {
    Q_OBJECT
private slots:
    void unloadWaitsForTheLastHandler_data() {
        QTest::addColumn<bool>("shownAgain");
        QTest::newRow("unloaded") << false;
        QTest::newRow("shown again before the last handler returns") << true;
    }
    void unloadWaitsForTheLastHandler() {
        QFETCH(bool, shownAgain);
        QPointer<FakeWindow> window = new FakeWindow;
        auto outer = std::make_optional<FakeWindow::HandlerScope>(*window);
        {
            FakeWindow::HandlerScope inner(*window);
            QCOMPARE(window->HandlersRunning(), 2);
            window->Unload();
            QVERIFY(inner.Gone());
            QVERIFY(!inner.Destroyed());
        }
        ReturnToEventLoop();
        QVERIFY(!window.isNull()); // the outer handler still waits
        if (shownAgain)
            window->ShowAgain();
        QCOMPARE(outer->Gone(), !shownAgain);
        outer.reset();
        ReturnToEventLoop();
        QCOMPARE(window.isNull(), !shownAgain);
        delete window.data();
    }

    // Deleted beneath a handler (its owner went first): the handler sees it, and its end is safe.
    void windowDeletedBeneathAHandler() {
        auto window = std::make_unique<FakeWindow>();
        FakeWindow::HandlerScope scope(*window);
        QVERIFY(!scope.Gone());
        window.reset();
        QVERIFY(scope.Gone());
        QVERIFY(scope.Destroyed());
    }
};

QTEST_GUILESS_MAIN(TestHandlerScope)
#include "tst_handler_scope.moc"
