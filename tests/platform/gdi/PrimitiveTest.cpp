// Rectangles, lines (cosmetic and wide), fills and the background colour.
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Draws GDI shapes on small canvases and compares the resulting pixels with sets or colours worked
// out by hand. The line tests turn the inked pixels into coordinate sets, so a missing pixel and a
// stray one both fail; thin lines are checked against an independent reference and wide ones
// against a geometric condition. Pens and brushes are selected into the canvas DC, and where a
// test deletes one it created, it first selects another object in its place if it is still
// selected. The last test draws through a surface DC instead, and follows image replacement,
// change reports and clipping.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// Drops order and duplicates, so two drawings compare equal when they cover the same pixels,
// whichever way they were traced.
std::set<std::pair<int, int>> PixelSet(const std::vector<QPoint>& pts)
{
    std::set<std::pair<int, int>> s;
    for (QPoint p : pts)
        s.insert({p.x(), p.y()});
    return s;
}

TEST(Rectangle, RightAndBottomEdgesAreExcluded)
{
    TestCanvas c(40, 40);
    HBRUSH brush = CreateSolidBrush(RGB(192, 192, 192));
    HGDIOBJ old = SelectObject(c.dc, brush);
    EXPECT_TRUE(Rectangle(c.dc, 10, 10, 20, 20));
    const QImage img = c.Image();
    // Corners 10 and 19 are the outermost inked rows and columns; 9 and 20 are checked to stay
    // white on all four sides.
    for (int i = 10; i <= 19; ++i) {
        EXPECT_EQ(TestCanvas::PixelOf(img, i, 10), kBlack) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, i, 19), kBlack) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, 10, i), kBlack) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, 19, i), kBlack) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, i, 20), kWhite) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, 20, i), kWhite) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, i, 9), kWhite) << i;
        EXPECT_EQ(TestCanvas::PixelOf(img, 9, i), kWhite) << i;
    }
    for (int y = 11; y <= 18; ++y)
        for (int x = 11; x <= 18; ++x)
            ASSERT_EQ(TestCanvas::PixelOf(img, x, y), RGB(192, 192, 192));
    // Ten by ten pixels: 36 of outline and 64 of fill. The total catches ink outside the places
    // probed above.
    EXPECT_EQ(InkPixels(img, kWhite).size(), 100u);
    SelectObject(c.dc, old);
    DeleteObject(brush);
}

TEST(Rectangle, NullPenAndNullBrushDrawNothingOfThatPart)
{
    {
        TestCanvas c(30, 30);
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        SelectObject(c.dc, brush);
        SelectObject(c.dc, GetStockObject(NULL_PEN));
        Rectangle(c.dc, 10, 10, 20, 20);
        const QImage img = c.Image();
        // Without an outline the fill ends one short of right and bottom.
        EXPECT_EQ(TestCanvas::PixelOf(img, 10, 10), RGB(0, 0, 255));
        EXPECT_EQ(TestCanvas::PixelOf(img, 18, 18), RGB(0, 0, 255));
        EXPECT_EQ(TestCanvas::PixelOf(img, 19, 15), kWhite);
        // The fill covers 10 to 18 both ways, 9 x 9 = 81 pixels.
        EXPECT_EQ(InkPixels(img, kWhite).size(), 81u);
        // Puts a stock brush in the DC first, so that the created one is no longer selected when
        // it is deleted.
        SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
    {
        // A background that is not white lets the white outline show, and an untouched interior
        // keep its own colour.
        TestCanvas c(30, 30, RGB(9, 9, 9));
        SelectObject(c.dc, GetStockObject(NULL_BRUSH));
        SelectObject(c.dc, GetStockObject(WHITE_PEN));
        Rectangle(c.dc, 10, 10, 20, 20);
        EXPECT_EQ(c.Pixel(15, 15), RGB(9, 9, 9));
        EXPECT_EQ(c.Pixel(10, 15), kWhite);
    }
}

// Reference line: for each step along the major axis, the nearest minor
// coordinate, halves rounded towards the end point.
std::set<std::pair<int, int>> ReferenceLine(int x0, int y0, int x1, int y1)
{
    // Steps n times from the start, so the end point is left out and a line of zero length gives
    // an empty set without dividing by zero. For (3,30) to (13,10), y is the major axis with n =
    // 20; at i = 1, t = 1 * 10 / 20 = 0.5, which rounds to 1 and gives (4,29).
    std::set<std::pair<int, int>> s;
    const int dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < n; ++i) {
        // Exact diagonals count as x-major. The minor offset is rounded as a positive distance and
        // signed afterwards, which is what sends halves towards the end point in both directions.
        if (std::abs(dx) >= std::abs(dy)) {
            const double t = double(i) * std::abs(dy) / std::abs(dx);
            s.insert({x0 + (dx > 0 ? i : -i), y0 + (dy >= 0 ? 1 : -1) * int(std::floor(t + 0.5))});
        } else {
            const double t = double(i) * std::abs(dx) / std::abs(dy);
            s.insert({x0 + (dx >= 0 ? 1 : -1) * int(std::floor(t + 0.5)), y0 + (dy > 0 ? i : -i)});
        }
    }
    return s;
}

struct LineCase {
    int x0, y0, x1, y1;
};

class CosmeticLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CosmeticLineTest, PixelsAreBresenhamsWithoutTheLastOne)
{
    const LineCase l = GetParam();
    TestCanvas c(64, 64);
    MoveToEx(c.dc, l.x0, l.y0, nullptr);
    EXPECT_TRUE(LineTo(c.dc, l.x1, l.y1));
    const auto drawn = PixelSet(InkPixels(c.Image(), kWhite));
    EXPECT_EQ(drawn, ReferenceLine(l.x0, l.y0, l.x1, l.y1));
    EXPECT_FALSE(drawn.count({l.x1, l.y1}));
    POINT pos{};
    // Moving away returns the previous position: LineTo must leave it on the end point although
    // that pixel is not drawn, so that a following segment begins there.
    MoveToEx(c.dc, 0, 0, &pos);
    EXPECT_EQ(pos.x, l.x1);
    EXPECT_EQ(pos.y, l.y1);
}

// Covers both major axes and both directions along them, an exact diagonal, and a line from
// (30,30) to itself, which must ink nothing.
INSTANTIATE_TEST_SUITE_P(Octants, CosmeticLineTest,
                         ::testing::Values(LineCase{0, 0, 10, 0}, LineCase{5, 5, 5, 20}, LineCase{0, 0, 10, 4},
                                           LineCase{10, 4, 0, 0}, LineCase{3, 30, 13, 10}, LineCase{30, 30, 20, 60},
                                           LineCase{40, 40, 10, 35}, LineCase{50, 2, 47, 60}, LineCase{1, 1, 21, 21},
                                           LineCase{30, 30, 30, 30}, LineCase{2, 50, 60, 47}));

TEST(CosmeticLine, ClippedLinesKeepTheirPixels)
{
    // A line running far outside the bitmap puts the same pixels inside it as
    // its part that lies inside.
    TestCanvas c(32, 32);
    MoveToEx(c.dc, -1000, -500, nullptr);
    LineTo(c.dc, 1000, 500);
    const auto drawn = PixelSet(InkPixels(c.Image(), kWhite));
    std::set<std::pair<int, int>> expected;
    // Filters the whole line instead of starting a new one at the border, since rounding depends
    // on the distance from the true start. Here t = i / 2, so x = 1 is step 1001, t is 500.5 and
    // the pixel is (1,1).
    for (auto p : ReferenceLine(-1000, -500, 1000, 500))
        if (p.first >= 0 && p.first < 32 && p.second >= 0 && p.second < 32)
            expected.insert(p);
    EXPECT_EQ(drawn, expected);
    EXPECT_FALSE(drawn.empty());
}

// The width is in logical units and scales with the mapping. The caller owns the pen and has to
// select it out of the DC before deleting it.
HPEN SquarePen(int width, COLORREF colour = RGB(0, 0, 0))
{
    LOGBRUSH lb{BS_SOLID, colour, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, DWORD(width), &lb, 0, nullptr);
}

TEST(WideLine, SquareCapsReachHalfTheWidthPastBothEnds)
{
    TestCanvas c(200, 200);
    HPEN pen = SquarePen(3);
    HGDIOBJ old = SelectObject(c.dc, pen);
    // Clears earlier bounds and starts accumulating, so the rectangle read back below belongs to
    // this line alone.
    SetBoundsRect(c.dc, nullptr, DCB_ENABLE | DCB_RESET);
    MoveToEx(c.dc, 100, 100, nullptr);
    LineTo(c.dc, 111, 111);
    // Pixel centres within 1.5 of the segment across it and within 1.5 past
    // either end along it: |y - x| <= 2 and 198 <= x + y <= 224.
    std::set<std::pair<int, int>> expected;
    // Across a diagonal the distance is |y - x| / √2, so 1.5 allows up to 2.12, that is 2. Along
    // it, x + y runs from 200 to 222, widened by the same 2.12 to 198 and 224.
    for (int y = 90; y < 125; ++y)
        for (int x = 90; x < 125; ++x)
            if (std::abs(y - x) <= 2 && x + y >= 198 && x + y <= 224)
                expected.insert({x, y});
    EXPECT_EQ(PixelSet(InkPixels(c.Image(), kWhite)), expected);
    RECT b{};
    EXPECT_EQ(GetBoundsRect(c.dc, &b, 0), UINT(DCB_SET));
    // The extreme pixels are 98, as in (98,100), and 113, as in (113,111); right and bottom are
    // exclusive, hence 114.
    EXPECT_EQ(b.left, 98);
    EXPECT_EQ(b.top, 98);
    EXPECT_EQ(b.right, 114);
    EXPECT_EQ(b.bottom, 114);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(WideLine, DrawnTwiceUnderNotXorRestoresEveryPixel)
{
    TestCanvas c(200, 200);
    // A varied background makes a wrongly restored pixel show up, which a uniform one could hide.
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 200; x += 5) {
            HBRUSH b = CreateSolidBrush(RGB(BYTE(x), BYTE(y), BYTE(x ^ y)));
            RECT r{x, y, x + 5, y + 7};
            FillRect(c.dc, &r, b);
            DeleteObject(b);
        }
    const QImage before = c.Image();
    HPEN pen = SquarePen(3);
    HGDIOBJ old = SelectObject(c.dc, pen);
    SetROP2(c.dc, R2_NOTXORPEN);
    // The fourth case has no length, yet its square caps must still ink something.
    const LineCase cases[] = {{100, 100, 111, 111}, {100, 100, 116, 100}, {50, 50, 58, 36}, {20, 150, 20, 150}, {150, 20, 137, 31}};
    for (const LineCase& l : cases) {
        MoveToEx(c.dc, l.x0, l.y0, nullptr);
        LineTo(c.dc, l.x1, l.y1);
        const QImage once = c.Image();
        // A black pen under NOT(pen XOR screen) inverts what it covers.
        int changed = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (once.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    // The mask leaves out the alpha byte, which is not part of the inversion. A
                    // pixel touched twice within one stroke would flip back and escape this check,
                    // but a second stroke restores the rest only if it covers the same pixels.
                    ASSERT_EQ(once.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF);
                }
        EXPECT_GT(changed, 0);
        MoveToEx(c.dc, l.x0, l.y0, nullptr);
        LineTo(c.dc, l.x1, l.y1);
        ASSERT_EQ(c.Image(), before) << l.x0 << "," << l.y0 << " " << l.x1 << "," << l.y1;
    }
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(WideLine, WidthFollowsTheMapping)
{
    // In a mapping of two device pixels per unit a 3-unit pen is 6 pixels wide.
    TestCanvas c(100, 100);
    // The extents below take effect only in a mapping mode that lets them be set, so the mode
    // comes first.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    HPEN pen = SquarePen(3);
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, 10, 20, nullptr);
    LineTo(c.dc, 30, 20);
    const QImage img = c.Image();
    int column = 0;
    // Device column 40 is the middle of a line running from 20 to 60, well away from the caps, so
    // the count is the pure width: 3 * 2 = 6.
    for (int y = 0; y < 100; ++y)
        column += TestCanvas::PixelOf(img, 40, y) == kBlack;
    EXPECT_EQ(column, 6);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Fill, FillSolidRectLeavesItsColourAsBackground)
{
    TestCanvas c(20, 20);
    // SetBkColor returns the colour it replaces, so these two calls also show that a new DC starts
    // with white.
    EXPECT_EQ(SetBkColor(c.dc, RGB(1, 2, 3)), kWhite);
    EXPECT_EQ(SetBkColor(c.dc, RGB(10, 20, 30)), RGB(1, 2, 3));
    RECT r{2, 2, 6, 6};
    SetROP2(c.dc, R2_XORPEN); // fills are plain copies
    // With no text and a zero count, ETO_OPAQUE only fills the rectangle with the background
    // colour.
    EXPECT_TRUE(ExtTextOutW(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    EXPECT_EQ(c.Pixel(2, 2), RGB(10, 20, 30));
    EXPECT_EQ(c.Pixel(5, 5), RGB(10, 20, 30));
    EXPECT_EQ(c.Pixel(6, 6), kWhite);
    EXPECT_EQ(GetBkColor(c.dc), RGB(10, 20, 30));
}

TEST(Fill, FillRectUsesTheBrushNotTheBinaryMode)
{
    TestCanvas c(10, 10, RGB(50, 50, 50));
    HBRUSH b = CreateSolidBrush(RGB(0, 200, 0));
    // R2_NOT would turn 50 into 205 if the fill obeyed it, so the brush colour appears only when
    // the mode is ignored.
    SetROP2(c.dc, R2_NOT);
    RECT r{1, 1, 3, 3};
    EXPECT_NE(FillRect(c.dc, &r, b), 0);
    EXPECT_EQ(c.Pixel(1, 1), RGB(0, 200, 0));
    EXPECT_EQ(c.Pixel(3, 3), RGB(50, 50, 50));
    DeleteObject(b);
    EXPECT_EQ(FillRect(c.dc, &r, b), 0); // a deleted brush is refused
}

TEST(Surface, DrawsIntoTheCurrentImageAndReportsChanges)
{
    auto surface = std::make_shared<GdiSurface>();
    surface->image = QImage(50, 40, QImage::Format_RGB32);
    surface->image.fill(0xFFFFFFFF);
    std::vector<QRect> changes;
    // The callback holds a reference to the local vector, which therefore has to outlive the
    // drawing done through the DC.
    surface->changed = [&](const QRect& r) { changes.push_back(r); };
    HDC dc = GdiCreateSurfaceDC(surface);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), DWORD(OBJ_DC));
    Rectangle(dc, 5, 5, 15, 15);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], QRect(5, 5, 10, 10));
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 5, 5), kBlack);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 50);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 40);

    // The window replaces the image on resize: the DC follows.
    surface->image = QImage(80, 60, QImage::Format_RGB32);
    surface->image.fill(0xFFFFFFFF);
    // This rectangle lies outside the former 50 x 40 image, so its ink shows that the DC looks up
    // the current image when it draws.
    Rectangle(dc, 60, 40, 70, 50);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 60, 40), kBlack);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 80);

    // A device clip confines drawing and the clip box.
    GdiSetDeviceClip(dc, QRegion(0, 0, 10, 10));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, 10);
    // Forgets the earlier reports so that the count below covers just the clipped call.
    changes.clear();
    Rectangle(dc, 5, 5, 30, 30);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 5, 9), kBlack);
    EXPECT_EQ(TestCanvas::PixelOf(surface->image, 29, 29), kWhite);
    ASSERT_EQ(changes.size(), 1u); // one report per call, clipped
    // The rectangle covers 5 to 29 and the clip ends at 9, leaving 5 x 5 pixels to report.
    EXPECT_EQ(changes[0], QRect(5, 5, 5, 5));
    DeleteDC(dc);
    EXPECT_FALSE(surface->image.isNull());
}

} // namespace
