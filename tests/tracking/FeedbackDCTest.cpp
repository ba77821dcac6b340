/*
 * Checks the surface that gathers tracking feedback off screen and passes it to a target DC when
 * it is destroyed. Tests therefore draw inside an inner scope and compare pixels after its closing
 * brace. Several use a second window drawn on directly as the reference, or SRCCOPY with a red
 * background, which makes the extent of a transfer visible. The bitmap behind the surface,
 * s_bmpFeedback, is shared by the whole process and outlives each test, so tests that depend on
 * its size delete it first. Printing targets take another path, without the bitmap, and are tested
 * last.
 */
#include "CFeedbackDC.h"
#include "CTrackTool.h"
#include "../caret/SurfaceTestWindow.h"

#include <gtest/gtest.h>

using namespace testwin;

namespace {

// The shared bitmap is a process-wide object that must be usable before main.
const bool s_feedbackBitmapEmptyBeforeMain = s_bmpFeedback.GetSafeHandle() == nullptr;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// Asks the GDI object itself for its size, so the tests do not rely on any record CFeedbackDC
// might keep.
CSize BitmapSize()
{
    BITMAP info{};
    s_bmpFeedback.GetBitmap(&info);
    return CSize(info.bmWidth, info.bmHeight);
}

class FeedbackTest : public ::testing::Test {
protected:
    Window wnd{kWidth, kHeight};
    WindowDC* dc = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(::IsWindow(wnd));
        // What the window's creation queued is handled first, so that the pattern is painted last.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        dc = new WindowDC(wnd);
        ASSERT_NE(dc->GetSafeHdc(), nullptr);
        PaintPattern(*dc);
    }
    // The DC goes while its window still exists, since wnd is a member and is destroyed after
    // TearDown. If SetUp stopped early, dc is null and the delete does nothing.
    void TearDown() override { delete dc; }

    // Stripes of colour, so that a transfer anywhere shows.
    static void PaintPattern(CDC& target)
    {
        target.FillSolidRect(0, 0, kWidth, kHeight, kWhite);
        // Ten stripes, 10 pixels wide, start at x = 0, 20, ... 180 with white between them; their
        // colours run from RGB(0, 200, 90) to RGB(225, 65, 90). The dark bar below crosses them in
        // rows 60 to 71.
        for (int i = 0; i < 10; ++i)
            target.FillSolidRect(i * 20, 0, 10, kHeight, RGB(25 * i, 200 - 15 * i, 90));
        target.FillSolidRect(0, 60, kWidth, 12, RGB(10, 20, 30));
    }

    // Tracking's setting of the target: white background, inverting pens.
    void PrepareLikeTrack(CDC& target)
    {
        target.SetBkColor(kWhite);
        // In this mode a black pen inverts the pixel and a white one leaves it, so drawing the
        // same shape twice restores what was there.
        target.SetROP2(R2_NOTXORPEN);
    }
};

TEST_F(FeedbackTest, TheSharedBitmapExistsBeforeMainWithoutABitmap)
{
    // The value was taken during static initialisation. Asking the bitmap here instead would show
    // whatever earlier tests left in it.
    EXPECT_TRUE(s_feedbackBitmapEmptyBeforeMain);
}

TEST_F(FeedbackTest, DrawingNothingTransfersNothing)
{
    const QImage before = Pixels(*dc);
    dc->SetBkColor(RGB(255, 0, 0)); // a copy of the surface would show red
    {
        CFeedbackDC surface(dc, SRCCOPY);
        EXPECT_NE(surface.GetSafeHdc(), nullptr);
        // A handle of its own means that drawing goes to the surface, not straight to the window.
        EXPECT_NE(surface.GetSafeHdc(), dc->GetSafeHdc());
    }
    EXPECT_TRUE(Differences(before, Pixels(*dc)).empty());
}

TEST_F(FeedbackTest, DrawingOnlyOutsideTheClipBoxTransfersNothing)
{
    dc->IntersectClipRect(0, 0, 100, 100);
    dc->SetBkColor(RGB(255, 0, 0));
    const QImage before = Pixels(*dc);
    {
        CFeedbackDC surface(dc, SRCCOPY);
        // Starts at (120, 110), beyond the clip box's edge at 100 in both directions, so no pixel
        // of it can count as drawn.
        surface.Rectangle(120, 110, 180, 140);
    }
    EXPECT_TRUE(Differences(before, Pixels(*dc)).empty());
}

TEST_F(FeedbackTest, FeedbackLandsAsIfDrawnStraightOntoTheScreen)
{
    // Reference: the same shapes drawn with R2_NOTXORPEN on the screen itself.
    Window refWnd(kWidth, kHeight);
    WindowDC ref(refWnd);
    PaintPattern(ref);
    ref.SetROP2(R2_NOTXORPEN);
    ref.Rectangle(30, 20, 120, 90);
    ref.MoveTo(10, 140);
    ref.LineTo(190, 5);

    PrepareLikeTrack(*dc);
    {
        CFeedbackDC surface(dc, TRACK_FEEDBACK_ROP);
        surface.SetROP2(R2_NOTXORPEN);
        // The line below enters this rectangle through its bottom edge near x = 78 and leaves
        // through the right edge near y = 58. Pixels at those crossings are drawn twice, and both
        // ways of drawing must agree there too.
        surface.Rectangle(30, 20, 120, 90);
        surface.MoveTo(10, 140);
        surface.LineTo(190, 5);
    }
    const auto diff = Differences(Pixels(ref), Pixels(*dc));
    // The streamed operands are evaluated only when the check fails, so diff[0] is not touched
    // while diff is empty.
    EXPECT_TRUE(diff.empty()) << diff.size() << " pixels differ, first at " << diff[0].x << ","
                              << diff[0].y;
}

TEST_F(FeedbackTest, ErasingAndRedrawingTheSameFeedbackChangesNoPixel)
{
    PrepareLikeTrack(*dc);
    {
        CFeedbackDC first(dc, TRACK_FEEDBACK_ROP);
        first.SetROP2(R2_NOTXORPEN);
        first.Rectangle(40, 30, 150, 100);
    }
    const QImage shown = Pixels(*dc);
    {
        CFeedbackDC next(dc, TRACK_FEEDBACK_ROP);
        next.SetROP2(R2_NOTXORPEN);
        // On the surface the two passes cancel: white becomes black, then white again. A white
        // surface must then leave the target as it is, with the first feedback still showing.
        next.Rectangle(40, 30, 150, 100); // erase
        next.Rectangle(40, 30, 150, 100); // draw again
    }
    EXPECT_TRUE(Differences(shown, Pixels(*dc)).empty());
}

TEST_F(FeedbackTest, TheSharedBitmapIsSizedByTheClipBoxAndGrowsOnlyWhenNeeded)
{
    // An earlier test may have left a larger bitmap, which would be reused and spoil the first
    // step's exact size.
    s_bmpFeedback.DeleteObject();

    struct Step {
        CRect clip;
        CSize expected;
        bool sameBitmap;
    };
    const Step steps[] = {
        {CRect(10, 10, 60, 50), CSize(50, 40), false},   // first use: exactly the clip box
        {CRect(0, 0, 30, 30), CSize(50, 40), true},      // smaller: reused
        {CRect(5, 5, 55, 45), CSize(50, 40), true},      // equal: reused
        {CRect(0, 0, 80, 20), CSize(80, 20), false},     // wider: replaced, height shrinks
        {CRect(0, 0, 40, 60), CSize(40, 60), false},     // taller: replaced, width shrinks
        {CRect(0, 0, kWidth, kHeight), CSize(kWidth, kHeight), false},
    };
    HGDIOBJ previous = nullptr;
    for (const Step& step : steps) {
        // IntersectClipRect can only shrink the clip. Without the restore, the second step would
        // get (10, 10)-(30, 30), which is 20 x 20, instead of its 30 x 30.
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(step.clip.left, step.clip.top, step.clip.right, step.clip.bottom);
        {
            CFeedbackDC surface(dc, TRACK_FEEDBACK_ROP);
            EXPECT_NE(surface.GetSafeHdc(), nullptr);
            EXPECT_NE(dc->GetSafeHdc(), nullptr) << "memory mode keeps the target's handle";
        }
        dc->RestoreDC(saved);
        ASSERT_NE(s_bmpFeedback.GetSafeHandle(), nullptr);
        EXPECT_EQ(BitmapSize(), step.expected) << step.clip.Width() << "x" << step.clip.Height();
        // Handles are compared only where the bitmap must survive. After a replacement a
        // difference is not required, because a new object may receive the value of a freed
        // handle.
        if (step.sameBitmap) {
            EXPECT_EQ(s_bmpFeedback.GetSafeHandle(), previous);
        }
        previous = s_bmpFeedback.GetSafeHandle();
    }
}

TEST_F(FeedbackTest, EnsureBitmapSize)
{
    // A local bitmap keeps this test independent of the shared one.
    CBitmap bitmap;
    EXPECT_TRUE(CFeedbackDC::EnsureBitmapSize(bitmap, dc, 30, 20));
    BITMAP info{};
    bitmap.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 20);
    const HGDIOBJ first = bitmap.GetSafeHandle();
    // An equal and a smaller request both succeed and keep the object, as the unchanged handle
    // shows.
    EXPECT_TRUE(CFeedbackDC::EnsureBitmapSize(bitmap, dc, 30, 20));
    EXPECT_TRUE(CFeedbackDC::EnsureBitmapSize(bitmap, dc, 1, 1));
    EXPECT_EQ(bitmap.GetSafeHandle(), first);
    // One pixel too wide is enough for a replacement, made to the new request and not to the
    // larger of both: the height falls from 20 to 5.
    EXPECT_TRUE(CFeedbackDC::EnsureBitmapSize(bitmap, dc, 31, 5));
    bitmap.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 31);
    EXPECT_EQ(info.bmHeight, 5);
}

// What is transferred shows when the target's background is not white and
// the operation copies: the surface's fill then lands around the drawing.
struct MappingCase {
    const char* name;
    int mapMode;
    SIZE windowExt;
    SIZE viewportExt;
    int marginDevice; // pixels of background around the drawn box
};

class FeedbackMappingTest : public FeedbackTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(FeedbackMappingTest, OnlyNonTextModesWidenTheTransfer)
{
    const MappingCase c = GetParam();
    // Wipes the pattern, so that a pixel can afterwards be just black (drawn), red (transferred
    // fill) or white (untouched).
    dc->FillSolidRect(0, 0, kWidth, kHeight, kWhite);
    dc->SetMapMode(c.mapMode);
    // MM_TEXT has fixed extents. For MM_ISOTROPIC the window extent has to be set before the
    // viewport extent, because the latter is adjusted to it.
    if (c.mapMode == MM_ANISOTROPIC || c.mapMode == MM_ISOTROPIC) {
        dc->SetWindowExt(c.windowExt.cx, c.windowExt.cy);
        dc->SetViewportExt(c.viewportExt.cx, c.viewportExt.cy);
    }
    // A logical box that lands on device (40, 30)-(80, 60).
    CRect device(40, 30, 80, 60);
    CRect logical = device;
    // In the "halved" case two logical units make one pixel, so the box becomes (80, 60)-(160,
    // 120).
    dc->DPtoLP(&logical);
    const COLORREF red = RGB(255, 0, 0);
    // Set before the surface is made, which fills itself with the target's background colour.
    dc->SetBkColor(red);
    {
        CFeedbackDC surface(dc, SRCCOPY);
        EXPECT_EQ(surface.GetMapMode(), c.mapMode);
        CBrush black(RGB(0, 0, 0));
        surface.FillRect(&logical, &black);
    }
    const QImage shown = Pixels(*dc);
    CRect expectRed = device;
    // With a margin of 2 the transferred area is (38, 28)-(82, 62); with 0 it equals the box and
    // no red may appear.
    expectRed.InflateRect(c.marginDevice, c.marginDevice);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF p = PixelAt(shown, x, y);
            // The box lies inside expectRed, so it has to be tested first. PtInRect leaves out the
            // right and bottom edges, making (79, 59) the last black pixel.
            if (device.PtInRect(CPoint(x, y)))
                ASSERT_EQ(p, RGB(0, 0, 0)) << x << "," << y;
            else if (expectRed.PtInRect(CPoint(x, y)))
                ASSERT_EQ(p, red) << x << "," << y;
            else
                ASSERT_EQ(p, kWhite) << x << "," << y;
        }
    }
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, FeedbackMappingTest,
                         ::testing::Values(MappingCase{"text", MM_TEXT, {1, 1}, {1, 1}, 0},
                                           MappingCase{"anisotropic", MM_ANISOTROPIC, {1, 1}, {1, 1}, 2},
                                           MappingCase{"halved", MM_ANISOTROPIC, {2, 2}, {1, 1}, 2},
                                           MappingCase{"isotropic", MM_ISOTROPIC, {1, 1}, {1, 1}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FeedbackTest, TheSurfaceSharesTheTargetsLogicalCoordinates)
{
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(7, -3);
    dc->SetViewportOrg(11, 13);
    dc->SetWindowExt(3, 3);
    dc->SetViewportExt(2, 2);
    CFeedbackDC surface(dc, TRACK_FEEDBACK_ROP);
    EXPECT_EQ(surface.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(surface.GetWindowOrg(), CPoint(7, -3));
    EXPECT_EQ(surface.GetWindowExt(), CSize(3, 3));
    EXPECT_EQ(surface.GetViewportExt(), CSize(2, 2));
    // For (50, 40), x is (50 - 7) * 2 / 3 + 11, about 39.7, and y is (40 + 3) * 2 / 3 + 13, about
    // 41.7. The fractions make a difference in rounding between the two DCs visible as well.
    for (CPoint p : {CPoint(0, 0), CPoint(50, 40), CPoint(-9, 120)}) {
        CPoint a = p, b = p;
        dc->LPtoDP(&a);
        surface.LPtoDP(&b);
        EXPECT_EQ(a, b) << "clip box at device 0,0: same device points";
    }
}

// A clip box that does not start at device (0, 0), in a scrolled view: the
// whole of it is covered, in the target's logical coordinates.
TEST_F(FeedbackTest, AClipBoxAwayFromTheOriginIsFullyCovered)
{
    Window refWnd(kWidth, kHeight);
    WindowDC ref(refWnd);
    PaintPattern(ref);
    // Taken before any drawing, to tell later which pixels changed.
    const QImage pattern = Pixels(*dc);
    const CRect deviceClip(90, 70, 190, 145);
    s_bmpFeedback.DeleteObject(); // so the bitmap is no larger than the clip box

    CBrush black(RGB(0, 0, 0));
    for (CDC* target : {static_cast<CDC*>(dc), static_cast<CDC*>(&ref)}) {
        // The clip call below takes logical coordinates: its left edge, 300 + 90 = 390, lands on
        // device x = 390 - 300 = 90.
        target->SetViewportOrg(-300, -200); // scrolled by (300, 200)
        target->IntersectClipRect(300 + deviceClip.left, 200 + deviceClip.top, 300 + deviceClip.right,
                                  200 + deviceClip.bottom);
        PrepareLikeTrack(*target);
    }
    // Inverts every pixel it covers: all of the clip box.
    CBrush* oldBrush = ref.SelectObject(&black);
    // Spans the whole window, device (0, 0)-(200, 150), so the clip alone decides where the
    // inversion ends.
    ref.Rectangle(300, 200, 300 + kWidth, 200 + kHeight);
    ref.SelectObject(oldBrush);
    {
        CFeedbackDC surface(dc, TRACK_FEEDBACK_ROP);
        surface.SetROP2(R2_NOTXORPEN);
        CBrush* old = surface.SelectObject(&black);
        surface.Rectangle(300, 200, 300 + kWidth, 200 + kHeight);
        surface.SelectObject(old);
    }
    const QImage actual = Pixels(*dc);
    const auto diff = Differences(Pixels(ref), actual);
    EXPECT_TRUE(diff.empty()) << diff.size() << " pixels differ from direct drawing, first at "
                              << diff[0].x << "," << diff[0].y;
    int uncovered = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Inverting turns a channel value c into 255 - c, which never equals c. An unchanged
            // pixel inside the clip was therefore not covered.
            const bool changed = actual.pixel(x, y) != pattern.pixel(x, y);
            if (deviceClip.PtInRect(CPoint(x, y)))
                uncovered += !changed;
            else
                outside += changed;
        }
    }
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(outside, 0);
    // 100 x 75, the clip box's own size and not the window's.
    EXPECT_EQ(BitmapSize(), deviceClip.Size());
}

TEST_F(FeedbackTest, ANullTargetGivesASurfaceWithoutAHandle)
{
    const QImage before = Pixels(*dc);
    {
        // Leaving this scope also runs the destructor with no target to transfer to.
        CFeedbackDC surface(nullptr, TRACK_FEEDBACK_ROP);
        EXPECT_EQ(surface.GetSafeHdc(), nullptr);
        EXPECT_EQ(surface.m_hAttribDC, nullptr);
        EXPECT_EQ(surface.m_pTargetDC, nullptr);
        EXPECT_EQ(surface.m_pOldBitmap, nullptr);
    }
    EXPECT_TRUE(Differences(before, Pixels(*dc)).empty());
}

// Printing targets: a memory DC stands in for the printer.
TEST_F(FeedbackTest, APrintingTargetWithOneHandleIsTakenOverAndGivenBack)
{
    CDC printer;
    ASSERT_TRUE(printer.CreateCompatibleDC(dc));
    CBitmap page;
    ASSERT_TRUE(page.CreateCompatibleBitmap(dc, 60, 40));
    // CreateCompatibleDC gave the printer one handle for both output and attributes, the case
    // tested here. The page makes what is drawn readable.
    CBitmap* oldPage = printer.SelectObject(&page);
    printer.FillSolidRect(0, 0, 60, 40, kWhite);
    printer.m_bPrinting = TRUE;
    // Kept aside because the printer's own handle is null while the surface lives.
    const HDC handle = printer.GetSafeHdc();
    {
        CFeedbackDC surface(&printer, TRACK_FEEDBACK_ROP);
        EXPECT_EQ(surface.GetSafeHdc(), handle);
        EXPECT_EQ(printer.GetSafeHdc(), nullptr) << "the target has no handle meanwhile";
        EXPECT_EQ(surface.m_pOldBitmap, nullptr);
        surface.SetROP2(R2_COPYPEN);
        surface.MoveTo(0, 10);
        surface.LineTo(60, 10); // straight onto the page
    }
    EXPECT_EQ(printer.m_hDC, handle);
    EXPECT_EQ(printer.m_hAttribDC, handle);
    // Black in the middle of the line shows that the drawing reached the page without a transfer.
    EXPECT_EQ(PixelAt(Pixels(printer), 30, 10), RGB(0, 0, 0));
    // Page is declared after the printer and so destroyed before it; it must not be selected any
    // more by then.
    printer.SelectObject(oldPage);
}

TEST_F(FeedbackTest, APrintingTargetWithTwoHandlesIsBorrowed)
{
    CDC output;
    ASSERT_TRUE(output.CreateCompatibleDC(dc));
    CBitmap page;
    ASSERT_TRUE(page.CreateCompatibleBitmap(dc, 60, 40));
    CBitmap* oldPage = output.SelectObject(&page);
    output.FillSolidRect(0, 0, 60, 40, kWhite);
    CDC attrib;
    ASSERT_TRUE(attrib.CreateCompatibleDC(dc));

    CDC preview;
    preview.m_bPrinting = TRUE;
    // Output and attribute handles come from two different DCs, so the surface must use both
    // without taking either away from the preview.
    preview.SetOutputDC(output.GetSafeHdc());
    preview.SetAttribDC(attrib.GetSafeHdc());
    {
        CFeedbackDC surface(&preview, TRACK_FEEDBACK_ROP);
        EXPECT_EQ(surface.m_hDC, output.GetSafeHdc());
        EXPECT_EQ(surface.m_hAttribDC, attrib.GetSafeHdc());
        EXPECT_EQ(preview.m_hDC, output.GetSafeHdc());
        EXPECT_EQ(preview.m_hAttribDC, attrib.GetSafeHdc());
        surface.MoveTo(0, 20);
        surface.LineTo(60, 20);
    }
    EXPECT_EQ(preview.m_hDC, output.GetSafeHdc());
    EXPECT_EQ(preview.m_hAttribDC, attrib.GetSafeHdc());
    // Both handles live on: they still draw and answer.
    EXPECT_EQ(PixelAt(Pixels(output), 30, 20), RGB(0, 0, 0));
    EXPECT_GT(::GetDeviceCaps(attrib.GetSafeHdc(), BITSPIXEL), 0);
    // The handles belong to output and attrib. Letting go of them here keeps the preview's
    // destructor from deleting them a first time.
    preview.ReleaseOutputDC();
    preview.ReleaseAttribDC();
    output.SelectObject(oldPage);
}

} // namespace
