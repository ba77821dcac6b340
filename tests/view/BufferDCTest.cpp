// The off-screen paint buffer: one opaque copy onto the target at its end,
// the same logical coordinates as the target (scrolled ones too), the clip
// box as the default area, and printing targets drawn on directly.
#include "CBufferDC.h"
#include "CPen.h"
#include "CanvasTestSupport.h"

using namespace canvastest;

namespace {

// Draws through a CBufferDC and then reads the target's pixels back to see what arrived. The
// fixture paints a 400 by 300 window red, so red afterwards means untouched, and the window tests
// compare whole rectangles through AllOf. Each test builds its buffer in an inner block, because
// the copy happens when the buffer is destroyed and the final pixel checks must come after that.
// The printing test needs no window and paints on a QImage instead.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class BufferDCTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wnd.CreateEx(0, nullptr, u"buffer", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        queuepump::Drain();
        CRect client;
        m_wnd.GetClientRect(&client);
        // The rectangles in the tests are written for a client area of exactly this size, which a
        // popup without a border gives.
        ASSERT_EQ(client.Size(), CSize(400, 300));
        CClientDC dc(&m_wnd);
        dc.FillSolidRect(0, 0, 400, 300, kRed);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped at a failed assertion, so there may be no window
        // to destroy.
        if (m_wnd.GetSafeHwnd())
            m_wnd.DestroyWindow();
        queuepump::Drain();
    }

    // Every pixel of `rect` in the window has `color`.
    ::testing::AssertionResult AllOf(const CRect& rect, COLORREF color) const
    {
        // One copy of the surface serves the whole scan, which stops at the first mismatch. Right
        // and bottom are exclusive, so an empty rectangle passes. A failure prints the COLORREF in
        // hex with red in the low byte: kRed is ff, kBlue is ff0000.
        const QImage image = WindowImage(const_cast<CWnd*>(&m_wnd));
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (PixelOf(image, x, y) != color)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                         << PixelOf(image, x, y);
        return ::testing::AssertionSuccess();
    }

    CWnd m_wnd;
};

TEST_F(BufferDCTest, NothingReachesTheTargetBeforeTheBufferEnds)
{
    CClientDC target(&m_wnd);
    target.SetBkColor(kYellow);
    {
        CBufferDC buffer(&target, CRect(10, 10, 110, 60));
        EXPECT_TRUE(buffer.m_bOffscreen);
        EXPECT_NE(buffer.m_bmpBuffer.GetSafeHandle(), nullptr);
        EXPECT_NE(buffer.m_pOldBitmap, nullptr);
        EXPECT_NE(buffer.m_hDC, target.m_hDC);
        EXPECT_EQ(buffer.m_pTargetDC, &target);
        buffer.FillSolidRect(20, 20, 10, 10, kBlue);
        EXPECT_TRUE(AllOf(CRect(0, 0, 400, 300), kRed)); // still the old picture
    }
    EXPECT_TRUE(AllOf(CRect(20, 20, 30, 30), kBlue));
}

TEST_F(BufferDCTest, CopyIsOpaqueAndStartsFromTheTargetsBackgroundColour)
{
    CClientDC target(&m_wnd);
    target.SetBkColor(kYellow);
    const CRect area(50, 40, 250, 140);
    {
        CBufferDC buffer(&target, area);
        // The buffer draws with R2_NOTXORPEN over its own pixels only: what the
        // window showed before cannot shine through.
        buffer.SetROP2(R2_NOTXORPEN);
        // A white pen under NOTXOR leaves whatever is below it unchanged: white XOR yellow is
        // blue, and its inverse is yellow again. Had the buffer started with the window's red,
        // this line would come out red.
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = buffer.SelectObject(&pen);
        buffer.MoveTo(60, 50);
        buffer.LineTo(100, 50);
        buffer.SelectObject(old);
    }
    EXPECT_TRUE(AllOf(CRect(50, 40, 250, 50), kYellow));
    EXPECT_TRUE(AllOf(CRect(60, 50, 100, 51), kYellow)); // white NOTXOR yellow is yellow
    EXPECT_TRUE(AllOf(CRect(50, 51, 250, 140), kYellow));
    // Outside the area nothing changed.
    EXPECT_TRUE(AllOf(CRect(0, 0, 400, 40), kRed));
    EXPECT_TRUE(AllOf(CRect(0, 140, 400, 300), kRed));
    EXPECT_TRUE(AllOf(CRect(0, 40, 50, 140), kRed));
    EXPECT_TRUE(AllOf(CRect(250, 40, 400, 140), kRed));
}

TEST_F(BufferDCTest, WithoutARectangleTheAreaIsTheTargetsClipBox)
{
    CClientDC target(&m_wnd);
    // Narrows the clip of a fresh client DC to this rectangle, the only hint the buffer gets of
    // its area.
    target.IntersectClipRect(20, 30, 120, 90);
    {
        CBufferDC buffer(&target);
        EXPECT_EQ(buffer.m_rcArea, CRect(20, 30, 120, 90));
    }
    EXPECT_TRUE(AllOf(CRect(20, 30, 120, 90), kWhite)); // a DC's default background
    EXPECT_TRUE(AllOf(CRect(0, 0, 400, 30), kRed));
    EXPECT_TRUE(AllOf(CRect(120, 30, 400, 90), kRed));
    EXPECT_TRUE(AllOf(CRect(0, 90, 400, 300), kRed));
}

TEST_F(BufferDCTest, ScrolledTargetShowsLogicalPointsWhereTheTargetWould)
{
    // As a scroll view prepares its DC when logical (300, 200) is at the top-left.
    CClientDC target(&m_wnd);
    target.SetMapMode(MM_TEXT);
    // Logical is device minus viewport origin: (0, 0) becomes (300, 200) and (400, 300) becomes
    // (700, 500).
    target.SetViewportOrg(-300, -200);
    CRect area;
    m_wnd.GetClientRect(&area);
    target.DPtoLP(&area);
    ASSERT_EQ(area, CRect(300, 200, 700, 500));
    {
        CBufferDC buffer(&target, area);
        // The buffer carries the scroll offset in its window origin, so logical (300, 200) falls
        // on its pixel (0, 0).
        EXPECT_EQ(buffer.GetWindowOrg(), CPoint(300, 200));
        EXPECT_EQ(buffer.GetViewportOrg(), CPoint(0, 0));
        EXPECT_EQ(buffer.GetMapMode(), MM_TEXT);
        CPen red(PS_SOLID, 1, kRed);
        CPen* old = buffer.SelectObject(&red);
        buffer.MoveTo(300, 200);
        // LineTo leaves out its end point: x 300 to 339 land on device columns 0 to 39.
        buffer.LineTo(340, 200);
        buffer.MoveTo(699, 499);
        // Runs upwards from y 499 to 481, which is device rows 299 to 281 in the last column, 399.
        buffer.LineTo(699, 480);
        buffer.SelectObject(old);
    }
    EXPECT_TRUE(AllOf(CRect(0, 0, 40, 1), kRed));
    EXPECT_TRUE(AllOf(CRect(40, 0, 400, 1), kWhite));
    EXPECT_TRUE(AllOf(CRect(0, 1, 399, 300), kWhite));
    EXPECT_TRUE(AllOf(CRect(399, 281, 400, 300), kRed));
}

TEST_F(BufferDCTest, DrawingOutsideTheAreaIsLost)
{
    CClientDC target(&m_wnd);
    {
        CBufferDC buffer(&target, CRect(100, 100, 200, 200));
        // Asks for the whole window, but only 100 to 199 in both directions lies in the buffer's
        // area.
        buffer.FillSolidRect(0, 0, 400, 300, kBlue);
    }
    EXPECT_TRUE(AllOf(CRect(100, 100, 200, 200), kBlue));
    EXPECT_TRUE(AllOf(CRect(0, 0, 400, 100), kRed));
    EXPECT_TRUE(AllOf(CRect(0, 200, 400, 300), kRed));
}

TEST(BufferDCPrinting, PrintingTargetIsDrawnOnDirectlyAndKeepsItsHandles)
{
    // Declared before the DC that paints on it, so it is destroyed after that DC.
    QImage page(200, 100, QImage::Format_RGB32);
    page.fill(QColor(0, 255, 0));
    CDC target;
    ASSERT_TRUE(target.Attach(GdiCreatePaintDeviceDC(&page)));
    // Set before the buffer is constructed, so that the buffer meets a printing target.
    target.m_bPrinting = TRUE;
    target.SetBkColor(kBlue);
    const HDC output = target.m_hDC;
    {
        CBufferDC buffer(&target, CRect(10, 10, 50, 40));
        EXPECT_FALSE(buffer.m_bOffscreen);
        EXPECT_TRUE(buffer.IsPrinting());
        // Both objects now hold one HDC, so the buffer has to let go of it without deleting it;
        // the yellow fill after the block depends on that.
        EXPECT_EQ(buffer.m_hDC, output);
        EXPECT_EQ(buffer.m_hAttribDC, target.m_hAttribDC);
        EXPECT_EQ(buffer.m_bmpBuffer.GetSafeHandle(), nullptr);
        EXPECT_EQ(buffer.m_pOldBitmap, nullptr);
        buffer.FillSolidRect(60, 60, 10, 10, kRed); // outside the area, yet on the page
    }
    // The target's handles stay usable.
    EXPECT_EQ(target.m_hDC, output);
    target.FillSolidRect(150, 10, 10, 10, kYellow);
    target.DeleteDC(); // ends the painting
    // The area is filled with the target's background colour even without a bitmap. Its last pixel
    // is (49, 39), and (50, 40) is already outside.
    EXPECT_EQ(PixelOf(page, 10, 10), kBlue);
    EXPECT_EQ(PixelOf(page, 49, 39), kBlue);
    EXPECT_EQ(PixelOf(page, 50, 40), kGreen);
    EXPECT_EQ(PixelOf(page, 5, 5), kGreen);
    EXPECT_EQ(PixelOf(page, 65, 65), kRed);
    EXPECT_EQ(PixelOf(page, 155, 15), kYellow);
}

} // namespace
