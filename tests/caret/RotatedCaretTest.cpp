/*
 * Checks the blinking slanted caret pixel by pixel. The fixture paints a window white, keeps its
 * image and sets the drawing mode to R2_NOTXORPEN, in which a black stroke inverts what it covers,
 * so a second stroke at the same place restores it. Tests make carets mostly through the registry,
 * which keeps one per window, then drive them by direct toggles, by calling the timer procedure or
 * by the real timer, and compare the window with the kept image. The field m_bHidden must agree
 * with the picture, because moving and stopping erase only a caret that is shown.
 */
#include "CRotatedCaret.h"
#include "RotatedCaretRegistry.h"
#include "SurfaceTestWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace testwin;

namespace {

// The registry is a process-wide object that must work before main runs.
struct BeforeMain {
    bool emptyLookup = false;
    // Runs during static initialisation and only records its result, since no test is active then;
    // a test reads the flag later. The handle is an arbitrary number for which no caret was made.
    BeforeMain()
    {
        DestroyAllRotatedCarets();
        emptyLookup = FindRotatedCaret(reinterpret_cast<HWND>(uintptr_t(0x1234))) == nullptr;
    }
} s_beforeMain;

constexpr COLORREF kWhite = RGB(255, 255, 255);

class CaretTest : public ::testing::Test {
protected:
    // Being a member, the window is destroyed after TearDown, so it still exists when the caret is
    // stopped and the DC is deleted.
    Window wnd{240, 200};
    WindowDC* dc = nullptr;
    QImage blank;

    void SetUp() override
    {
        ASSERT_TRUE(::IsWindow(wnd));
        // Messages left over from an earlier test or from creating the window are handled before
        // the reference image is taken.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        dc = new WindowDC(wnd);
        ASSERT_NE(dc->GetSafeHdc(), nullptr);
        // The background is painted before the inverting mode is set, and the image taken after it
        // is what a fully erased caret must give back.
        dc->FillSolidRect(0, 0, 240, 200, kWhite);
        dc->SetROP2(R2_NOTXORPEN);
        blank = Pixels(*dc);
        ASSERT_FALSE(blank.isNull());
    }
    void TearDown() override
    {
        // The order matters: the stop needs the caret from the registry and may draw through its
        // DC, so the registry is emptied after it and the DC deleted last. The lookup gives null
        // when the test left no caret for this window.
        if (CRotatedCaret* caret = FindRotatedCaret(wnd))
            caret->StopRotatedCaret(wnd);
        DestroyAllRotatedCarets();
        delete dc;
    }
};

TEST(CaretRegistryStatic, WorksBeforeMain)
{
    EXPECT_TRUE(s_beforeMain.emptyLookup);
}

TEST_F(CaretTest, NewCaretShowsNothingUntilTheFirstTick)
{
    // After the window come the position, the pen width 3, the length 16, the angle 45 and the
    // blink interval 600.
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->m_bHidden, 1);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());

    // Calling the procedure directly stands for one tick, so the test need not wait for the timer.
    RotatedCaretTimerProc(wnd, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    EXPECT_EQ(caret->m_bHidden, 0);
    EXPECT_FALSE(Differences(blank, Pixels(*dc)).empty());
}

TEST_F(CaretTest, StartStoresItsArgumentsAndReportsDeadWindows)
{
    CRotatedCaret caret;
    EXPECT_EQ(caret.m_bHidden, 1);
    EXPECT_EQ(caret.StartRotatedCaret(dc, 10, 20, wnd, 3, 16, 30, 600), 1);
    EXPECT_EQ(caret.m_pDC, dc);
    EXPECT_EQ(caret.m_ptPos.x, 10);
    EXPECT_EQ(caret.m_ptPos.y, 20);
    EXPECT_EQ(caret.m_nPenWidth, 3);
    EXPECT_EQ(caret.m_nLength, 16);
    EXPECT_EQ(caret.m_nAngle, 30);
    EXPECT_EQ(caret.m_bHidden, 1);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    // This caret lives on the stack and the test started it itself, so it is stopped here while
    // the caret and its DC still exist.
    caret.StopRotatedCaret(wnd);

    // The inner scope destroys the window and leaves its handle value behind; the assert confirms
    // that the handle no longer names a window.
    HWND dead = nullptr;
    {
        Window other(50, 50);
        dead = other;
    }
    ASSERT_FALSE(::IsWindow(dead));
    CRotatedCaret untouched;
    // A refused start returns 0 and must leave the fields at their initial values, not half
    // filled.
    EXPECT_EQ(untouched.StartRotatedCaret(dc, 1, 2, dead, 3, 16, 0, 600), 0);
    EXPECT_EQ(untouched.m_pDC, nullptr);
    EXPECT_EQ(untouched.m_ptPos.x, 0);
    EXPECT_EQ(untouched.m_nLength, 0);
}

TEST_F(CaretTest, TwoTogglesLeaveEveryPixelAsItWas)
{
    dc->SetROP2(R2_COPYPEN);
    // Some colour under the caret, so inverting is not just black on white.
    dc->FillSolidRect(90, 95, 40, 10, RGB(200, 30, 90));
    // The block covers rows 95 to 104, while the caret runs from (100,100) to about (111,111), so
    // it crosses both the colour and the white below it. Inverted, the colour (200,30,90) becomes
    // (55,225,165).
    dc->SetROP2(R2_NOTXORPEN);
    const QImage before = Pixels(*dc);

    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    caret->ToggleRotatedCaret();
    EXPECT_FALSE(Differences(before, Pixels(*dc)).empty());
    caret->ToggleRotatedCaret();
    EXPECT_TRUE(Differences(before, Pixels(*dc)).empty());
    EXPECT_EQ(caret->m_bHidden, 1);
}

TEST_F(CaretTest, MovingAShownCaretErasesItAndDrawsNothingAtTheNewPlace)
{
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    caret->ToggleRotatedCaret();
    ASSERT_EQ(caret->m_bHidden, 0);

    // A move only erases and hides; drawing at the new place is left to the next tick.
    caret->MoveRotatedCaret(40, 30);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    EXPECT_EQ(caret->m_bHidden, 1);
    EXPECT_EQ(caret->m_ptPos.x, 40);
    EXPECT_EQ(caret->m_ptPos.y, 30);

    // A hidden caret moves without drawing; the next tick shows it there.
    caret->MoveRotatedCaret(60, 50);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    RotatedCaretTimerProc(wnd, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    const auto changed = Differences(blank, Pixels(*dc));
    ASSERT_FALSE(changed.empty());
    // At 45 degrees a length of 16 spans about 11 pixels each way, so the line runs from (60,50)
    // to (71,61). Three pixels of room on every side give the limits 57 to 74 and 47 to 64.
    for (const Pixel& p : changed) {
        EXPECT_GE(p.x, 57);
        EXPECT_GE(p.y, 47);
        EXPECT_LE(p.x, 74);
        EXPECT_LE(p.y, 64);
    }
}

TEST_F(CaretTest, StoppingAShownCaretErasesItAndStoppingTwiceDrawsNothing)
{
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    caret->ToggleRotatedCaret();
    caret->StopRotatedCaret(wnd);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    EXPECT_EQ(caret->m_bHidden, 1);
    // The caret is already hidden, so this stop must not toggle: one more inversion would draw the
    // caret again instead of erasing it.
    caret->StopRotatedCaret(wnd);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    EXPECT_EQ(caret->m_bHidden, 1);
    // The stop killed the blink timer.
    EXPECT_FALSE(::KillTimer(wnd, ROTATED_CARET_TIMER_ID));
}

TEST_F(CaretTest, StoppingForADeadWindowDoesNothing)
{
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    caret->ToggleRotatedCaret();
    const QImage shown = Pixels(*dc);
    HWND dead = nullptr;
    {
        Window other(50, 50);
        dead = other;
    }
    // A dead window leaves the caret as it is, still shown; TearDown later erases it with the live
    // handle.
    caret->StopRotatedCaret(dead);
    EXPECT_EQ(caret->m_bHidden, 0);
    EXPECT_TRUE(Differences(shown, Pixels(*dc)).empty());
}

// The caret's inverted pixels, measured against the ideal line: a band of
// half the pen width on both sides, square ends reaching half the pen width
// past both end points. Pixel centres well inside must be inverted, and
// nothing beyond the band (with half a pixel of rasterisation slack) may be.
struct LineCase {
    // Angle of the line itself, turning clockwise from the x axis because y grows downwards; for
    // the cases with a text angle it is 90 minus that angle, so text at 30 gives 60. The end point
    // is the start plus 16 times cosine and sine, rounded: for 60 that is 8 and 13.86, hence
    // (58,54) from (50,40).
    int angle;
    int x, y;
    int endX, endY;
    // Right and bottom are exclusive, so CRect(99, 99, 102, 118) is 3 columns by 19 rows: the 17
    // pixels from 100 to 116 and one more at each end. Slanted lines leave it empty.
    CRect exact; // for lines along an axis: exactly the pixels inverted
};

class CaretLineTest : public CaretTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CaretLineTest, DrawsAThreeUnitSquareEndedLine)
{
    const LineCase c = GetParam();
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, c.x, c.y, 3, 16, c.angle, 600);
    ASSERT_NE(caret, nullptr);
    caret->ToggleRotatedCaret();
    const QImage shown = Pixels(*dc);

    const double dx = c.endX - c.x;
    const double dy = c.endY - c.y;
    const double length = std::hypot(dx, dy);
    // The unit vector comes from the rounded end points, so at 45 degrees the length is 15.56, not
    // 16.
    const double ux = dx / length, uy = dy / length;
    const double half = 1.5;
    int inverted = 0;
    std::vector<Pixel> missing, stray, otherColour;
    for (int py = 0; py < shown.height(); ++py) {
        for (int px = 0; px < shown.width(); ++px) {
            // Splits the pixel's offset from the start into a distance along the line and one
            // across it. For the 45 degree case, (105,105) gives 7.07 along and 0 across, while
            // (105,100) gives 3.54 for both.
            const double along = (px - c.x) * ux + (py - c.y) * uy;
            const double across = std::abs(-(px - c.x) * uy + (py - c.y) * ux);
            const bool isInverted = PixelAt(shown, px, py) == RGB(0, 0, 0);
            inverted += isInverted;
            if (along >= -1.0 && along <= length + 1.0 && across <= 0.75 && !isInverted)
                missing.push_back({px, py});
            // With half at 1.5, a pixel is forbidden beyond 2.25 from the line and required only
            // within 0.75. Those between may go either way, since rasterisation decides them.
            if ((along < -half - 0.75 || along > length + half + 0.75 || across > half + 0.75) && isInverted)
                stray.push_back({px, py});
            // Only pure black and pure white may occur, so smoothed edges would fail here.
            if (!isInverted && PixelAt(shown, px, py) != kWhite)
                otherColour.push_back({px, py});
        }
    }
    // Lists at most the first eight pixels, to keep a failure message readable.
    auto describe = [](const std::vector<Pixel>& v) {
        std::string out;
        for (size_t i = 0; i < v.size() && i < 8; ++i)
            out += " (" + std::to_string(v[i].x) + "," + std::to_string(v[i].y) + ")";
        return out;
    };
    EXPECT_TRUE(missing.empty()) << "not inverted:" << describe(missing);
    EXPECT_TRUE(stray.empty()) << "inverted outside the line:" << describe(stray);
    EXPECT_TRUE(otherColour.empty()) << "neither black nor white:" << describe(otherColour);
    if (!c.exact.IsRectEmpty()) {
        std::vector<Pixel> wrong;
        for (int py = 0; py < shown.height(); ++py)
            for (int px = 0; px < shown.width(); ++px)
                if ((PixelAt(shown, px, py) == RGB(0, 0, 0)) != bool(c.exact.PtInRect(CPoint(px, py))))
                    wrong.push_back({px, py});
        EXPECT_TRUE(wrong.empty()) << "outside the exact band:" << describe(wrong);
    }
    // Three units wide: about three pixels per unit of length.
    EXPECT_GE(inverted, int(3 * length * 0.8));
    // For a length of 16 the limits are 38 and 74, and the 3 by 19 = 57 pixels of an upright or
    // level line lie between them. The added 3 allows for the square ends.
    EXPECT_LE(inverted, int(3 * (length + 3) * 1.3));

    caret->ToggleRotatedCaret();
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
}

INSTANTIATE_TEST_SUITE_P(Angles, CaretLineTest,
                         ::testing::Values(LineCase{45, 100, 100, 111, 111, {}},  // text angle 45
                                           // text angle 0: upright, going down; columns 99-101, rows 99-117
                                           LineCase{90, 100, 100, 100, 116, CRect(99, 99, 102, 118)},
                                           // text angle 90
                                           LineCase{0, 100, 100, 116, 100, CRect(99, 99, 118, 102)},
                                           LineCase{60, 50, 40, 58, 54, {}},      // text angle 30
                                           LineCase{-45, 100, 100, 111, 89, {}}));

TEST_F(CaretTest, TheRegistryReturnsTheSameCaretForAWindowAndRestartsIt)
{
    CRotatedCaret* first = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FindRotatedCaret(wnd), first);
    first->ToggleRotatedCaret();
    ASSERT_EQ(first->m_bHidden, 0);

    // A second DC on the same window has its own drawing mode, so the inverting mode must be set
    // on it as well.
    WindowDC other(wnd);
    other.SetROP2(R2_NOTXORPEN);
    CRotatedCaret* second = CreateRotatedCaret(&other, wnd, 20, 30, 5, 10, 90, 400);
    EXPECT_EQ(second, first);
    // Erased at the old place before the restart, and hidden again.
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    EXPECT_EQ(second->m_bHidden, 1);
    EXPECT_EQ(second->m_pDC, &other);
    EXPECT_EQ(second->m_ptPos.x, 20);
    EXPECT_EQ(second->m_ptPos.y, 30);
    EXPECT_EQ(second->m_nPenWidth, 5);
    EXPECT_EQ(second->m_nLength, 10);
    EXPECT_EQ(second->m_nAngle, 90);
    // The caret now points to a DC that ends with this test body. Stopping it here leaves it
    // hidden, so the stop in TearDown has nothing to draw through that DC.
    second->StopRotatedCaret(wnd);
}

TEST_F(CaretTest, NoCaretForADeadWindow)
{
    HWND dead = nullptr;
    {
        Window other(50, 50);
        dead = other;
    }
    // A failed creation must also leave no entry behind, neither for the dead window nor for the
    // live one.
    EXPECT_EQ(CreateRotatedCaret(dc, dead, 1, 1, 3, 16, 0, 600), nullptr);
    EXPECT_EQ(FindRotatedCaret(dead), nullptr);
    EXPECT_EQ(FindRotatedCaret(wnd), nullptr);
}

TEST_F(CaretTest, TheTimerProcedureIgnoresOtherTimersAndWindowsWithoutACaret)
{
    CRotatedCaret* caret = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    // The procedure acts only on the caret's own timer id; another timer of the same window must
    // not make the caret blink.
    RotatedCaretTimerProc(wnd, WM_TIMER, ROTATED_CARET_TIMER_ID + 1, 0);
    RotatedCaretTimerProc(wnd, WM_TIMER, 1, 0);
    EXPECT_EQ(caret->m_bHidden, 1);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());

    Window bare(60, 60);
    RotatedCaretTimerProc(bare, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    // A window without a caret and a null window are both ignored, and the lookup must not create
    // an entry for them.
    RotatedCaretTimerProc(nullptr, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    EXPECT_EQ(FindRotatedCaret(bare), nullptr);
    EXPECT_EQ(caret->m_bHidden, 1);
}

TEST_F(CaretTest, CaretsOfTwoWindowsAreIndependent)
{
    Window wnd2(120, 120);
    WindowDC dc2(wnd2);
    dc2.FillSolidRect(0, 0, 120, 120, kWhite);
    dc2.SetROP2(R2_NOTXORPEN);
    const QImage blank2 = Pixels(dc2);

    CRotatedCaret* a = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 600);
    CRotatedCaret* b = CreateRotatedCaret(&dc2, wnd2, 50, 50, 3, 16, 90, 600);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(FindRotatedCaret(wnd), a);
    EXPECT_EQ(FindRotatedCaret(wnd2), b);

    RotatedCaretTimerProc(wnd2, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    EXPECT_EQ(a->m_bHidden, 1);
    EXPECT_EQ(b->m_bHidden, 0);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    EXPECT_FALSE(Differences(blank2, Pixels(dc2)).empty());

    // Stopped by hand, because TearDown stops only the caret of the fixture's window, and this
    // window and its DC end with the test body.
    b->StopRotatedCaret(wnd2);
    EXPECT_TRUE(Differences(blank2, Pixels(dc2)).empty());
    a->StopRotatedCaret(wnd);
}

// The real blink: the timer fires on its own and its message, once
// dispatched, toggles the caret of its window only.
TEST_F(CaretTest, TheBlinkTimerTogglesThroughItsProcedure)
{
    Window wnd2(120, 120);
    WindowDC dc2(wnd2);
    dc2.FillSolidRect(0, 0, 120, 120, kWhite);
    dc2.SetROP2(R2_NOTXORPEN);
    const QImage blank2 = Pixels(dc2);

    // An interval of 20 instead of 600 keeps the test short: four ticks take roughly 80 ms, far
    // below the limit of five seconds.
    CRotatedCaret* a = CreateRotatedCaret(dc, wnd, 100, 100, 3, 16, 45, 20);
    CRotatedCaret* b = CreateRotatedCaret(&dc2, wnd2, 50, 50, 3, 16, 90, 20);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    b->StopRotatedCaret(wnd2); // its timer is gone; a's stays

    int toggles = 0;
    int last = a->m_bHidden;
    bool bStayedHidden = true;
    // Called again and again while messages are pumped, it counts the changes of m_bHidden it
    // sees. Starting from hidden, the states run 1, 0, 1, 0, 1, so the fourth change finds the
    // caret hidden again and the pumping ends there.
    const auto blinked = [&] {
        if (a->m_bHidden != last) {
            last = a->m_bHidden;
            ++toggles;
        }
        // Remembers a single failure: once b has been seen shown, the flag stays false even if b
        // is hidden at the end.
        bStayedHidden = bStayedHidden && b->m_bHidden == 1;
        return toggles >= 4;
    };
    const bool done =
        queuepump::PumpUntil(blinked, std::chrono::seconds(5), {.quit = queuepump::QuitMessage::Drop});
    EXPECT_TRUE(done);
    EXPECT_GE(toggles, 4);
    EXPECT_TRUE(bStayedHidden);
    EXPECT_TRUE(Differences(blank2, Pixels(dc2)).empty());
    // An even number of toggles: the screen is as it was.
    EXPECT_EQ(a->m_bHidden, 1);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
    a->StopRotatedCaret(wnd);
}

TEST_F(CaretTest, DestroyAllForgetsEveryCaret)
{
    Window wnd2(120, 120);
    ASSERT_NE(CreateRotatedCaret(dc, wnd, 10, 10, 3, 16, 45, 600), nullptr);
    ASSERT_NE(CreateRotatedCaret(dc, wnd2, 10, 10, 3, 16, 45, 600), nullptr);
    // Both carets are stopped first, which kills their timers while the registry can still find
    // them.
    FindRotatedCaret(wnd)->StopRotatedCaret(wnd);
    FindRotatedCaret(wnd2)->StopRotatedCaret(wnd2);

    DestroyAllRotatedCarets();
    EXPECT_EQ(FindRotatedCaret(wnd), nullptr);
    EXPECT_EQ(FindRotatedCaret(wnd2), nullptr);
    DestroyAllRotatedCarets(); // empty: nothing happens
    EXPECT_EQ(FindRotatedCaret(wnd), nullptr);

    // A later creation starts a fresh entry.
    CRotatedCaret* fresh = CreateRotatedCaret(dc, wnd, 10, 10, 3, 16, 45, 600);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(FindRotatedCaret(wnd), fresh);
    EXPECT_EQ(fresh->m_bHidden, 1);
}

TEST_F(CaretTest, ACaretWithoutADcBlinksWithoutDrawing)
{
    // Without a DC the hidden state still changes on ticks and moves as usual; only the drawing is
    // left out, so the window stays blank.
    CRotatedCaret* caret = CreateRotatedCaret(nullptr, wnd, 100, 100, 3, 16, 45, 600);
    ASSERT_NE(caret, nullptr);
    RotatedCaretTimerProc(wnd, WM_TIMER, ROTATED_CARET_TIMER_ID, 0);
    EXPECT_EQ(caret->m_bHidden, 0);
    caret->MoveRotatedCaret(5, 5);
    EXPECT_EQ(caret->m_bHidden, 1);
    EXPECT_TRUE(Differences(blank, Pixels(*dc)).empty());
}

} // namespace
