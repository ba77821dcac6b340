// The message queue: order, filters, WM_QUIT, WM_PAINT and timers.
#include "UserTestSupport.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <time.h>

namespace {

using QueueTest = UserTest;

TEST_F(QueueTest, PostedMessagesComeOutInOrderAndPaintAfterThem)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    // Invalidated before anything is posted, yet its WM_PAINT must come last: a paint is handed
    // out only when no posted message is waiting.
    InvalidateRect(a, nullptr, FALSE);
    PostMessageW(a, WM_USER + 1, 1, 10);
    PostMessageW(b, WM_USER + 2, 2, 20);
    PostMessageW(a, WM_USER + 3, 3, 30);

    std::vector<MSG> got;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        got.push_back(m);
        // Removing a WM_PAINT does not clear the update region. Without this call the same paint
        // would be offered again and the loop would not end.
        if (m.message == WM_PAINT)
            ValidateRect(m.hwnd, nullptr);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_USER + 1u);
    EXPECT_EQ(got[0].hwnd, a);
    EXPECT_EQ(got[0].wParam, 1u);
    EXPECT_EQ(got[0].lParam, 10);
    EXPECT_EQ(got[1].message, WM_USER + 2u);
    EXPECT_EQ(got[1].hwnd, b);
    EXPECT_EQ(got[2].message, WM_USER + 3u);
    EXPECT_EQ(got[3].message, UINT(WM_PAINT));
    EXPECT_EQ(got[3].hwnd, a);
}

TEST_F(QueueTest, AManualLoopWhoseQueueNeverEmptiesStillLetsQtRun)
{
    HWND h = makeWindow();
    drainAll();
    bool ran = false;
    // A queued call runs only when Qt processes its events, and nothing in the loop below does
    // that except PeekMessageW itself.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    PostMessageW(h, WM_USER, 0, 0);
    // The time is only a bound for a failing test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int taken = 0;
    MSG m;
    while (!ran && std::chrono::steady_clock::now() < deadline) {
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_USER) {
            ++taken;
            // Posting from inside the loop means a message is waiting at each peek, so Qt cannot
            // depend on the queue running empty to get its turn.
            PostMessageW(h, WM_USER, 0, 0); // each message brings the next
        }
    }
    EXPECT_TRUE(ran) << "Qt's own events wait for ever behind " << taken << " messages";
    // The last message taken has already posted its successor, which is still queued here.
    drainAll();
}

TEST_F(QueueTest, NoRemoveLeavesTheMessageAndFiltersSelect)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    PostMessageW(a, WM_USER, 0, 0);
    PostMessageW(b, WM_USER + 5, 0, 0);

    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, a);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.hwnd, a) << "PM_NOREMOVE must leave the message queued";

    // The window filter passes over the older message for a and leaves it queued for the later
    // peeks.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 5u);
    // Only a's WM_USER is left, one below the lower bound of this range, so nothing matches. The
    // next peek uses the same number for both bounds to pick out exactly that message.
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 1, WM_USER + 10, PM_REMOVE)) << "range filter";
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, WindowFilterTakesChildrenToo)
{
    HWND parent = makeWindow();
    HWND child = makeChild(parent, 7);
    HWND other = makeWindow();
    drainAll();
    // Posted first, so an unfiltered peek would return this one. It stays queued when the filtered
    // peek finds nothing more, and TearDown drains it.
    PostMessageW(other, WM_USER, 0, 0);
    PostMessageW(child, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, parent, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, child);
    EXPECT_FALSE(PeekMessageW(&m, parent, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, QuitComesWhenNothingElseIsPostedAndGetMessageEnds)
{
    HWND a = makeWindow();
    drainAll();
    // Quit is requested before the message is posted but is delivered after it. GetMessageW then
    // returns 0, which is what ends an ordinary loop, and wParam carries the exit code 7.
    PostQuitMessage(7);
    PostMessageW(a, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 0u);
    EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT comes out once";
}

TEST_F(QueueTest, AnInvalidatedWindowGetsExactlyOnePaintWithTheInvalidAreaAsClip)
{
    HWND a = makeWindow(200, 100);
    drainAll();
    RECT r1{10, 10, 30, 20};
    RECT r2{50, 40, 70, 60};
    InvalidateRect(a, &r1, FALSE);
    // The two areas merge into one update region whose bounding box is (10, 10)-(70, 60). Only
    // this call asks for an erase, and the request must hold for the whole pending paint.
    InvalidateRect(a, &r2, TRUE);

    std::vector<RECT> clips;
    std::vector<RECT> paintRects;
    // BeginPaint validates the area and sends WM_ERASEBKGND through the same procedure, which is
    // how the erase ends up in the log. Returning 0 keeps DefWindowProcW from handling the paint
    // as well.
    g_react = [&](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT box{};
        GetClipBox(dc, &box);
        clips.push_back(box);
        paintRects.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    };
    dispatchPending();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].left, 10);
    EXPECT_EQ(clips[0].top, 10);
    EXPECT_EQ(clips[0].right, 70);
    EXPECT_EQ(clips[0].bottom, 60);
    EXPECT_EQ(paintRects[0].left, 10);
    EXPECT_EQ(paintRects[0].bottom, 60);
    EXPECT_EQ(messagesOf(WM_ERASEBKGND).size(), 1u) << "erase was asked by the second invalidation";
    RECT u;
    EXPECT_FALSE(GetUpdateRect(a, &u, FALSE));
}

TEST_F(QueueTest, PaintIgnoredByTheProcedureIsNotRepeatedForEver)
{
    HWND a = makeWindow();
    drainAll();
    // Answers WM_PAINT without BeginPaint or ValidateRect, so the procedure itself never clears
    // the update region.
    g_react = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return msg == WM_PAINT ? std::optional<LRESULT>(0) : std::nullopt;
    };
    InvalidateRect(a, nullptr, FALSE);
    // The limit of 50 keeps the test finite if the paint does come back again and again; the count
    // below would then show it.
    dispatchPending(50);
    EXPECT_EQ(messagesOf(WM_PAINT).size(), 1u);
}

TEST_F(QueueTest, TimerProcedureRunsRepeatedlyWhileWaitingAndNeverAfterKillTimer)
{
    HWND a = makeWindow();
    drainAll();
    // Static because a TIMERPROC is a plain function pointer, so the lambda can capture nothing.
    // The counter is reset by hand since statics outlive one run of the test.
    static int calls;
    static HWND seenWindow;
    static UINT_PTR seenId;
    calls = 0;
    TIMERPROC proc = [](HWND h, UINT msg, UINT_PTR id, DWORD) {
        EXPECT_EQ(msg, UINT(WM_TIMER));
        seenWindow = h;
        seenId = id;
        ++calls;
    };
    ASSERT_NE(SetTimer(a, 88888, 20, proc), 0u);
    ASSERT_TRUE(pumpUntil([] { return calls >= 3; }));
    EXPECT_EQ(seenWindow, a);
    EXPECT_EQ(seenId, 88888u);

    ASSERT_TRUE(KillTimer(a, 88888));
    const int atKill = calls;
    const DWORD start = GetTickCount();
    // Pumps for 150 ms, over seven periods of the 20 ms timer, so a surviving timer would have
    // time to fire. The unsigned subtraction stays right when the tick count wraps round.
    pumpUntil([&] { return GetTickCount() - start >= 150; });
    EXPECT_EQ(calls, atKill);
    EXPECT_FALSE(KillTimer(a, 88888)) << "a killed timer is gone";
}

TEST_F(QueueTest, AtMostOneTimerMessagePendingAndKillTimerDropsIt)
{
    HWND a = makeWindow();
    drainAll();
    ASSERT_NE(SetTimer(a, 5, 10, nullptr), 0u);
    MSG m;
    // PM_NOREMOVE in the condition leaves the WM_TIMER it finds in the queue, which the rest of
    // the test relies on.
    ASSERT_TRUE(pumpUntil([&] { return PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE; }));
    // Let several periods pass: still a single WM_TIMER.
    const DWORD start = GetTickCount();
    // The filter matches only WM_USER, so the pending WM_TIMER is not taken while about six
    // periods of 10 ms go by.
    while (GetTickCount() - start < 60)
        PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // lets Qt run the timers
    int timers = 0;
    while (PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_REMOVE))
        ++timers;
    EXPECT_EQ(timers, 1);

    // A message must be waiting again before the kill; otherwise the last check would not show
    // that KillTimer removes one already queued.
    ASSERT_TRUE(pumpUntil([&] { return PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE; }));
    KillTimer(a, 5);
    EXPECT_FALSE(PeekMessageW(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(QueueTest, ResettingATimerRestartsIt)
{
    HWND a = makeWindow();
    drainAll();
    SetTimer(a, 1, 10000, nullptr);
    EXPECT_EQ(SetTimer(a, 1, 20, nullptr), 1u);
    // The bound of 8 s is shorter than the first interval of 10 s, so a timer still running at the
    // old interval cannot satisfy this wait.
    ASSERT_TRUE(pumpUntil([&] { return !messagesOf(WM_TIMER).empty(); }, 8000))
        << "the second SetTimer replaced the 10 s interval";
    EXPECT_EQ(messagesOf(WM_TIMER)[0].wParam, 1u);
    KillTimer(a, 1);
}

TEST_F(QueueTest, TimersDieWithTheirWindow)
{
    HWND a = makeWindow();
    drainAll();
    static int calls;
    calls = 0;
    SetTimer(a, 3, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    MSG m;
    ASSERT_TRUE(pumpUntil([&] { return PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE; }));
    // A WM_TIMER is pending at this point, so destroying the window has to remove both the queued
    // message and the timer behind it.
    DestroyWindow(a);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_FALSE(KillTimer(a, 3));
    EXPECT_EQ(calls, 0);
}

TEST_F(QueueTest, MadeUpTimerMessageDoesNotCallItsLParam)
{
    HWND a = makeWindow();
    drainAll();
    static int calls;
    calls = 0;
    TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
    // Built by hand with a real procedure in lParam. Dispatching it may call that procedure only
    // if a matching timer has been set.
    MSG fake{a, WM_TIMER, 42, LPARAM(reinterpret_cast<intptr_t>(proc)), 0, {0, 0}};
    DispatchMessageW(&fake);
    EXPECT_EQ(calls, 0) << "no timer 42 exists";
    // With a 10 s interval the timer does not come due on its own here, so the single call counted
    // below comes from the made-up message.
    SetTimer(a, 42, 10000, proc);
    DispatchMessageW(&fake);
    EXPECT_EQ(calls, 1);
    KillTimer(a, 42);
}

// CPU time of the whole process, all threads included, so a helper thread that spins would count
// too.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

TEST_F(QueueTest, WaitingLoopUsesNoCpu)
{
    HWND a = makeWindow();
    drainAll();
    static int ticks;
    ticks = 0;
    // A 200 ms period gives about five ticks in one second; asking for three leaves room for a
    // slow machine.
    SetTimer(a, 9, 200, [](HWND, UINT, UINT_PTR, DWORD) { ++ticks; });
    const double cpuStart = processCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - wallStart < std::chrono::milliseconds(1000)) {
        MSG m;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        } else {
            // Blocks until something arrives. Without it the loop would spin on PeekMessageW and
            // use a full core.
            WaitMessage();
        }
    }
    // The last wait can run past the 1000 ms, so the share is taken over the time really spent.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = processCpuSeconds() - cpuStart;
    KillTimer(a, 9);
    EXPECT_GE(ticks, 3) << "the loop did wake for the timer";
    EXPECT_LT(cpu / wall, 0.10) << "cpu " << cpu << " s over " << wall << " s";
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    PostMessageW(a, WM_USER, 0, 0);
    PostMessageW(b, WM_USER + 1, 0, 0);
    // Leaves a with a pending paint besides its posted message; both must go with the window, so
    // that only b's message remains.
    InvalidateRect(a, nullptr, TRUE);
    DestroyWindow(a);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, b);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0)) << "posting to a dead window fails";
}

TEST_F(QueueTest, ThreadMessagesAndDeadHandlesInGetMessage)
{
    EXPECT_TRUE(PostMessageW(nullptr, WM_USER + 9, 1, 2));
    MSG m;
    // A window filter of -1 selects only messages posted to no window.
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(intptr_t(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 9u);
    EXPECT_EQ(m.hwnd, nullptr);
    // No window has this handle, so the call must return -1 at once instead of waiting. A loop
    // that only tests for non-zero would take -1 for a message.
    EXPECT_EQ(GetMessageW(&m, reinterpret_cast<HWND>(intptr_t(0x1234)), 0, 0), -1);
}

} // namespace
