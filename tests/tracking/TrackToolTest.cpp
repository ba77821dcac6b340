/*
 * Runs CTrackTool::Track, a modal message loop, on scripted input and checks its results and side
 * effects. Track returns only when tracking ends, so a test queues its messages first, or lets a
 * timer or hook post them later, and usually closes with an Esc key down. RecordingTool writes
 * each hook call to the shared list behind Calls(), while Log() and Observer() show what the
 * windows received; the fixtures empty that state before each test. The later tests cover idle
 * updates, sleeping, rubber-band drawing and the destruction of the window or the tool while the
 * loop is running.
 */
#include "CFeedbackDC.h"
#include "CTrackTool.h"
#include "CWinApp.h"
#include "UserBridge.h"
#include "../caret/SurfaceTestWindow.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using namespace testwin;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT WM_TEST_STEP = WM_USER + 10; // a message that runs a scripted action

// Packs a point as the lParam of a mouse message, x in the low word and y in the high word. The
// cast keeps 16 bits, so -3 travels as 0xFFFD and comes back as -3 only if the receiver reads it
// as signed.
LPARAM Point(int x, int y)
{
    return MAKELPARAM(WORD(x), WORD(y));
}

// One hook call as a tool saw it.
struct Call {
    std::string hook;  // begin, end, mouse, key, other, feedback
    UINT message = 0;  // mouse, key, other
    // For "other" calls this holds the wParam, cut to UINT.
    UINT flags = 0;    // feedback flags; mouse key state; key wParam
    // A key call has no point, so x carries its repeat count and y its key flags.
    int x = 0, y = 0;  // mouse point; end: its argument
    CDC* dc = nullptr; // feedback
    int rop2 = 0;      // feedback: the DC's ROP2 mode (0 without a DC)
    // m_bTracking at the moment of the call, which shows the hooks that run before tracking starts
    // or after it has stopped.
    bool tracking = false;
};

// Everything any tool saw, in order; kept outside the tools so that it
// survives a tool deleted in the middle of tracking.
std::vector<Call>& Calls()
{
    // Built on first use and shared by the whole process, so entries stay until a fixture or a
    // test clears them.
    static std::vector<Call> calls;
    return calls;
}

// Returns copies in call order, so a result stays valid when Calls() grows or is cleared
// afterwards.
std::vector<Call> CallsOf(const std::string& hook)
{
    std::vector<Call> out;
    for (const Call& c : Calls())
        if (c.hook == hook)
            out.push_back(c);
    return out;
}

// Records every hook and otherwise behaves like the base tool, unless a
// result or an action is scripted.
class RecordingTool : public CTrackTool {
public:
    using CTrackTool::CTrackTool;

    // What OnBeginTrack returns. 0 lets the loop run; a test that sets 5 gets 5 back from Track
    // with no further hook called.
    int beginResult = 0;
    // Consulted for WM_KEYDOWN only. An entry replaces the base's answer, so one for VK_ESCAPE
    // would switch off the base's Esc handling.
    std::map<UINT, int> keyResults;                  // key wParam -> result
    std::function<void(const MSG&)> onOther;          // runs before the default dispatch
    std::function<void(CDC*, UINT)> onFeedback;

protected:
    int OnBeginTrack(UINT keyFlags, int x, int y) override
    {
        Calls().push_back({"begin", 0, keyFlags, x, y, nullptr, 0, m_bTracking});
        return beginResult;
    }
    int OnEndTrack(int result) override
    {
        // Recorded before the base runs, so the entry holds the result the loop passed in, not
        // what the base returns for it.
        Calls().push_back({"end", 0, 0, result, 0, nullptr, 0, m_bTracking});
        return CTrackTool::OnEndTrack(result);
    }
    int OnMouseMessage(UINT message, UINT keys, int x, int y) override
    {
        Calls().push_back({"mouse", message, keys, x, y, nullptr, 0, m_bTracking});
        return CTrackTool::OnMouseMessage(message, keys, x, y);
    }
    int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags) override
    {
        Calls().push_back({"key", message, wParam, int(repeat), int(flags), nullptr, 0, m_bTracking});
        auto it = keyResults.find(wParam);
        if (it != keyResults.end() && message == WM_KEYDOWN)
            return it->second;
        return CTrackTool::OnKeyMessage(message, wParam, repeat, flags);
    }
    int OnOtherMessage(MSG* msg) override
    {
        Calls().push_back({"other", msg->message, UINT(msg->wParam), 0, 0, nullptr, 0, m_bTracking});
        if (onOther) {
            // Calls a copy: the action may delete this tool and onOther with it, and the running
            // function and its captures have to outlive that.
            auto action = onOther;
            action(*msg);
        }
        // The tool may be gone now: only the base's dispatch, which touches nothing.
        return CTrackTool::OnOtherMessage(msg);
    }
    void DrawFeedback(CDC* dc, UINT flags) override
    {
        // Track passes a null DC on when it was given none. 0 can stand for "no DC" because the
        // ROP2 modes start at 1.
        Calls().push_back({"feedback", 0, flags, 0, 0, dc, dc ? dc->GetROP2() : 0, m_bTracking});
        if (onFeedback)
            onFeedback(dc, flags);
    }
};

// One 200 x 160 window under Host(), with a CWnd attached for the tool and a DC painted white. The
// window member outlives both, since TearDown lets go of them before the members are destroyed.
class TrackTest : public ::testing::Test {
protected:
    Window wnd{200, 160, Host()};
    CWnd view;
    // Owned by the fixture and deleted in TearDown, while the window still exists.
    WindowDC* dc = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(::IsWindow(wnd));
        view.Attach(wnd);
        dc = new WindowDC(wnd);
        dc->FillSolidRect(0, 0, 200, 160, kWhite);
        // Drained before the lists are cleared, so that whatever the window's creation left in the
        // queue does not count as part of the test.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        Calls().clear();
        Log().clear();
        Observer() = nullptr;
    }
    void TearDown() override
    {
        // Tests install observers that capture their own locals. Those are gone by now, and the
        // steps below can still cause messages, so the observer has to go first.
        Observer() = nullptr;
        // A capture left behind by a failed test would make the next Track return -2 at once.
        if (::GetCapture() != nullptr)
            ::ReleaseCapture();
        delete dc;
        // The handle belongs to wnd; the CWnd has to let go of it before it is destroyed itself.
        if (view.m_hWnd)
            view.Detach();
        // Track posts a quit request again when it ends, and that request must not reach the next
        // test.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    }

    // Posting, unlike sending, leaves the message in the queue until Track's loop takes it, so a
    // whole script can be laid out before Track is called. A failing ASSERT here marks the test as
    // failed but returns only from this helper.
    void Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        ASSERT_TRUE(::PostMessageW(wnd, message, wParam, lParam));
    }
};

// With the capture held elsewhere Track returns -2 before it changes anything: no hook runs,
// m_ptStart keeps (0, 0) although (10, 10) was passed, the DC keeps its mode and the other window
// keeps the capture.
TEST_F(TrackTest, ACaptureAlreadyHeldRefusesAtOnce)
{
    Window other(50, 50, Host());
    ::SetCapture(other);
    ASSERT_EQ(::GetCapture(), other.hwnd());
    RecordingTool tool(&view);
    dc->SetROP2(R2_COPYPEN);
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON, 10, 10, false), -2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(tool.m_bTracking);
    EXPECT_EQ(tool.m_ptStart, CPoint(0, 0));
    EXPECT_EQ(dc->GetROP2(), R2_COPYPEN);
    EXPECT_EQ(::GetCapture(), other.hwnd());
    ::ReleaseCapture();
}

TEST_F(TrackTest, ABeginHookThatRefusesEndsTrackingBeforeItStarts)
{
    RecordingTool tool(&view);
    tool.beginResult = 5;
    // Would give -1 if the loop ran. Getting 5 back and a single recorded call shows that it did
    // not; the message stays queued until TearDown.
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON, 10, 20, false), 5);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].hook, "begin");
    EXPECT_EQ(Calls()[0].flags, UINT(MK_LBUTTON));
    EXPECT_EQ(Calls()[0].x, 10);
    EXPECT_EQ(Calls()[0].y, 20);
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_FALSE(tool.m_bTracking);
}

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct ResultCase {
    const char* name;
    // Posted in this order before Track is called. One of them has to end tracking, or Track would
    // not return.
    std::vector<Posted> messages;
    int expected;
    // Expected m_bMoved, which is independent of the way tracking ended: Esc after a move still
    // leaves it true.
    bool moved;
};

class TrackResultTest : public TrackTest, public ::testing::WithParamInterface<ResultCase> {};

// The rows fix the result codes. A button release gives 1 after a move, 2 after a move with Ctrl
// held and 3 without a move; Esc gives -1; a right button press or WM_CANCELMODE gives -2. A
// positive hook result counts only after a move, so the 9 for 'N' becomes 3 without one, while a
// negative one such as -5 comes through unchanged.
TEST_P(TrackResultTest, TheDefaultHooksGiveTheResult)
{
    const ResultCase& c = GetParam();
    RecordingTool tool(&view);
    tool.keyResults['N'] = 9;
    tool.keyResults['M'] = -5;
    for (const Posted& p : c.messages)
        Post(p.message, p.wParam, p.lParam);
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON, 50, 50, false), c.expected);
    EXPECT_EQ(tool.m_bMoved, c.moved);
    EXPECT_FALSE(tool.m_bTracking);
    EXPECT_EQ(::GetCapture(), nullptr);
    const auto ends = CallsOf("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].x, c.expected) << "OnEndTrack sees the loop result";
}

// Tracking starts at (50, 50) in each row. Point(51, 49) is one unit off on both axes, which is
// within the tolerance, so that release still gives 3. Point(60, 55) is 10 and 5 units off and
// counts as a move.
INSTANTIATE_TEST_SUITE_P(
    Results, TrackResultTest,
    ::testing::Values(
        ResultCase{"release_after_move",
                   {{WM_MOUSEMOVE, MK_LBUTTON, Point(60, 55)}, {WM_LBUTTONUP, 0, Point(60, 55)}}, 1, true},
        ResultCase{"release_after_move_with_ctrl",
                   {{WM_MOUSEMOVE, MK_LBUTTON, Point(60, 55)}, {WM_LBUTTONUP, MK_CONTROL, Point(60, 55)}}, 2, true},
        ResultCase{"release_without_move", {{WM_LBUTTONUP, 0, Point(50, 50)}}, 3, false},
        ResultCase{"release_with_ctrl_without_move", {{WM_LBUTTONUP, MK_CONTROL, Point(51, 49)}}, 3, false},
        ResultCase{"escape", {{WM_KEYDOWN, VK_ESCAPE, 1}}, -1, false},
        ResultCase{"escape_after_move", {{WM_MOUSEMOVE, MK_LBUTTON, Point(90, 90)}, {WM_KEYDOWN, VK_ESCAPE, 1}}, -1, true},
        ResultCase{"escape_up_is_no_end", {{WM_KEYUP, VK_ESCAPE, 1}, {WM_CHAR, 0x1B, 1}, {WM_KEYDOWN, VK_ESCAPE, 1}}, -1, false},
        ResultCase{"right_button", {{WM_RBUTTONDOWN, MK_RBUTTON, Point(50, 50)}}, -2, false},
        ResultCase{"cancel_mode", {{WM_MOUSEMOVE, MK_LBUTTON, Point(70, 50)}, {WM_CANCELMODE, 0, 0}}, -2, true},
        ResultCase{"hook_positive_without_move", {{WM_KEYDOWN, 'N', 1}}, 3, false},
        ResultCase{"hook_positive_after_move", {{WM_MOUSEMOVE, 0, Point(10, 10)}, {WM_KEYDOWN, 'N', 1}}, 9, true},
        ResultCase{"hook_negative", {{WM_KEYDOWN, 'M', 1}}, -5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop consumes WM_CANCELMODE itself: it ends with -2, and the message shows up neither in the
// hook list nor in the window's log.
TEST_F(TrackTest, CancelModeIsNeitherDispatchedNorHooked)
{
    RecordingTool tool(&view);
    Post(WM_CANCELMODE);
    EXPECT_EQ(tool.Track(dc, 0, 5, 5, false), -2);
    for (const Call& c : Calls())
        EXPECT_NE(c.message, UINT(WM_CANCELMODE)) << c.hook;
    for (const Received& r : Log())
        EXPECT_NE(r.message, UINT(WM_CANCELMODE));
}

// The hook gives the capture away while the loop is handling a message and queues another message
// behind it. The loop has to notice the loss before it handles that one. The tool is still alive,
// so the end feedback and OnEndTrack run as usual, with -2.
TEST_F(TrackTest, LosingTheCaptureEndsTrackingAndLeavesTheNewHolderAlone)
{
    Window other(50, 50, Host());
    RecordingTool tool(&view);
    tool.onOther = [&](const MSG& msg) {
        if (msg.message == WM_TEST_STEP) {
            ::SetCapture(other);
            ::PostMessageW(wnd, WM_TEST_STEP + 1, 0, 0);
        }
    };
    Post(WM_TEST_STEP);
    EXPECT_EQ(tool.Track(dc, 0, 5, 5, false), -2);
    // The message after the loss is dropped.
    for (const Call& c : Calls())
        EXPECT_NE(c.message, UINT(WM_TEST_STEP + 1));
    const auto ends = CallsOf("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].x, -2);
    ASSERT_FALSE(CallsOf("feedback").empty());
    EXPECT_EQ(CallsOf("feedback").back().flags, TF_END);
    // An unconditional ReleaseCapture at the end of tracking would take the capture from the
    // window that has just got it.
    EXPECT_EQ(::GetCapture(), other.hwnd());
    ::ReleaseCapture();
}

// The program losing the pointer to another program while the loop sleeps.
struct LossCase {
    const char* name;
    std::function<void()> lose;
};

class TrackLossTest : public TrackTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(TrackLossTest, EndsTrackingAtOnceAndTellsTheOldHolder)
{
    RecordingTool tool(&view);
    // Fires from Qt's event processing, so the loss happens inside Track, while the loop waits for
    // input. Nothing has been posted that could wake it otherwise.
    QTimer::singleShot(20, GetParam().lose);
    // Should the loss not wake the loop, Esc ends it later with another result.
    ::SetTimer(wnd, 4713, 5000, [](HWND h, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(h, id);
        ::PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    EXPECT_EQ(tool.Track(dc, 0, 5, 5, false), -2) << GetParam().name;
    ::KillTimer(wnd, 4713);
    EXPECT_EQ(::GetCapture(), nullptr);
    const auto ends = CallsOf("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].x, -2);
    // Delivers what is still queued, so that a cancel request the loop left behind, or a late
    // capture message, turns up in the log checked below.
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    bool told = false;
    for (const Received& r : Log()) {
        EXPECT_NE(r.message, UINT(WM_CANCELMODE)) << "the loop takes the cancel request itself";
        // The lParam of WM_CAPTURECHANGED names the window that gains the capture; 0 means that no
        // window did.
        told = told || (r.hwnd == wnd.hwnd() && r.message == WM_CAPTURECHANGED && r.lParam == 0);
    }
    EXPECT_TRUE(told) << "the view hears that it lost the capture";
    // Announces the active state again after the case that announced an inactive one, so that
    // later tests do not start out deactivated.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        emit app->applicationStateChanged(Qt::ApplicationActive);
}

INSTANTIATE_TEST_SUITE_P(
    Losses, TrackLossTest,
    ::testing::Values(LossCase{"frame_deactivated",
                               [] {
                                   // sendEvent delivers before it returns, so an event on the
                                   // stack is enough. It goes to the top-level widget around the
                                   // host window.
                                   QEvent deactivate(QEvent::WindowDeactivate);
                                   QCoreApplication::sendEvent(UserWindowWidget(Host())->window(), &deactivate);
                               }},
                      LossCase{"program_deactivated",
                               [] {
                                   auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
                                   // Emits the signal directly, so listeners react as if the
                                   // program had lost the focus although the platform reported
                                   // nothing.
                                   emit app->applicationStateChanged(Qt::ApplicationInactive);
                               }}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

struct ToleranceCase {
    int mapMode;
    // Logical units per device unit, as the viewport extent is 1 x 1; a negative value mirrors
    // that axis. Its magnitude is also the tolerance the tool should arrive at. The MM_TEXT rows
    // do not set it on the DC.
    SIZE windowExt;
    int x, y; // device point of the one mouse move; start at device (50, 50)
    bool moves;
};

class TrackToleranceTest : public TrackTest, public ::testing::WithParamInterface<ToleranceCase> {};

// The tolerance is one device unit expressed in logical units, and only a larger distance is a
// move. With a window extent of 4, device x 50 maps to 200, 51 to 204 and 52 to 208: the
// difference of 4 is no move, 8 is one. With -4, 50 maps to -200 and 48 to -192, again 8 apart.
// One axis is enough: (48, 51) is 2 and 1 units off and moves.
TEST_P(TrackToleranceTest, OneUnitIsNoMoveTwoAre)
{
    const ToleranceCase c = GetParam();
    dc->SetMapMode(c.mapMode);
    if (c.mapMode == MM_ANISOTROPIC) {
        dc->SetWindowExt(c.windowExt.cx, c.windowExt.cy);
        dc->SetViewportExt(1, 1);
    }
    // Track takes its start point in logical units, whereas mouse messages carry device units, so
    // the start has to be converted here.
    CPoint start(50, 50);
    dc->DPtoLP(&start);
    CPoint moved(c.x, c.y);
    dc->DPtoLP(&moved);

    RecordingTool tool(&view);
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(c.x, c.y));
    Post(WM_LBUTTONUP, 0, Point(c.x, c.y));
    const int result = tool.Track(dc, MK_LBUTTON, start.x, start.y, false);
    // Stays positive for a mirrored axis; a tolerance of -4 would turn each distance, even 0, into
    // a move.
    EXPECT_EQ(tool.m_sizeTolerance, CSize(std::abs(c.windowExt.cx), std::abs(c.windowExt.cy)));
    EXPECT_EQ(result, c.moves ? 1 : 3);
    EXPECT_EQ(tool.m_bMoved, c.moves);
    EXPECT_EQ(tool.m_ptStart, start);
    EXPECT_EQ(tool.m_ptCurrent, c.moves ? moved : start);
    // m_ptPrevious takes over the old m_ptCurrent at a move. After one move that is still the
    // start, and the release at the same point adds no second move.
    EXPECT_EQ(tool.m_ptPrevious, start);
    // The hook gets the converted point whether or not it counted as a move.
    const auto mice = CallsOf("mouse");
    ASSERT_EQ(mice.size(), 2u);
    EXPECT_EQ(mice[0].x, moved.x);
    EXPECT_EQ(mice[0].y, moved.y);
}

INSTANTIATE_TEST_SUITE_P(Moves, TrackToleranceTest,
                         ::testing::Values(ToleranceCase{MM_TEXT, {1, 1}, 51, 50, false},
                                           ToleranceCase{MM_TEXT, {1, 1}, 51, 51, false},
                                           ToleranceCase{MM_TEXT, {1, 1}, 49, 49, false},
                                           ToleranceCase{MM_TEXT, {1, 1}, 52, 50, true},
                                           ToleranceCase{MM_TEXT, {1, 1}, 50, 52, true},
                                           ToleranceCase{MM_TEXT, {1, 1}, 48, 51, true},
                                           // four logical units per device unit: one device unit is no move
                                           ToleranceCase{MM_ANISOTROPIC, {4, 4}, 51, 51, false},
                                           ToleranceCase{MM_ANISOTROPIC, {4, 4}, 52, 50, true},
                                           ToleranceCase{MM_ANISOTROPIC, {-4, 4}, 51, 50, false},
                                           ToleranceCase{MM_ANISOTROPIC, {-4, 4}, 48, 50, true}));

// The tolerance is measured from m_ptCurrent, not from the start. (61, 50) is one unit from (60,
// 50) and is ignored, although it lies 11 from the start. Had it counted, m_ptPrevious would end
// as (61, 50).
TEST_F(TrackTest, MovesUpdateCurrentAndPrevious)
{
    RecordingTool tool(&view);
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(60, 50));
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(61, 50)); // within the tolerance
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(70, 40));
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON, 50, 50, false), -1);
    EXPECT_EQ(tool.m_ptCurrent, CPoint(70, 40));
    EXPECT_EQ(tool.m_ptPrevious, CPoint(60, 50));
    EXPECT_EQ(tool.m_ptStart, CPoint(50, 50));
    EXPECT_TRUE(tool.m_bMoved);
    // Negative mouse coordinates arrive as signed 16-bit values.
    Calls().clear();
    Post(WM_MOUSEMOVE, 0, Point(-3, -7));
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, 0, 50, 50, false), -1);
    ASSERT_EQ(CallsOf("mouse").size(), 1u);
    EXPECT_EQ(CallsOf("mouse")[0].x, -3);
    EXPECT_EQ(CallsOf("mouse")[0].y, -7);
    EXPECT_TRUE(CallsOf("mouse")[0].tracking);
}

// A mouse message gives an erase, the mouse hook and then a draw, and this holds for the release
// too. The erase carries the key state of the message before it, the same as the drawing it
// removes: the release has MK_CONTROL, but its erase still has L | MK_SHIFT. The 0x100 passed to
// Track reaches OnBeginTrack but is masked out of the feedback flags.
TEST_F(TrackTest, FeedbackComesInItsOrderWithItsFlags)
{
    RecordingTool tool(&view);
    Post(WM_MOUSEMOVE, MK_LBUTTON | 0x80, Point(60, 50)); // bits above the key state are dropped
    Post(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, Point(70, 55));
    Post(WM_LBUTTONUP, MK_CONTROL, Point(70, 55));
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON | 0x100, 50, 50, false), 2);

    std::vector<Call> seq;
    // Other messages can arrive on their own at any point, so they are kept out of the fixed
    // sequence.
    for (const Call& c : Calls())
        if (c.hook != "other")
            seq.push_back(c);
    ASSERT_EQ(seq.size(), 13u);
    const UINT L = MK_LBUTTON;
    struct Expect {
        const char* hook;
        UINT flags;
    };
    const Expect expected[] = {
        {"begin", L | 0x100},
        {"feedback", L | TF_BEGIN | TF_DRAW},
        {"feedback", L | TF_ERASE},
        {"mouse", L},
        {"feedback", L | TF_MOVE | TF_DRAW},
        {"feedback", L | TF_ERASE},
        {"mouse", L | MK_SHIFT},
        {"feedback", L | MK_SHIFT | TF_MOVE | TF_DRAW},
        {"feedback", L | MK_SHIFT | TF_ERASE},
        {"mouse", MK_CONTROL},
        {"feedback", MK_CONTROL | TF_MOVE | TF_DRAW},
        {"feedback", MK_CONTROL | TF_END},
        {"end", 0},
    };
    for (size_t i = 0; i < seq.size(); ++i) {
        EXPECT_EQ(seq[i].hook, expected[i].hook) << i;
        EXPECT_EQ(seq[i].flags, expected[i].flags) << i;
    }
    // MK_LBUTTON is 1, so this pins TF_BEGIN | TF_DRAW to 0x0C00 by value, which the comparison by
    // name above cannot do.
    EXPECT_EQ(seq[1].flags, 0x0C01u);
    // Begin and end draw on the tracking DC itself; each mouse message on a
    // surface of its own, the same for its erase and its draw.
    EXPECT_EQ(seq[1].dc, dc);
    EXPECT_EQ(seq[11].dc, dc);
    // Positions of the three erases. The matching draw comes two places later, after the mouse
    // hook: 2 and 4, 5 and 7, 8 and 10.
    for (size_t erase : {2u, 5u, 8u}) {
        EXPECT_NE(seq[erase].dc, nullptr);
        EXPECT_NE(seq[erase].dc, dc);
        EXPECT_EQ(seq[erase].dc, seq[erase + 2].dc);
        // Drawing the same shape twice in this mode restores the pixels, which is what lets an
        // erase be a repeat of the drawing.
        EXPECT_EQ(seq[erase].rop2, R2_NOTXORPEN);
    }
    EXPECT_EQ(seq[1].rop2, R2_NOTXORPEN);
    // Tracking from the begin feedback to the last mouse message; not at the end.
    EXPECT_FALSE(seq[0].tracking);
    for (size_t i = 1; i <= 10; ++i)
        EXPECT_TRUE(seq[i].tracking) << i;
    EXPECT_FALSE(seq[11].tracking);
    EXPECT_FALSE(seq[12].tracking);
}

TEST_F(TrackTest, WithoutADcEveryFeedbackGetsNull)
{
    RecordingTool tool(&view);
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(60, 50));
    Post(WM_LBUTTONUP, 0, Point(61, 50));
    EXPECT_EQ(tool.Track(nullptr, MK_LBUTTON, 50, 50, false), 1);
    const auto feedback = CallsOf("feedback");
    // One at the start, an erase and a draw for each of the two mouse messages, and one at the
    // end: 1 + 2 * 2 + 1 = 6.
    ASSERT_EQ(feedback.size(), 6u);
    for (const Call& c : feedback)
        EXPECT_EQ(c.dc, nullptr);
    EXPECT_EQ(tool.m_sizeTolerance, CSize(1, 1));
    // The points are taken as they come, without conversion.
    EXPECT_EQ(CallsOf("mouse")[0].x, 60);
    // The release at (61, 50) is one unit further and within the tolerance of (1, 1), so the point
    // of the move stays.
    EXPECT_EQ(tool.m_ptCurrent, CPoint(60, 50));
}

// Leaves the loop once through Esc and once through a positive hook result after a move; both
// paths have to restore the ROP2 mode and the background colour.
TEST_F(TrackTest, TheDcIsPutBackHoweverTrackingEnds)
{
    for (UINT endKey : {UINT(VK_ESCAPE), UINT('N')}) {
        RecordingTool tool(&view);
        tool.keyResults['N'] = 7;
        dc->SetROP2(R2_MASKPEN);
        // Neither this colour nor R2_MASKPEN is a DC default, so a reset to defaults instead of a
        // restore would be noticed.
        dc->SetBkColor(RGB(1, 2, 3));
        int ropInside = 0;
        COLORREF bkInside = 0;
        tool.onFeedback = [&](CDC* d, UINT flags) {
            // Sampled at the begin feedback because that one draws on the DC passed to Track; the
            // ones for mouse messages get a surface of their own.
            if (flags & TF_BEGIN) {
                ropInside = d->GetROP2();
                bkInside = d->GetBkColor();
            }
        };
        Post(WM_MOUSEMOVE, 0, Point(90, 90));
        Post(WM_KEYDOWN, endKey, 1);
        tool.Track(dc, 0, 50, 50, false);
        EXPECT_EQ(ropInside, R2_NOTXORPEN);
        EXPECT_EQ(bkInside, kWhite);
        EXPECT_EQ(dc->GetROP2(), R2_MASKPEN);
        EXPECT_EQ(dc->GetBkColor(), RGB(1, 2, 3));
    }
}

// The message number decides the route. 0x0100 to 0x0108 goes to the key hook, 0x0200 to 0x020A
// and WM_MOUSEHWHEEL to the mouse hook, and neither kind reaches the window. The rest goes to
// OnOtherMessage and is dispatched.
TEST_F(TrackTest, KeyAndMouseMessagesAreNeverDispatched)
{
    RecordingTool tool(&view);
    const UINT keys[] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_DEADCHAR, WM_SYSKEYDOWN, WM_SYSKEYUP,
                         WM_SYSCHAR, WM_SYSDEADCHAR, 0x0108};
    for (UINT k : keys)
        Post(k, 'A', 1);
    // WM_LBUTTONUP and WM_RBUTTONDOWN are left out because either would end tracking before the
    // rest of the list is taken.
    const UINT mice[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONUP,
                         WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK, WM_MOUSEWHEEL, WM_MOUSEHWHEEL};
    for (UINT m : mice)
        Post(m, 0, Point(50, 50));
    Post(WM_TEST_STEP);
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, 0, 50, 50, false), -1);

    // Shows that the log does receive dispatched messages; without that, an empty log would pass
    // the checks in the loop below.
    bool sawStep = false;
    for (const Received& r : Log()) {
        EXPECT_FALSE(r.message >= 0x0100 && r.message <= 0x0108) << std::hex << r.message;
        EXPECT_FALSE(r.message >= 0x0200 && r.message <= 0x020A) << std::hex << r.message;
        EXPECT_NE(r.message, UINT(WM_MOUSEHWHEEL));
        sawStep = sawStep || (r.hwnd == wnd.hwnd() && r.message == WM_TEST_STEP);
    }
    EXPECT_TRUE(sawStep) << "other messages are dispatched";
    for (UINT k : keys) {
        const auto calls = CallsOf("key");
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.message == k; }))
            << std::hex << k;
    }
    for (UINT m : mice) {
        const auto calls = CallsOf("mouse");
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.message == m; }))
            << std::hex << m;
    }
    // Outside both ranges: handed on as other messages.
    Calls().clear();
    // WM_UNICHAR is 0x0109 and WM_XBUTTONDOWN is 0x020B, each one past the end of its range, so an
    // upper limit set too high would be caught here.
    Post(WM_UNICHAR, 'A', 0);
    Post(WM_IME_COMPOSITION, 0, 0);
    Post(WM_XBUTTONDOWN, 0, 0);
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, 0, 50, 50, false), -1);
    for (UINT m : {UINT(WM_UNICHAR), UINT(WM_IME_COMPOSITION), UINT(WM_XBUTTONDOWN)}) {
        const auto calls = CallsOf("other");
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.message == m; }))
            << std::hex << m;
    }
}

TEST_F(TrackTest, KeyHooksGetRepeatCountAndFlagsApart)
{
    RecordingTool tool(&view);
    // The low word, 3, is the repeat count and the high word, 0x0010, holds the flags. The hook
    // has to receive them as two separate arguments.
    Post(WM_KEYDOWN, 'Q', LPARAM(0x00100003));
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(tool.Track(dc, 0, 50, 50, false), -1);
    const auto keys = CallsOf("key");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[0].flags, UINT('Q'));
    EXPECT_EQ(keys[0].x, 3);
    EXPECT_EQ(keys[0].y, 0x0010);
}

// WM_QUIT does not stop tracking. The hook sees it, the loop carries on, and once tracking is over
// the request is posted again with its exit code, so that the program's outer loop can act on it.
TEST_F(TrackTest, AQuitRequestReachesTheHookAndIsPostedAgainAfterwards)
{
    RecordingTool tool(&view);
    bool quitSeen = false;
    tool.onOther = [&](const MSG& msg) {
        if (msg.message == WM_TEST_STEP)
            ::PostQuitMessage(7);
        if (msg.message == WM_QUIT) {
            quitSeen = true;
            EXPECT_EQ(msg.wParam, WPARAM(7));
            // Tracking goes on after the quit: a later key still reaches its hook.
            ::PostMessageW(wnd, WM_KEYDOWN, VK_ESCAPE, 1);
        }
    };
    Post(WM_TEST_STEP);
    EXPECT_EQ(tool.Track(dc, 0, 50, 50, false), -1);
    EXPECT_TRUE(quitSeen);

    MSG msg{};
    bool requeued = false;
    // The bound keeps a steady stream of other messages from holding the test for ever. An empty
    // queue ends the search early and leaves requeued false.
    for (int i = 0; i < 1000 && !requeued; ++i) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        if (msg.message == WM_QUIT)
            requeued = msg.wParam == 7;
        else
            ::DispatchMessageW(&msg);
    }
    EXPECT_TRUE(requeued);
}

// An application whose main window holds the tracking view, a bar and a
// control in the bar; or, without a main window, the same windows alone.
class TrackIdleTest : public ::testing::Test, public ::testing::WithParamInterface<bool> {
protected:
    Window main{300, 200, Host()};
    // The view and the bar are children of main and the control is a child of the bar, so an
    // update has to go down two levels to reach them all.
    Window viewWnd{200, 150, main};
    Window bar{300, 20, main};
    Window control{40, 20, bar};
    CWnd view;
    CWnd mainWnd;
    CWinApp app{u"track-idle-test"};

    void SetUp() override
    {
        view.Attach(viewWnd);
        mainWnd.Attach(main);
        if (GetParam())
            app.m_pMainWnd = &mainWnd;
        // Settles the precondition: the tool can find a main window through the application in one
        // variant and none in the other.
        ASSERT_EQ(AfxGetMainWnd(), GetParam() ? &mainWnd : nullptr);
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        Calls().clear();
        Log().clear();
    }
    void TearDown() override
    {
        app.m_pMainWnd = nullptr;
        mainWnd.Detach();
        view.Detach();
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    }
};

// The first tick posts two messages back to back; the second stops the timer and ends tracking.
// ticks is not reset between the two variants, but each uses two ticks, 1 and 2 and then 3 and 4,
// so each starts on an odd one.
void StepTimer(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    static int ticks = 0;
    if (id != 4711)
        return;
    ++ticks;
    if (ticks % 2 == 1) {
        ::PostMessageW(hwnd, WM_TEST_STEP + 1, 0, 0);
        ::PostMessageW(hwnd, WM_TEST_STEP + 2, 0, 0);
    } else {
        ::KillTimer(hwnd, id);
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    }
}

// When the queue runs empty, each descendant of the target gets one WM_IDLEUPDATECMDUI, and no
// further one until the loop has taken another message.
TEST_P(TrackIdleTest, TheIdleUpdateReachesTheDescendantsOncePerEmptyStretch)
{
    // Without a main window the update goes to the top-level window around the view.
    RecordingTool tool(&view);
    // One global sequence: messages taken by the loop and idle updates received.
    std::vector<std::pair<char, HWND>> events;
    Observer() = [&](const Received& r) {
        if (r.message == WM_IDLEUPDATECMDUI) {
            EXPECT_EQ(r.wParam, WPARAM(1));
            EXPECT_EQ(r.lParam, 0);
            events.push_back({'I', r.hwnd});
        }
    };
    // Marks only messages that reach OnOtherMessage. The closing Esc goes to the key hook and
    // leaves no mark.
    tool.onOther = [&](const MSG& msg) { events.push_back({'M', msg.hwnd}); };
    ::SetTimer(viewWnd, 4711, 30, StepTimer);
    EXPECT_EQ(tool.Track(nullptr, 0, 10, 10, false), -1);
    // The lambda refers to the local events, and this fixture's TearDown does not reset the
    // observer.
    Observer() = nullptr;

    std::vector<HWND> descendants = {viewWnd.hwnd(), bar.hwnd(), control.hwnd()};
    // The target itself gets no update. With a main window that leaves three receivers; starting
    // from Host(), main is a descendant too, which makes four.
    const HWND target = GetParam() ? main.hwnd() : Host();
    if (!GetParam())
        descendants.push_back(main.hwnd());
    // Split into stretches between messages taken from the queue.
    std::vector<std::vector<HWND>> stretches(1);
    for (const auto& e : events) {
        if (e.first == 'M')
            stretches.emplace_back();
        else
            stretches.back().push_back(e.second);
    }
    for (const auto& s : stretches) {
        EXPECT_TRUE(s.empty() || s.size() == descendants.size()) << "at most one update per stretch";
        for (HWND d : descendants)
            EXPECT_LE(std::count(s.begin(), s.end(), d), 1);
        EXPECT_EQ(std::count(s.begin(), s.end(), target), 0) << "descendants only";
    }
    // The loop started on an empty queue: one update before the first message.
    ASSERT_FALSE(stretches.empty());
    EXPECT_EQ(stretches.front().size(), descendants.size());
    // None between the two messages the timer posted together, one after them.
    const auto calls = CallsOf("other");
    // Position of the timer's first message, counted from 1, so that it matches the index in
    // stretches. If it is 1, stretches[1] lies between the pair and stretches[2] after it. In
    // calls, which counts from 0, the same number is the second message.
    size_t step1 = 0;
    int index = 0;
    for (const Call& c : calls) {
        ++index;
        if (c.message == WM_TEST_STEP + 1) {
            step1 = size_t(index);
            break;
        }
    }
    ASSERT_GT(step1, 0u);
    ASSERT_LT(step1 + 1, stretches.size());
    EXPECT_EQ(calls[step1].message, UINT(WM_TEST_STEP + 2));
    EXPECT_TRUE(stretches[step1].empty());
    EXPECT_EQ(stretches[step1 + 1].size(), descendants.size());
    int updates = 0;
    for (const auto& e : events)
        updates += e.first == 'I';
    // At least two full rounds: one on the empty queue at the start and one after the pair of
    // messages.
    EXPECT_GE(updates, 2 * int(descendants.size()));
}

INSTANTIATE_TEST_SUITE_P(Target, TrackIdleTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("main_window") : std::string("top_level"); });

// CPU time used by the whole process, all threads together. Only the difference between two
// readings is of use here.
double ProcessSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A monotonic clock, so that a change of the system time during the test does not distort the
// difference.
double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Lets three ticks pass without posting anything and ends tracking at the fourth, about 1.2 s in
// at 300 ms each. The count goes back to 0 so that a repeated run waits just as long.
void QuietTimer(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    static int ticks = 0;
    if (++ticks >= 4) {
        ticks = 0;
        ::KillTimer(hwnd, id);
        ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
    }
}

TEST_F(TrackTest, TheLoopSleepsWhileItWaits)
{
    RecordingTool tool(&view);
    ::SetTimer(wnd, 4712, 300, QuietTimer);
    const double cpu0 = ProcessSeconds();
    const double wall0 = WallSeconds();
    EXPECT_EQ(tool.Track(dc, 0, 10, 10, false), -1);
    const double cpu = ProcessSeconds() - cpu0;
    const double wall = WallSeconds() - wall0;
    EXPECT_GT(wall, 0.9);
    // Over 1.2 s this allows 0.12 s of CPU time. A loop that polled the queue instead of sleeping
    // would use close to the full wall time.
    EXPECT_LT(cpu, 0.1 * wall) << "cpu " << cpu << " s over " << wall << " s";
}

// A feedback rectangle from the start point to the current point, as a
// rubber band: erased at TF_ERASE and TF_END, drawn at TF_DRAW.
class RubberBandTool : public CTrackTool {
public:
    RubberBandTool(CWnd* view, CDC* screen) : CTrackTool(view), m_pScreen(screen) {}
    QImage duringTracking;
    // Not owned. It is the DC whose picture is copied, and it has to outlive the tool.
    CDC* m_pScreen;

protected:
    void DrawFeedback(CDC* dc, UINT flags) override
    {
        // The flags can be ignored because in R2_NOTXORPEN mode the second drawing of a rectangle
        // removes the first. That works only while both points are the same as when it was drawn,
        // so the erase has to come before m_ptCurrent is updated.
        if (dc)
            dc->Rectangle(m_ptStart.x, m_ptStart.y, m_ptCurrent.x, m_ptCurrent.y);
    }
    int OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags) override
    {
        // The last rectangle is still on the screen at this point; once Track has returned, the
        // end feedback has removed it.
        if (message == WM_KEYDOWN && wParam == VK_ESCAPE)
            duringTracking = Pixels(*m_pScreen);
        return CTrackTool::OnKeyMessage(message, wParam, repeat, flags);
    }
};

TEST_F(TrackTest, RubberBandFeedbackLeavesOnlyTheLatestRectangle)
{
    dc->FillSolidRect(0, 0, 200, 160, RGB(40, 160, 220));
    // A second colour that the last rectangle crosses, so that the inverted result depends on the
    // pixels underneath.
    dc->FillSolidRect(0, 70, 200, 20, RGB(250, 240, 10));
    const QImage before = Pixels(*dc);

    // Reference: the last rectangle alone, drawn inverting on the same picture.
    CDC ref;
    ASSERT_TRUE(ref.CreateCompatibleDC(dc));
    CBitmap refBitmap;
    ASSERT_TRUE(refBitmap.CreateCompatibleBitmap(dc, 200, 160));
    CBitmap* oldRefBitmap = ref.SelectObject(&refBitmap);
    ref.FillSolidRect(0, 0, 200, 160, RGB(40, 160, 220));
    ref.FillSolidRect(0, 70, 200, 20, RGB(250, 240, 10));
    ref.SetROP2(R2_NOTXORPEN);
    // From the start point passed to Track to the position of the last mouse move below.
    ref.Rectangle(20, 30, 150, 120);
    const QImage expected = Pixels(ref);
    ref.SelectObject(oldRefBitmap); // a temporary wrapper: tracking frees those

    RubberBandTool tool(&view, dc);
    // The rectangles of the first two moves must leave no trace; only the third one matches the
    // reference.
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(90, 40));
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(60, 140));
    Post(WM_MOUSEMOVE, MK_LBUTTON, Point(150, 120));
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    dc->SetROP2(R2_COPYPEN);
    EXPECT_EQ(tool.Track(dc, MK_LBUTTON, 20, 30, false), -1);

    const auto during = Differences(expected, tool.duringTracking);
    EXPECT_TRUE(during.empty()) << during.size() << " pixels differ";
    // The end feedback drew the last rectangle once more: gone again.
    EXPECT_TRUE(Differences(before, Pixels(*dc)).empty());
}

// A tool owned by its window, as the view owns its tool: destroying the
// window from a dispatched message deletes both in the middle of tracking.
struct OwnedView {
    HWND hwnd = nullptr;
    CWnd* wnd = nullptr;
    RecordingTool* tool = nullptr;
};
// Lets the observer, which captures nothing, reach the current test's OwnedView. Null tells it to
// do nothing.
OwnedView* s_owned = nullptr;

class TrackDestroyTest : public ::testing::Test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        Calls().clear();
        Log().clear();
    }
    void TearDown() override
    {
        Observer() = nullptr;
        // Points to a local of the test body, which no longer exists here.
        s_owned = nullptr;
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    }
};

TEST_P(TrackDestroyTest, TheWindowAndItsToolDestroyedDuringTracking)
{
    const bool withDc = GetParam();
    Window main(300, 200, Host());
    OwnedView owned;
    // Created directly, without a Window object around it, because the test has it destroyed
    // during tracking.
    owned.hwnd = ::CreateWindowExW(0, ClassName(), u"view", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150,
                                   main, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::IsWindow(owned.hwnd));
    owned.wnd = new CWnd;
    owned.wnd->Attach(owned.hwnd);
    owned.tool = new RecordingTool(owned.wnd);
    s_owned = &owned;
    // Destruction is nested: the dispatched message calls DestroyWindow, which delivers
    // WM_NCDESTROY, and that deletes the tool and its CWnd while Track is still on the stack.
    // Track must not touch its own members once that dispatch returns.
    Observer() = [](const Received& r) {
        if (s_owned && r.hwnd == s_owned->hwnd && r.message == WM_TEST_STEP + 1)
            ::DestroyWindow(r.hwnd);
        if (s_owned && r.hwnd == s_owned->hwnd && r.message == WM_NCDESTROY) {
            delete s_owned->tool;
            s_owned->tool = nullptr;
            // Detached first, so that deleting the CWnd does not involve the handle of a window
            // that is already going away.
            s_owned->wnd->Detach();
            delete s_owned->wnd;
            s_owned->wnd = nullptr;
        }
    };
    // The step asks to quit; once the loop has taken the quit, the next
    // message destroys the window. An Esc waits behind it for a loop that
    // must have ended by then.
    const HWND mainHwnd = main.hwnd();
    owned.tool->onOther = [mainHwnd](const MSG& msg) {
        if (msg.message == WM_TEST_STEP)
            ::PostQuitMessage(3);
        if (msg.message == WM_QUIT) {
            ::PostMessageW(s_owned->hwnd, WM_TEST_STEP + 1, 0, 0);
            ::PostMessageW(mainHwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        }
    };
    // Expires when the tool is deleted, which lets the test confirm the deletion without touching
    // the tool.
    const std::weak_ptr<void> life = owned.tool->LifeToken();
    ::PostMessageW(owned.hwnd, WM_TEST_STEP, 0, 0);

    WindowDC* dc = withDc ? new WindowDC(owned.hwnd) : nullptr;
    if (dc)
        dc->SetROP2(R2_MASKPEN);
    bool destroyed = false;
    // A separate copy, because the observer sets owned.tool to null during the call. It dangles
    // once Track has returned.
    RecordingTool* tool = owned.tool;
    // The destroyed flag belongs to the caller, so Track can still report through it when the
    // tool's own members are gone.
    const int result = tool->Track(dc, 0, 10, 10, false, &destroyed);
    EXPECT_EQ(result, -2);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(owned.tool, nullptr);
    EXPECT_FALSE(::IsWindow(owned.hwnd));
    EXPECT_EQ(::GetCapture(), nullptr);
    // Nothing after the destroying dispatch: no end feedback, no end hook, no key.
    EXPECT_TRUE(CallsOf("end").empty());
    EXPECT_TRUE(CallsOf("key").empty());
    ASSERT_FALSE(CallsOf("other").empty());
    EXPECT_EQ(CallsOf("other").back().message, UINT(WM_TEST_STEP + 1));
    for (const Call& c : CallsOf("feedback"))
        EXPECT_FALSE(c.flags & TF_END);
    if (dc) {
        // The DC belongs to the caller and is still alive, so its mode has to be restored even
        // though the window and the tool are gone.
        EXPECT_EQ(dc->GetROP2(), R2_MASKPEN);
        delete dc;
    }

    // The quit taken before the destruction is not lost.
    MSG msg{};
    bool requeued = false;
    for (int i = 0; i < 1000 && !requeued; ++i) {
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        if (msg.message == WM_QUIT)
            requeued = msg.wParam == 3;
        else
            ::DispatchMessageW(&msg);
    }
    EXPECT_TRUE(requeued);
}

INSTANTIATE_TEST_SUITE_P(Dc, TrackDestroyTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("with_dc") : std::string("without_dc"); });

TEST_F(TrackTest, TheWindowDestroyedWhileTheToolLivesOn)
{
    Window doomed(100, 100, Host());
    CWnd* doomedView = new CWnd;
    doomedView->Attach(doomed);
    RecordingTool tool(doomedView);
    Observer() = [&](const Received& r) {
        if (r.hwnd == doomed.hwnd() && r.message == WM_TEST_STEP && doomedView) {
            // The CWnd goes before its window, while the tool still holds a pointer to it. After
            // this dispatch Track cannot ask the view whether the window is alive.
            doomedView->Detach();
            delete doomedView;
            doomedView = nullptr;
            ::DestroyWindow(r.hwnd);
        }
    };
    ::PostMessageW(doomed, WM_TEST_STEP, 0, 0);
    ::PostMessageW(doomed, WM_KEYDOWN, VK_ESCAPE, 1);
    bool destroyed = false;
    EXPECT_EQ(tool.Track(nullptr, 0, 1, 1, false, &destroyed), -2);
    EXPECT_TRUE(destroyed);
    // The tool has survived, so its state has to be reset even though OnEndTrack is skipped.
    EXPECT_FALSE(tool.m_bTracking);
    EXPECT_TRUE(CallsOf("end").empty());
    EXPECT_TRUE(CallsOf("key").empty());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(TrackTest, TheToolDestroyedWhileTheWindowLivesOn)
{
    auto* tool = new RecordingTool(&view);
    const std::weak_ptr<void> life = tool->LifeToken();
    Observer() = [&](const Received& r) {
        if (r.hwnd == wnd.hwnd() && r.message == WM_TEST_STEP && tool) {
            delete tool;
            tool = nullptr;
        }
    };
    Post(WM_TEST_STEP);
    Post(WM_KEYDOWN, VK_ESCAPE, 1);
    bool destroyed = false;
    // Keeps the address for the call, as the observer sets tool to null while Track runs.
    RecordingTool* self = tool;
    EXPECT_EQ(self->Track(dc, 0, 1, 1, false, &destroyed), -2);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(life.expired());
    EXPECT_TRUE(::IsWindow(wnd));
    // The window still exists and would keep the capture, so Track has to release it without help
    // from the deleted tool.
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_TRUE(CallsOf("end").empty());
    EXPECT_TRUE(CallsOf("key").empty());
}

// A CWnd without a handle gives -2 before OnBeginTrack is called.
TEST_F(TrackTest, NoTrackingWithoutALiveWindow)
{
    CWnd none;
    RecordingTool tool(&none);
    EXPECT_EQ(tool.Track(dc, 0, 1, 1, false), -2);
    EXPECT_TRUE(Calls().empty());
}

} // namespace
