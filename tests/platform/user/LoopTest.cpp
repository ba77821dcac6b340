// The main loop over Qt's event loop: draining, pre-translation, idle
// processing, nested modal loops and manual loops inside handlers.
#include "UserTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <string>

namespace {

using LoopTest = UserTest;

// Ends a loop that went wrong instead of hanging the test program.
void armSafetyQuit()
{
    // The code -99 differs from the codes the tests expect, so a stuck loop fails its comparison
    // after three seconds.
    QTimer::singleShot(3000, [] { PostQuitMessage(-99); });
}

// Two messages are posted: the hook lets WM_USER through to the window and swallows WM_USER + 7.
// Once the queue is empty the idle hook takes over and ends the loop.
TEST_F(LoopTest, RunsUntilQuitWithPreTranslateAndIdle)
{
    HWND h = makeWindow();
    drainAll();
    std::vector<UINT> preTranslated;
    std::vector<long> idleCounts;
    PostMessageW(h, WM_USER, 0, 0);
    PostMessageW(h, WM_USER + 7, 0, 0);
    armSafetyQuit();
    const int code = UserRunMessageLoop(
        [&](MSG* m) {
            preTranslated.push_back(m->message);
            return m->message == WM_USER + 7; // consumed: never dispatched
        },
        [&](long count) {
            idleCounts.push_back(count);
            // Counts 0 and 1 return true and so ask for another pass. Count 2 posts the quit and
            // returns false, which leaves 0 at the front of the list and 2 at the back.
            if (count == 2)
                PostQuitMessage(5);
            return count < 2;
        });
    EXPECT_EQ(code, 5);
    EXPECT_EQ(messagesOf(WM_USER).size(), 1u);
    EXPECT_TRUE(messagesOf(WM_USER + 7).empty()) << "pre-translation consumed it";
    EXPECT_NE(std::find(preTranslated.begin(), preTranslated.end(), UINT(WM_USER)), preTranslated.end());
    ASSERT_FALSE(idleCounts.empty());
    EXPECT_EQ(idleCounts.front(), 0);
    EXPECT_EQ(idleCounts.back(), 2) << "idle counts up while it asks for more";
}

// The queue is deliberately not drained here, so the work of showing the window is still
// outstanding when the loop starts.
TEST_F(LoopTest, AWindowShownBeforeTheLoopIsPaintedBeforeTheFirstIdlePass)
{
    HWND h = makeWindow(120, 80, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    QWidget* widget = UserWindowWidget(h);
    ASSERT_NE(widget, nullptr);
    armSafetyQuit();
    bool exposedAtIdle = false;
    const int code = UserRunMessageLoop(nullptr, [&](long) {
        // A widget has no window handle until its native window exists, so a null handle counts as
        // not exposed.
        exposedAtIdle = widget->windowHandle() && widget->windowHandle()->isExposed();
        PostQuitMessage(0);
        return false;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(exposedAtIdle);
}

TEST_F(LoopTest, QtInputIsTranslatedAndDispatchedByTheLoop)
{
    HWND h = makeWindow();
    drainAll();
    armSafetyQuit();
    // The zero timer fires once the loop is processing Qt events, so the key arrives from inside
    // the loop and not before it.
    QTimer::singleShot(0, [h] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
        QCoreApplication::sendEvent(UserWindowWidget(h), &e);
    });
    // Quitting on WM_CHAR and not on WM_KEYDOWN means the loop must have translated the key as
    // well as dispatched it.
    g_react = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CHAR)
            PostQuitMessage(0);
        return std::nullopt;
    };
    EXPECT_EQ(UserRunMessageLoop(nullptr, nullptr), 0);
    ASSERT_EQ(messagesOf(WM_KEYDOWN).size(), 1u);
    ASSERT_EQ(messagesOf(WM_CHAR).size(), 1u);
    EXPECT_EQ(messagesOf(WM_CHAR)[0].wParam, WPARAM('q'));
}

TEST_F(LoopTest, NestedModalLoopKeepsDrainingWithoutPreTranslation)
{
    HWND h = makeWindow();
    drainAll();
    std::vector<UINT> preTranslated;
    static bool nestedDispatched;
    // A static local needs no capture in the reactions, but it outlives the test body, so a
    // repeated run has to reset it.
    nestedDispatched = false;
    g_react = [h](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) {
            QEventLoop modal; // as QDialog::exec runs one
            // This timer can fire only when events are processed again, which happens in
            // modal.exec(), so the message is posted from within the nested loop.
            QTimer::singleShot(0, [h] { PostMessageW(h, WM_USER + 1, 0, 0); });
            g_react = [&modal](HWND, UINT m2, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (m2 == WM_USER + 1) {
                    nestedDispatched = true;
                    modal.exit();
                }
                return std::nullopt;
            };
            modal.exec();
            // The reaction holds a reference to the local event loop, so it must be dropped before
            // that loop goes out of scope.
            g_react = nullptr;
            PostQuitMessage(3);
            return 0;
        }
        return std::nullopt;
    };
    PostMessageW(h, WM_USER, 0, 0);
    PostMessageW(h, WM_USER + 7, 0, 0);
    armSafetyQuit();
    const int code = UserRunMessageLoop([&](MSG* m) { preTranslated.push_back(m->message); return false; }, nullptr);
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(nestedDispatched);
    // The zero count means something only together with nestedDispatched: it would also hold if
    // the message had never arrived.
    EXPECT_EQ(std::count(preTranslated.begin(), preTranslated.end(), UINT(WM_USER + 1)), 0)
        << "no accelerators inside a modal loop";
}

// Here the nested loop starts from a timer callback, with no window message being handled, so
// tracking handler depth alone would not reveal that a modal loop is running.
TEST_F(LoopTest, ModalLoopStartedOutsideAnyHandlerHasNoPreTranslationEither)
{
    HWND h = makeWindow();
    drainAll();
    std::vector<UINT> preTranslated;
    static bool nestedDispatched;
    nestedDispatched = false;
    QTimer::singleShot(0, [h] {
        QEventLoop modal; // a dialog opened straight from a Qt signal
        g_react = [&modal](HWND, UINT m2, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m2 == WM_USER + 1) {
                nestedDispatched = true;
                modal.exit();
            }
            return std::nullopt;
        };
        // Posted after the reaction is in place and before exec(), so the message is already
        // waiting when the nested loop begins.
        PostMessageW(h, WM_USER + 1, 0, 0);
        modal.exec();
        g_react = nullptr;
        PostQuitMessage(4);
    });
    armSafetyQuit();
    const int code = UserRunMessageLoop([&](MSG* m) { preTranslated.push_back(m->message); return false; }, nullptr);
    EXPECT_EQ(code, 4);
    EXPECT_TRUE(nestedDispatched);
    EXPECT_EQ(std::count(preTranslated.begin(), preTranslated.end(), UINT(WM_USER + 1)), 0);
}

// The WM_USER handler pulls messages with PeekMessageW and never dispatches them. Whatever it
// takes must show up in its own list and not among the messages the window received.
TEST_F(LoopTest, ManualLoopInsideAHandlerGetsItsMessagesUndispatched)
{
    HWND h = makeWindow();
    drainAll();
    static std::vector<UINT> manual;
    manual.clear();
    g_react = [h](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_USER)
            return std::nullopt;
        // A tracking loop: it takes the queue itself until its key arrives.
        QTimer::singleShot(0, [h] {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
            QCoreApplication::sendEvent(UserWindowWidget(h), &e);
        });
        SetTimer(h, 2, 10, nullptr);
        PostMessageW(h, WM_USER + 2, 0, 0);
        const DWORD start = GetTickCount();
        for (;;) {
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                // Sleeps until something arrives, so the loop does not spin while the queue is
                // empty.
                WaitMessage();
                continue;
            }
            manual.push_back(m.message);
            const bool sawKey = std::count(manual.begin(), manual.end(), UINT(WM_KEYDOWN)) > 0;
            const bool sawTimer = std::count(manual.begin(), manual.end(), UINT(WM_TIMER)) > 0;
            // The key and the first tick may come in either order, so the loop goes on until it
            // has seen both.
            if (sawKey && sawTimer)
                break;
            // The unsigned difference survives a wrap of the tick count: a start of 0xFFFFFFF0 and
            // a present value of 0x10 give 32 ms.
            if (GetTickCount() - start > 20000) // a bound for a failing test only
                break;
        }
        // Stops the ticks before control returns to the main loop, which would dispatch them and
        // break the check that the window saw no WM_TIMER.
        KillTimer(h, 2);
        PostQuitMessage(0);
        return 0;
    };
    PostMessageW(h, WM_USER, 0, 0);
    armSafetyQuit();
    EXPECT_EQ(UserRunMessageLoop(nullptr, nullptr), 0);
    EXPECT_EQ(std::count(manual.begin(), manual.end(), UINT(WM_USER + 2)), 1);
    // The timer repeats every 10 ms, so several ticks may come in before the key; the key itself
    // is sent once.
    EXPECT_GE(std::count(manual.begin(), manual.end(), UINT(WM_TIMER)), 1);
    EXPECT_EQ(std::count(manual.begin(), manual.end(), UINT(WM_KEYDOWN)), 1);
    EXPECT_TRUE(messagesOf(WM_USER + 2).empty()) << "the drainer dispatched nothing meant for the manual loop";
    EXPECT_TRUE(messagesOf(WM_TIMER).empty());
    EXPECT_TRUE(messagesOf(WM_KEYDOWN).empty());
}

// The quit is already pending when the modal loop starts. That loop is meant to go on until
// WM_USER + 1 arrives 30 ms later, and the main loop then returns the 9.
TEST_F(LoopTest, QuitPostedInsideAModalLoopWaitsForTheMainLoop)
{
    HWND h = makeWindow();
    drainAll();
    static bool modalEnded;
    modalEnded = false;
    g_react = [h](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) {
            QEventLoop modal;
            PostQuitMessage(9);
            QTimer::singleShot(30, [h] { PostMessageW(h, WM_USER + 1, 0, 0); });
            g_react = [&modal](HWND, UINT m2, WPARAM, LPARAM) -> std::optional<LRESULT> {
                if (m2 == WM_USER + 1)
                    modal.exit();
                return std::nullopt;
            };
            modal.exec();
            modalEnded = true;
            g_react = nullptr;
            return 0;
        }
        return std::nullopt;
    };
    PostMessageW(h, WM_USER, 0, 0);
    armSafetyQuit();
    EXPECT_EQ(UserRunMessageLoop(nullptr, nullptr), 9);
    EXPECT_TRUE(modalEnded) << "the modal loop ran to its end before the main loop quit";
}

// A loop that runs inside the main loop, as a menu, a dialog or editing runs
// one: from a message's handler, or straight from a Qt event (a scroll bar's
// context menu).
struct NestedLoopCase {
    // Appears in failure messages and, with its spaces replaced, in the generated test name.
    const char* name;
    // True starts the loop from a zero timer, false from the handler of a posted WM_USER.
    bool fromQtEvent;
    // Runs the loop until it ends; records a WM_CLOSE it was handed itself.
    std::function<void(HWND, bool* sawClose)> run;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const NestedLoopCase& c, std::ostream* os)
{
    *os << c.name;
}

// UserTest supplies the fixture, so the parameter comes in through WithParamInterface and not
// through a second test base class.
class CloseDuringNestedLoopTest : public UserTest, public ::testing::WithParamInterface<NestedLoopCase> {};

// The close is sent while the nested loop runs. It should end that loop without being handed to
// it, and WM_CLOSE should reach the window afterwards, which the order list records.
TEST_P(CloseDuringNestedLoopTest, TheWindowSystemsCloseEndsTheLoopAndThenReachesTheMainLoop)
{
    HWND h = makeWindow();
    ShowWindow(h, SW_SHOW);
    drainAll();
    static std::vector<std::string> order;
    // The statics let the lambdas work without captures, but they are shared by all parameter runs
    // in the process, so each run sets them afresh.
    order.clear();
    static bool sawClose;
    sawClose = false;
    static const NestedLoopCase* param;
    param = &GetParam();
    static HWND window;
    window = h;
    static auto runLoop = [] {
        // The close box, while the loop runs.
        QTimer::singleShot(20, [] {
            QCloseEvent close;
            QCoreApplication::sendEvent(UserWindowWidget(window)->window(), &close);
        });
        // Blocks until the nested loop is over, so "loop ended" is recorded after any WM_CLOSE
        // that was dispatched too early, and the order check catches it.
        param->run(window, &sawClose);
        order.push_back("loop ended");
    };
    g_react = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) {
            runLoop();
            return 0;
        }
        if (msg == WM_CLOSE) {
            order.push_back("WM_CLOSE");
            // Code 5 is posted nowhere else, so getting it back shows that the window did receive
            // WM_CLOSE.
            PostQuitMessage(5);
            return 0;
        }
        return std::nullopt;
    };
    if (GetParam().fromQtEvent)
        QTimer::singleShot(0, [] { runLoop(); });
    else
        PostMessageW(h, WM_USER, 0, 0);
    // A loop that does not end would hang the test program instead of failing.
    QTimer::singleShot(3000, [] {
        // Each kind of loop needs its own way out: losing the capture ends tracking, hiding the
        // popup ends the menu, and hiding the modal widget ends the dialog. The quit then ends the
        // main loop with a failing code.
        ReleaseCapture();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->hide();
        PostQuitMessage(-99);
    });
    EXPECT_EQ(UserRunMessageLoop(nullptr, nullptr), 5) << GetParam().name;
    // Only the tracking loop can set this flag, as the menu and the dialog take no messages in
    // code of their own.
    EXPECT_FALSE(sawClose) << "the " << GetParam().name << " was handed the close";
    const std::vector<std::string> expected{"loop ended", "WM_CLOSE"};
    EXPECT_EQ(order, expected) << GetParam().name;
}

void runMenu(HWND h, bool*)
{
    QMenu menu(UserWindowWidget(h));
    menu.addAction("one");
    // exec() runs Qt's own loop and returns when the menu closes. The point is mapped because
    // exec() expects global coordinates.
    menu.exec(UserWindowWidget(h)->mapToGlobal(QPoint(10, 10)));
}

void runDialog(HWND h, bool*)
{
    QDialog dialog(UserWindowWidget(h));
    dialog.exec();
}

// Ends as editing does: on WM_CANCELMODE or when the capture goes.
void runTracking(HWND h, bool* sawClose)
{
    // Holding the capture is what keeps the loop going, so it has to be taken before the first
    // message is examined.
    SetCapture(h);
    for (;;) {
        MSG m;
        if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            WaitMessage();
            continue;
        }
        // Noted before the exit test, so a WM_CLOSE is still recorded when it is the very message
        // on which the loop ends.
        if (m.message == WM_CLOSE)
            *sawClose = true;
        // Tested once a message has been taken and before it is dispatched, so the message that
        // ends the loop does not reach the window from here.
        if (GetCapture() != h || m.message == WM_CANCELMODE)
            break;
        DispatchMessageW(&m);
    }
    // After WM_CANCELMODE the capture may still be held, so it is given up on this path too.
    ReleaseCapture();
}

INSTANTIATE_TEST_SUITE_P(
    Loops, CloseDuringNestedLoopTest,
    ::testing::Values(NestedLoopCase{"menu", false, runMenu}, NestedLoopCase{"menu from Qt", true, runMenu},
                      NestedLoopCase{"modal dialog", false, runDialog},
                      NestedLoopCase{"modal dialog from Qt", true, runDialog},
                      NestedLoopCase{"tracking loop", false, runTracking}),
    [](const ::testing::TestParamInfo<NestedLoopCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so "menu from Qt"
        // becomes "menu_from_Qt". The results must also stay distinct within the suite.
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

} // namespace
