// The scroll view: bars only where the client is smaller than the document,
// DCs prepared for the scroll position, scrolling by bars, wheel, page and
// line sizes, pixels moved by scrolling and only the uncovered part repainted.
#include "CBrush.h"
#include "CPaintDC.h"
#include "CPen.h"
#include "CScrollView.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Paints the document silver over (0, 0)-(1000, 1000) and a red mark: a
// horizontal line of 40 units starting at logical (300, 200) and one at (300, 215).
class MarkView : public CScrollView {
public:
    int draws = 0;
    int initialUpdates = 0;
    // Starts at a value that a scroll position, which is kept at 0 or more, cannot give, so a test
    // can tell whether OnDraw ran.
    CPoint logicalOfDeviceOrigin{-1, -1};

    void OnInitialUpdate() override
    {
        ++initialUpdates;
        CScrollView::OnInitialUpdate();
        // In MM_TEXT one logical unit is one pixel, which lets the tests compare positions and
        // pixels directly. Every WM_INITIALUPDATE sets these sizes again.
        SetScrollSizes(MM_TEXT, CSize(1000, 1000));
    }

    void OnDraw(CDC* dc) override
    {
        ++draws;
        // Turning device (0, 0) into logical units reads the scroll offset out of the DC: scrolled
        // to (300, 200), it gives (300, 200).
        CPoint origin(0, 0);
        dc->DPtoLP(&origin);
        logicalOfDeviceOrigin = origin;
        CBrush silver(kSilver);
        CBrush* oldBrush = dc->SelectObject(&silver);
        CPen none(PS_NULL, 0, 0);
        CPen* oldPen = dc->SelectObject(&none);
        // With a null pen Rectangle fills one pixel less to the right and below, so 1001 gives
        // silver on 0 to 999, exactly the document.
        dc->Rectangle(0, 0, 1001, 1001);
        // The old pen and brush go back before the local ones are destroyed, as a GDI object must
        // not be deleted while selected.
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        CPen red(PS_SOLID, 1, kRed);
        oldPen = dc->SelectObject(&red);
        for (int y : {200, 215}) {
            dc->MoveTo(300, y);
            // LineTo leaves out its end point, so the mark covers x 300 to 339. The checks at
            // pixels 39 and 40 rest on this.
            dc->LineTo(340, y);
        }
        dc->SelectObject(oldPen);
    }
};

// Holds a plain parent window and a heap-made view inside it. Tests call Make first; view is null
// before that and must not be used once the parent is destroyed.
class ScrollViewTest : public ::testing::Test {
protected:
    CWnd parent;
    MarkView* view = nullptr;

    void Make(int width, int height)
    {
        // Larger than any view size used here, which goes up to 1200 each way, so the view can be
        // resized within it.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, u"scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1400, 1300,
                                    nullptr, nullptr));
        view = new MarkView;
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent,
                                 0xE900, nullptr));
        // There is no frame to send this, so the test does. Without it OnInitialUpdate would not
        // run and the view would have no scroll sizes.
        view->SendMessage(WM_INITIALUPDATE);
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        // Paints what is pending, so that tests begin with the document drawn and their own
        // invalidations stand alone.
        view->UpdateWindow();
    }

    void TearDown() override
    {
        // The window may be missing if Make failed early.
        if (parent.GetSafeHwnd())
            parent.DestroyWindow(); // the view deletes itself with its window
        // The setting belongs to the whole application; 3 is Qt's default, put back so that a
        // wheel test does not affect later ones.
        QApplication::setWheelScrollLines(3);
    }

    // The area left beside the bars. Tests derive far ends from it instead of assuming a bar
    // width: with 16 pixel bars a 200 x 150 view leaves 184 x 134.
    CSize Client() const
    {
        CRect rc;
        view->GetClientRect(&rc);
        return rc.Size();
    }

    // The view's Qt scroll bar of one orientation, visible or not.
    bool BarVisible(Qt::Orientation orientation) const
    {
        QWidget* widget = UserWindowWidget(view->GetSafeHwnd());
        for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
            if (bar->orientation() == orientation && bar->isVisibleTo(widget))
                return true;
        return false;
    }
};

// The view's outer size and the bars it should get.
struct BarCase {
    int width;
    int height;
    bool horizontal;
    bool vertical;
};

class ScrollViewBars : public ScrollViewTest, public ::testing::WithParamInterface<BarCase> {};

// A bar takes room from the other direction, so one can force the second. At 1005 x 900 the height
// needs a vertical bar, which leaves about 989 of width, less than 1000. At 1000 x 1000 the
// document just fits and there is no bar.
TEST_P(ScrollViewBars, OnlyWhereTheClientIsSmallerThanTheDocument)
{
    const BarCase c = GetParam();
    Make(c.width, c.height);
    const int cxV = ::GetSystemMetrics(SM_CXVSCROLL);
    const int cyH = ::GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(BarVisible(Qt::Horizontal), c.horizontal);
    EXPECT_EQ(BarVisible(Qt::Vertical), c.vertical);
    EXPECT_EQ(Client(), CSize(c.width - (c.vertical ? cxV : 0), c.height - (c.horizontal ? cyH : 0)));
}

// With 1000 x 1000 to show; bars are about 16 pixels wide.
INSTANTIATE_TEST_SUITE_P(Sizes, ScrollViewBars,
                         ::testing::Values(BarCase{200, 150, true, true},    // smaller both ways
                                           BarCase{1200, 1100, false, false}, // larger both ways
                                           BarCase{1200, 600, false, true},  // only too short
                                           BarCase{600, 1200, true, false},  // only too narrow
                                           BarCase{1005, 900, true, true},   // the vertical bar makes it too narrow
                                           BarCase{1000, 1000, false, false}));

// MarkView gives no page or line size, so they are derived: 1000 / 10 = 100 and 100 / 10 = 10. The
// bar and wheel cases below count on these two numbers.
TEST_F(ScrollViewTest, DefaultPageIsATenthOfTheTotalAndLineATenthOfThePage)
{
    Make(200, 150);
    int mode = 0;
    SIZE total{}, page{}, line{};
    view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(mode, MM_TEXT);
    EXPECT_EQ(CSize(total), CSize(1000, 1000));
    EXPECT_EQ(CSize(page), CSize(100, 100));
    EXPECT_EQ(CSize(line), CSize(10, 10));
    EXPECT_EQ(view->GetTotalSize(), CSize(1000, 1000));

    // Sizes given explicitly replace the derived ones, separately for each axis.
    view->SetScrollSizes(MM_TEXT, CSize(1000, 1000), CSize(50, 40), CSize(7, 3));
    view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(CSize(page), CSize(50, 40));
    EXPECT_EQ(CSize(line), CSize(7, 3));
}

TEST_F(ScrollViewTest, LogicalPointAtTheScrollPositionLandsOnTheTopLeftPixel)
{
    Make(200, 150);
    // Silver here before scrolling shows that the red found later comes from the move.
    EXPECT_EQ(WindowPixel(view, 0, 0), kSilver);

    view->ScrollToPosition(CPoint(300, 200));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(300, 200));
    // Forces the paint now, as logicalOfDeviceOrigin is set only in OnDraw.
    view->UpdateWindow();

    EXPECT_EQ(view->logicalOfDeviceOrigin, CPoint(300, 200));
    EXPECT_EQ(WindowPixel(view, 0, 0), kRed);
    EXPECT_EQ(WindowPixel(view, 39, 0), kRed);
    EXPECT_EQ(WindowPixel(view, 40, 0), kSilver);
    EXPECT_EQ(WindowPixel(view, 0, 1), kSilver);
    // The second line, at logical y 215, lies 215 - 200 = 15 pixels down.
    EXPECT_EQ(WindowPixel(view, 0, 15), kRed);

    // The bars show the position too.
    EXPECT_EQ(::GetScrollPos(view->GetSafeHwnd(), SB_HORZ), 300);
    EXPECT_EQ(::GetScrollPos(view->GetSafeHwnd(), SB_VERT), 200);
}

TEST_F(ScrollViewTest, PreparedClientDCMapsDeviceToDocumentCoordinates)
{
    Make(200, 150);
    view->ScrollToPosition(CPoint(120, 40));
    CClientDC dc(view);
    // A client DC starts without the scroll offset, so it has to be prepared by hand. After that
    // device (5, 6) maps to (5 + 120, 6 + 40).
    view->OnPrepareDC(&dc);
    CPoint p(5, 6);
    dc.DPtoLP(&p);
    EXPECT_EQ(p, CPoint(125, 46));
}

// Each axis is limited on its own to 0 up to the document size less the client size. With a client
// of 184 x 134 the far ends are 816 and 866.
TEST_F(ScrollViewTest, ScrollPositionStaysInsideTheDocument)
{
    Make(200, 150);
    const CSize client = Client();
    view->ScrollToPosition(CPoint(5000, -20));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(1000 - client.cx, 0));
    view->ScrollToPosition(CPoint(-1, 99999));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 1000 - client.cy));
}

struct ScrollCodeCase {
    UINT message;
    UINT code;
    // A -1 stands for the far end, which depends on the bar width and so is worked out in the
    // test.
    CPoint expected; // from (300, 200)
};

class ScrollViewCodes : public ScrollViewTest, public ::testing::WithParamInterface<ScrollCodeCase> {};

TEST_P(ScrollViewCodes, BarMessagesMoveByLineAndPage)
{
    const ScrollCodeCase c = GetParam();
    Make(200, 150);
    view->ScrollToPosition(CPoint(300, 200));
    const CSize client = Client();
    // The high word, a thumb position, is 0 because none of the codes tested here uses it.
    view->SendMessage(c.message, MAKEWPARAM(WORD(c.code), 0), 0);
    CPoint expected = c.expected;
    if (expected.x == -1)
        expected.x = 1000 - client.cx;
    if (expected.y == -1)
        expected.y = 1000 - client.cy;
    EXPECT_EQ(view->GetScrollPosition(), expected);
}

// Lines move by 10 and pages by 100, so SB_PAGEDOWN goes from 200 to 300. SB_ENDSCROLL only
// reports the end of an action and must leave the position alone.
INSTANTIATE_TEST_SUITE_P(Codes, ScrollViewCodes,
                         ::testing::Values(ScrollCodeCase{WM_VSCROLL, SB_LINEDOWN, {300, 210}},
                                           ScrollCodeCase{WM_VSCROLL, SB_LINEUP, {300, 190}},
                                           ScrollCodeCase{WM_VSCROLL, SB_PAGEDOWN, {300, 300}},
                                           ScrollCodeCase{WM_VSCROLL, SB_PAGEUP, {300, 100}},
                                           ScrollCodeCase{WM_VSCROLL, SB_TOP, {300, 0}},
                                           ScrollCodeCase{WM_VSCROLL, SB_BOTTOM, {300, -1}},
                                           ScrollCodeCase{WM_VSCROLL, SB_ENDSCROLL, {300, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_LINERIGHT, {310, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_LINELEFT, {290, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_PAGERIGHT, {400, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_PAGELEFT, {200, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_LEFT, {0, 200}},
                                           ScrollCodeCase{WM_HSCROLL, SB_RIGHT, {-1, 200}}));

TEST_F(ScrollViewTest, ThumbTrackingFollowsTheBarsTrackPosition)
{
    Make(200, 150);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    ASSERT_TRUE(::GetScrollInfo(view->GetSafeHwnd(), SB_VERT, &info));
    // A user drag of the thumb: the bar reports where the thumb is.
    QWidget* widget = UserWindowWidget(view->GetSafeHwnd());
    QScrollBar* vertical = nullptr;
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
        if (bar->orientation() == Qt::Vertical)
            vertical = bar;
    ASSERT_NE(vertical, nullptr);
    // With the slider marked as down, Qt treats the new slider position as a drag by the user.
    vertical->setSliderDown(true);
    vertical->setSliderPosition(420);
    // Drained while the thumb is still held, so the move is handled as tracking; the second drain
    // handles the release. 420 is below the far end, so it is not limited.
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    vertical->setSliderDown(false);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 420));
}

TEST_F(ScrollViewTest, WorkingTheBarsScrollsByLinesAndPages)
{
    Make(200, 150);
    QWidget* widget = UserWindowWidget(view->GetSafeHwnd());
    QScrollBar* vertical = nullptr;
    QScrollBar* horizontal = nullptr;
    for (QScrollBar* bar : widget->findChildren<QScrollBar*>())
        (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar;
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);

    // triggerAction does what a click on the bar would. The queue is drained after each step
    // before the position is read: one line gives 10, one page more gives 110.
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 10));
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 110));
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(100, 110));
    // The bar's maximum must be the last valid scroll position, 1000 less the client width, and
    // not the document size. The vertical position stays at 110.
    horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(1000 - Client().cx, 110));
    // The bars follow the view.
    EXPECT_EQ(vertical->value(), 110);
    EXPECT_EQ(horizontal->value(), 1000 - Client().cx);
}

TEST_F(ScrollViewTest, ScrollingMovesThePixelsAndInvalidatesOnlyWhatIsUncovered)
{
    Make(200, 150);
    view->ScrollToPosition(CPoint(300, 200));
    // Empties the update region, so the rectangles read below come from scrolling alone.
    view->UpdateWindow();
    const CSize client = Client();
    const int drawsBefore = view->draws;
    CRect update;
    ASSERT_FALSE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));

    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // Before any repaint the mark at logical y 215 has moved up by a line.
    EXPECT_EQ(view->draws, drawsBefore);
    // Logical y 215 was at pixel 15 and is now at 5; pixel 15 now shows y 225, which is silver.
    // With no draw in between, the pixels can only have been moved.
    EXPECT_EQ(WindowPixel(view, 0, 5), kRed);
    EXPECT_EQ(WindowPixel(view, 0, 15), kSilver);
    EXPECT_TRUE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));
    // Moving the content up by 10 uncovers a strip of that height at the bottom; with a client
    // height of 134 it is rows 124 to 133.
    EXPECT_EQ(update, CRect(0, client.cy - 10, client.cx, client.cy));

    // Clears the strip before the next scroll, or the two update areas would be joined and the
    // next comparison would fail.
    view->UpdateWindow();
    EXPECT_EQ(view->draws, drawsBefore + 1);
    ASSERT_FALSE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));

    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    EXPECT_TRUE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));
    EXPECT_EQ(update, CRect(client.cx - 10, 0, client.cx, client.cy));
    // x 310..339 of the mark is now at 0..29.
    EXPECT_EQ(WindowPixel(view, 0, 5), kRed);
    EXPECT_EQ(WindowPixel(view, 29, 5), kRed);
    EXPECT_EQ(WindowPixel(view, 30, 5), kSilver);

    // Scrolling back up uncovers the top strip.
    view->UpdateWindow();
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_TRUE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));
    EXPECT_EQ(update, CRect(0, 0, client.cx, 10));
    // The top is back at y 200, so the line at 215 returns to pixel 15, again without a repaint.
    EXPECT_EQ(WindowPixel(view, 0, 15), kRed);
}

struct WheelCase {
    int lines;   // wheel scroll lines of the desktop
    // One notch is 120, so -240 is two notches towards the user.
    int delta;   // one or more notches, positive away from the user
    UINT keys;   // MK_ bits
    CPoint expected; // from (300, 200), line 10 and page 100
};

class ScrollViewWheel : public ScrollViewTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(ScrollViewWheel, ScrollsByTheLineSize)
{
    const WheelCase c = GetParam();
    Make(200, 150);
    view->ScrollToPosition(CPoint(300, 200));
    // Set before the message is sent, so that the view finds this value when it handles the turn.
    QApplication::setWheelScrollLines(c.lines);
    // The low word holds the keys and the high word the signed delta. Going through short and WORD
    // keeps the sign bits: -120 becomes 0xFF88.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(WORD(c.keys), WORD(short(c.delta))), 0);
    EXPECT_EQ(view->GetScrollPosition(), c.expected);
}

// Distance is notches times lines times 10: two notches at 3 lines give 60, from 200 to 260. At 20
// lines it would be 200 but is held to the page of 100. Shift sends the same turn to the
// horizontal axis.
INSTANTIATE_TEST_SUITE_P(Wheel, ScrollViewWheel,
                         ::testing::Values(WheelCase{1, -120, 0, {300, 210}},
                                           WheelCase{1, 120, 0, {300, 190}},
                                           WheelCase{3, -120, 0, {300, 230}},
                                           WheelCase{3, -240, 0, {300, 260}},
                                           WheelCase{20, -120, 0, {300, 300}}, // at most a page
                                           WheelCase{1, -60, 0, {300, 200}},   // half a notch waits
                                           WheelCase{1, -120, MK_SHIFT, {310, 200}},
                                           WheelCase{1, 120, MK_SHIFT, {290, 200}}));

// The view has to keep the unused part of a turn: the first -60 moves nothing, the second
// completes -120 and scrolls one line of 10.
TEST_F(ScrollViewTest, HalfNotchesAddUp)
{
    Make(200, 150);
    QApplication::setWheelScrollLines(1);
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-60))), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-60))), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 10));
}

TEST_F(ScrollViewTest, TiltWheelScrollsSideways)
{
    Make(200, 150);
    QApplication::setWheelScrollLines(1);
    // For tilting a positive delta means right, so the position grows, whereas a positive turn of
    // the ordinary wheel moves up.
    view->SendMessage(WM_MOUSEHWHEEL, MAKEWPARAM(0, WORD(short(120))), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(10, 0));
}

TEST_F(ScrollViewTest, QtWheelEventOnTheWindowScrollsTheView)
{
    Make(200, 150);
    QApplication::setWheelScrollLines(1);
    QWidget* widget = UserWindowWidget(view->GetSafeHwnd());
    const QPointF local(50, 50);
    // Enters through Qt instead of a window message. Only the angle delta is given: y of -120 is
    // one notch towards the user, with no pixel delta.
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once; the drain then handles whatever that put in the queue.
    QApplication::sendEvent(widget, &wheel);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 10));
}

// Counts the wheel turns that reach it.
class WheelParent : public CWnd {
public:
    int wheels = 0;
    BOOL OnMouseWheel(UINT, short, CPoint)
    {
        ++wheels;
        // TRUE marks the turn as handled, so it ends here.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WheelParent, CWnd)
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TEST(ScrollViewWheelParent, WithoutBarsTheWheelGoesOnToTheParent)
{
    WheelParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"wheel", WS_OVERLAPPEDWINDOW, 0, 0, 1400, 1300, nullptr, nullptr));
    auto* view = new MarkView;
    // Larger than the 1000 x 1000 document both ways, so the view has no bars and nothing to
    // scroll.
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 1100), &parent, 0xE900,
                             nullptr));
    view->SendMessage(WM_INITIALUPDATE);
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
    EXPECT_EQ(parent.wheels, 1);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));

    view->MoveWindow(0, 0, 200, 150); // now it scrolls itself
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(short(-120))), 0);
    // Still 1 from before: a view that can scroll must keep the turn to itself.
    EXPECT_EQ(parent.wheels, 1);
    // Only the direction is checked, as this test does not set the wheel lines and so the distance
    // is not fixed.
    EXPECT_GT(view->GetScrollPosition().y, 0);
    // Done by hand, since this test does not use the fixture. The view is deleted along with its
    // window.
    parent.DestroyWindow();
}

TEST_F(ScrollViewTest, WindowLargerThanTheDocumentShowsTheBackgroundBeyondIt)
{
    Make(1200, 1100);
    EXPECT_EQ(WindowPixel(view, 500, 500), kSilver);
    // The document ends at 999 both ways, so x 1100 here and y 1050 below lie outside what OnDraw
    // paints and show the erased background.
    EXPECT_EQ(WindowPixel(view, 1100, 50), kWhite);
    EXPECT_EQ(WindowPixel(view, 50, 1050), kWhite);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(ScrollViewTest, GrowingTheWindowHidesTheBarsAndScrollsBackToTheOrigin)
{
    Make(200, 150);
    view->ScrollToPosition(CPoint(300, 200));
    view->MoveWindow(0, 0, 1200, 1100);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_FALSE(BarVisible(Qt::Horizontal));
    EXPECT_FALSE(BarVisible(Qt::Vertical));
    // The whole document now fits, so 0 is the only valid position; keeping (300, 200) would leave
    // part of it out of reach without bars.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(Client(), CSize(1200, 1100));

    // 300 is too narrow, so the horizontal bar returns. It takes about 16 of the 1100 height,
    // leaving more than 1000, so no vertical bar follows.
    view->MoveWindow(0, 0, 300, 1100);
    queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
    EXPECT_TRUE(BarVisible(Qt::Horizontal));
    EXPECT_FALSE(BarVisible(Qt::Vertical));
}

TEST_F(ScrollViewTest, InitialUpdateMessageRunsOnInitialUpdateAndRepaintsEverything)
{
    Make(200, 150);
    // Make has already sent the message once.
    EXPECT_EQ(view->initialUpdates, 1);
    const int draws = view->draws;
    view->SendMessage(WM_INITIALUPDATE);
    EXPECT_EQ(view->initialUpdates, 2);
    CRect update;
    EXPECT_TRUE(::GetUpdateRect(view->GetSafeHwnd(), &update, FALSE));
    // The whole client must be marked, not a part, and a single paint must then cover it.
    EXPECT_EQ(update, CRect(CPoint(0, 0), Client()));
    view->UpdateWindow();
    EXPECT_EQ(view->draws, draws + 1);
}

TEST_F(ScrollViewTest, InvalidateRepaintsTheWholeClient)
{
    Make(200, 150);
    // Spoil the surface, then let a full repaint restore it.
    {
        // The inner block ends the DC's life before the repaint. Drawing through it goes straight
        // to the window without OnDraw, so the blue stays until the view paints again.
        CClientDC dc(view);
        dc.FillSolidRect(0, 0, 200, 150, RGB(0, 0, 255));
    }
    view->Invalidate(TRUE);
    view->UpdateWindow();
    const CSize client = Client();
    EXPECT_EQ(WindowPixel(view, 0, 0), kSilver);
    // The last pixel inside the client, opposite the first one checked, shows that the repaint
    // reached both corners.
    EXPECT_EQ(WindowPixel(view, client.cx - 1, client.cy - 1), kSilver);
}

} // namespace
