/*
 * Tests the queue pump against a live window whose procedure records each message number in
 * g_received. A test posts messages, runs one of the pump's functions, then counts what arrived;
 * what did not arrive is looked for in the queue with a peek that removes nothing. The log and the
 * g_repost switch are globals shared by the tests, so SetUp resets them after emptying the queue.
 */
#include "QueuePump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

std::vector<UINT> g_received;
bool g_repost = false;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(message);
    // Answering WM_USER with another keeps the queue from running dry, which is what the test of
    // maxMessages needs.
    if (message == WM_USER && g_repost)
        PostMessageW(hwnd, WM_USER, 0, 0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Count(UINT message)
{
    int n = 0;
    for (UINT m : g_received)
        n += m == message;
    return n;
}

// Looks without removing, so asking does not change the answer of a later call.
bool QuitQueued()
{
    MSG msg;
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

class QueuePumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A class name can be registered once per process, while SetUp runs for each test; the
        // static keeps the first result.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = u"QueuePumpTestWindow";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        m_hwnd = CreateWindowExW(0, u"QueuePumpTestWindow", u"pump", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        queuepump::Discard();
        // Creating and showing the window has already reached the procedure, so the log is cleared
        // last.
        g_received.clear();
        g_repost = false;
    }

    void TearDown() override
    {
        g_repost = false;
        if (IsWindow(m_hwnd))
            DestroyWindow(m_hwnd);
        queuepump::Discard();
    }

    HWND m_hwnd = nullptr;
};

TEST_F(QueuePumpTest, DrainLeavesOrDropsTheQuitAndHandlesTheRest)
{
    const struct {
        queuepump::QuitMessage quit;
        bool stillQueued;
    } cases[] = {{queuepump::QuitMessage::Leave, true}, {queuepump::QuitMessage::Drop, false}};
    for (const auto& c : cases) {
        g_received.clear();
        PostMessageW(m_hwnd, WM_USER, 0, 0);
        PostQuitMessage(4);
        // Posted behind the quit, so its arrival shows that Drain carries on past WM_QUIT in both
        // modes.
        PostMessageW(m_hwnd, WM_USER + 1, 0, 0);
        queuepump::Drain({.quit = c.quit});
        EXPECT_EQ(Count(WM_USER), 1) << c.stillQueued;
        EXPECT_EQ(Count(WM_USER + 1), 1) << c.stillQueued;
        EXPECT_EQ(QuitQueued(), c.stillQueued);
        queuepump::Discard();
        EXPECT_FALSE(QuitQueued());
    }
}

TEST_F(QueuePumpTest, KeysGiveTheirCharactersOnlyWhenTranslated)
{
    for (bool translate : {true, false}) {
        g_received.clear();
        PostMessageW(m_hwnd, WM_KEYDOWN, 'A', 1);
        queuepump::Drain({.translate = translate});
        EXPECT_EQ(Count(WM_KEYDOWN), 1) << translate;
        EXPECT_EQ(Count(WM_CHAR) > 0, translate);
    }
}

TEST_F(QueuePumpTest, DrainStopsAtItsBoundWhenAWindowKeepsPosting)
{
    g_repost = true;
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    EXPECT_EQ(queuepump::Drain({.maxMessages = 50}), 50);
    // The bound counts messages of any kind, so WM_USER's share is held to a range, not to exactly
    // 50.
    EXPECT_GE(Count(WM_USER), 1);
    EXPECT_LE(Count(WM_USER), 50);
}

TEST_F(QueuePumpTest, PumpUntilWaitsForTheConditionAndGivesUpAfterTheTime)
{
    ASSERT_NE(SetTimer(m_hwnd, 7, 20, nullptr), 0u);
    // The pump's own wake timer belongs to no window and adds nothing to this count; both ticks
    // come from timer 7.
    EXPECT_TRUE(queuepump::PumpUntil([] { return Count(WM_TIMER) >= 2; }, std::chrono::seconds(30)));
    KillTimer(m_hwnd, 7);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    EXPECT_FALSE(queuepump::PumpUntil([] { return false; }, std::chrono::milliseconds(200)));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(QueuePumpTest, PumpUntilHandlesNothingOnceTheConditionHolds)
{
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    EXPECT_TRUE(queuepump::PumpUntil([] { return true; }));
    // The message is still queued, and the second pump below delivers it.
    EXPECT_EQ(Count(WM_USER), 0);
    EXPECT_TRUE(queuepump::PumpUntil([] { return Count(WM_USER) == 1; }));
}

TEST_F(QueuePumpTest, DiscardDispatchesNothingAndLeavesNoPaintBehind)
{
    // Gives the window a pending WM_PAINT, which would keep coming back until the window is
    // validated.
    InvalidateRect(m_hwnd, nullptr, TRUE);
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    PostQuitMessage(0);
    queuepump::Discard();
    EXPECT_TRUE(g_received.empty());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(QuitQueued());
}

} // namespace
