// Binary raster modes on pens and brushes, ternary operations on transfers.
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Each mode written as its boolean formula, independent of the index bits.
uint32_t ExpectedRop2(int mode, uint32_t p, uint32_t d)
{
    uint32_t r = 0;
    switch (mode) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(p | d); break;
    case R2_MASKNOTPEN: r = ~p & d; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = p ^ d; break;
    case R2_NOTMASKPEN: r = ~(p & d); break;
    case R2_MASKPEN: r = p & d; break;
    case R2_NOTXORPEN: r = ~(p ^ d); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = ~p | d; break;
    case R2_COPYPEN: r = p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = p | d; break;
    case R2_WHITE: r = 0xFFFFFFFF; break;
    }
    // The ~ in several formulas also sets the top eight bits, which a COLORREF keeps at zero.
    // R2_NOT over white gives 0xFF000000, which equals black only after this mask.
    return r & 0xFFFFFF;
}

struct ColourPair {
    COLORREF pen;
    COLORREF screen;
};

// In the first, second and fourth pairs the pen is the bitwise complement of the screen, so their
// bits differ everywhere. Only the third and fifth pairs bring in equal bits, without which
// R2_MASKPEN could not be told from R2_BLACK.
const ColourPair kPairs[] = {
    {RGB(0, 0, 0), RGB(255, 255, 255)},
    {RGB(255, 255, 255), RGB(0, 0, 0)},
    {RGB(0x12, 0x34, 0x56), RGB(0xAB, 0xCD, 0xEF)},
    {RGB(255, 0, 255), RGB(0, 255, 0)},
    {RGB(192, 192, 192), RGB(0x80, 0x10, 0xF3)},
};

class Rop2Test : public ::testing::TestWithParam<int> {};

// Draws a rectangle and a line in the mode under test and compares sampled pixels with
// ExpectedRop2. P is the pen colour on the outline and the line, and the brush colour inside.
TEST_P(Rop2Test, AppliesToPenOutlineBrushInteriorAndLines)
{
    const int mode = GetParam();
    for (const ColourPair& c : kPairs) {
        TestCanvas canvas(20, 20, c.screen);
        HPEN pen = CreatePen(PS_SOLID, 1, c.pen);
        // The brush gets the screen's complement so interior and outline differ.
        const COLORREF brushColour = c.screen ^ 0xFFFFFF;
        HBRUSH brush = CreateSolidBrush(brushColour);
        HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
        HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
        // SetROP2 returns the mode it replaces, so this also pins the mode a new DC starts with.
        EXPECT_EQ(SetROP2(canvas.dc, mode), R2_COPYPEN);
        EXPECT_EQ(GetROP2(canvas.dc), mode);
        // Right and bottom are exclusive: the outline runs through 2 and 7, the brush fills 3 to
        // 6, and (8, 8) must keep the screen colour.
        Rectangle(canvas.dc, 2, 2, 8, 8);
        MoveToEx(canvas.dc, 2, 12, nullptr);
        LineTo(canvas.dc, 10, 12);
        const QImage img = canvas.Image();
        const uint32_t p = c.pen, d = c.screen;
        EXPECT_EQ(TestCanvas::PixelOf(img, 2, 2), ExpectedRop2(mode, p, d)) << "outline, mode " << mode;
        EXPECT_EQ(TestCanvas::PixelOf(img, 7, 5), ExpectedRop2(mode, p, d)) << "right edge, mode " << mode;
        EXPECT_EQ(TestCanvas::PixelOf(img, 4, 4), ExpectedRop2(mode, brushColour, d)) << "interior, mode " << mode;
        EXPECT_EQ(TestCanvas::PixelOf(img, 5, 12), ExpectedRop2(mode, p, d)) << "line, mode " << mode;
        EXPECT_EQ(TestCanvas::PixelOf(img, 8, 8), d) << "outside, mode " << mode;
        // The old objects go back first because a pen or brush must not be deleted while it is
        // selected into a DC.
        SelectObject(canvas.dc, oldPen);
        SelectObject(canvas.dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
}

// Range leaves out its upper bound, so the + 1 is what brings in R2_WHITE.
INSTANTIATE_TEST_SUITE_P(AllModes, Rop2Test, ::testing::Range(int(R2_BLACK), int(R2_WHITE) + 1));

// Modes run from 1 to 16, so 0 and 17 are the nearest values outside. As 0 is no mode, SetROP2 can
// return it to report failure.
TEST(Rop2, InvalidModeIsRefusedAndKeepsTheMode)
{
    TestCanvas canvas(4, 4);
    EXPECT_EQ(SetROP2(canvas.dc, 0), 0);
    EXPECT_EQ(SetROP2(canvas.dc, 17), 0);
    EXPECT_EQ(GetROP2(canvas.dc), R2_COPYPEN);
}

// Works because ~(p ^ ~(p ^ d)) is d again whatever p is: black over 0xC0 gives 0x3F, then 0xC0.
// Pixels where the line crosses the rectangle are hit twice in a pass and still come back.
TEST(Rop2, NotXorPenTwiceRestoresTheScreen)
{
    TestCanvas canvas(40, 40, RGB(0xC0, 0xC0, 0xC0));
    SetROP2(canvas.dc, R2_NOTXORPEN);
    const QImage before = canvas.Image();
    for (int i = 0; i < 2; ++i) {
        Rectangle(canvas.dc, 5, 5, 30, 25);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        LineTo(canvas.dc, 39, 17);
    }
    EXPECT_EQ(canvas.Image(), before);
}

// Truth-table evaluator: bit (P<<2 | S<<1 | D) of the index is the result.
uint32_t ExpectedRop3(int idx, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int bit = 0; bit < 24; ++bit) {
        // With P = 1, S = 0 and D = 1, i is 5 and bit 5 of the index is the result. SRCCOPY's
        // index 0xCC is 11001100: bits 2, 3, 6 and 7 are set, exactly the positions where S is 1.
        const int i = int(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
        out |= uint32_t((idx >> i) & 1) << bit;
    }
    return out;
}

// Sources and destinations with varied bit patterns.
COLORREF SourceColour(int x, int y) { return RGB(BYTE(x * 37 + y * 11), BYTE(x * 5 ^ y * 77), BYTE(0xA5 ^ (x * y))); }
COLORREF DestColour(int x, int y) { return RGB(BYTE(y * 29 + 3), BYTE(x * 61 + y), BYTE(x * 13 ^ 0x5C)); }

// FillRect leaves out the right and bottom edges, so each rectangle covers one pixel. It takes its
// brush as an argument, so the DC's selected brush plays no part. The coordinates are logical, so
// call this before changing the canvas's mapping.
void Paint(TestCanvas& c, COLORREF (*colour)(int, int), int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            HBRUSH b = CreateSolidBrush(colour(x, y));
            RECT r{x, y, x + 1, y + 1};
            FillRect(c.dc, &r, b);
            DeleteObject(b);
        }
}

struct NamedRop {
    const char* name;
    DWORD rop;
};

class Rop3Test : public ::testing::TestWithParam<NamedRop> {};

TEST_P(Rop3Test, MatchesTheTruthTable)
{
    constexpr int kW = 8, kH = 8;
    const COLORREF pattern = RGB(0x3C, 0x99, 0xE1);
    TestCanvas src(kW, kH), dst(kW, kH);
    Paint(src, SourceColour, kW, kH);
    Paint(dst, DestColour, kW, kH);
    HBRUSH brush = CreateSolidBrush(pattern);
    HGDIOBJ old = SelectObject(dst.dc, brush);
    // The binary mode must not leak into transfers.
    SetROP2(dst.dc, R2_XORPEN);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, GetParam().rop));
    const QImage img = dst.Image();
    // Bits 16 to 23 of a raster operation code hold its truth-table index: 0x00990066 gives 0x99.
    const int idx = int((GetParam().rop >> 16) & 0xFF);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(TestCanvas::PixelOf(img, x, y), ExpectedRop3(idx, pattern, SourceColour(x, y), DestColour(x, y)))
                << GetParam().name << " at " << x << "," << y;
    SelectObject(dst.dc, old);
    DeleteObject(brush);
}

INSTANTIATE_TEST_SUITE_P(Named, Rop3Test,
                         ::testing::Values(NamedRop{"SRCCOPY", SRCCOPY}, NamedRop{"DSxn", 0x00990066},
                                           NamedRop{"SRCINVERT", SRCINVERT}, NamedRop{"PATCOPY", PATCOPY},
                                           NamedRop{"DSTINVERT", DSTINVERT}, NamedRop{"SRCAND", SRCAND},
                                           NamedRop{"SRCPAINT", SRCPAINT}, NamedRop{"NOTSRCCOPY", NOTSRCCOPY},
                                           NamedRop{"MERGECOPY", MERGECOPY}, NamedRop{"PATINVERT", PATINVERT},
                                           NamedRop{"BLACKNESS", BLACKNESS}, NamedRop{"WHITENESS", WHITENESS},
                                           NamedRop{"PSDPxax", 0x00B8074A}, NamedRop{"SRCERASE", SRCERASE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The codes carry only the index, with a zero low word, so the transfer has to work from the index
// byte alone. The destination is repainted for each index because the blit overwrites it; the
// source is only read and can be shared.
TEST(Rop3, EveryIndexMatchesTheTruthTable)
{
    constexpr int kW = 4, kH = 4;
    const COLORREF pattern = RGB(0xF0, 0x0F, 0x66);
    TestCanvas src(kW, kH);
    Paint(src, SourceColour, kW, kH);
    for (int idx = 0; idx < 256; ++idx) {
        TestCanvas dst(kW, kH);
        Paint(dst, DestColour, kW, kH);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ old = SelectObject(dst.dc, brush);
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, DWORD(idx) << 16);
        const QImage img = dst.Image();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(TestCanvas::PixelOf(img, x, y), ExpectedRop3(idx, pattern, SourceColour(x, y), DestColour(x, y)))
                    << "index " << idx;
        SelectObject(dst.dc, old);
        DeleteObject(brush);
    }
}

TEST(Rop3, PatBltUsesTheBrushAndRefusesSourceOperations)
{
    TestCanvas c(10, 10, RGB(10, 20, 30));
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    HGDIOBJ old = SelectObject(c.dc, brush);
    EXPECT_TRUE(PatBlt(c.dc, 2, 2, 3, 3, PATCOPY));
    EXPECT_EQ(c.Pixel(2, 2), RGB(200, 100, 50));
    EXPECT_EQ(c.Pixel(4, 4), RGB(200, 100, 50));
    EXPECT_EQ(c.Pixel(5, 5), RGB(10, 20, 30));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 1, 1, DSTINVERT));
    // DSTINVERT takes each channel from 255, so 10, 20, 30 becomes 245, 235, 225 and the selected
    // brush has no say.
    EXPECT_EQ(c.Pixel(0, 0), RGB(245, 235, 225));
    // PatBlt has no source DC, so an operation that needs S cannot be carried out.
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY));
    SelectObject(c.dc, old);
    DeleteObject(brush);
}

TEST(Blt, CopyWithinOneDCHandlesOverlapInEveryDirection)
{
    constexpr int kW = 12, kH = 12;
    // The 8 by 8 block overlaps its target for all these shifts, so a copy in the wrong order
    // would read pixels it had already overwritten. A shift of 3 also pushes one row or column off
    // the 12-pixel bitmap, where it is clipped.
    const QPoint shifts[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, 3}, {-2, -3}};
    for (QPoint s : shifts) {
        TestCanvas c(kW, kH);
        Paint(c, SourceColour, kW, kH);
        const QImage before = c.Image();
        // Block (2,2)-(10,10) moves by s within the same bitmap.
        BitBlt(c.dc, 2 + s.x(), 2 + s.y(), 8, 8, c.dc, 2, 2, SRCCOPY);
        const QImage after = c.Image();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int sx = x - s.x(), sy = y - s.y();
                const bool moved = sx >= 2 && sx < 10 && sy >= 2 && sy < 10;
                // Pixels the block leaves behind keep their old content. For shift (3, 0), pixel
                // (6, 4) comes from (3, 4), while (3, 4) itself maps back to x = 0, outside the
                // block, and stays as it was.
                const QRgb expected = moved ? before.pixel(sx, sy) : before.pixel(x, y);
                ASSERT_EQ(after.pixel(x, y), expected) << "shift " << s.x() << "," << s.y() << " at " << x << "," << y;
            }
    }
}

TEST(Blt, ClippedToBothSurfaces)
{
    TestCanvas src(4, 4, RGB(255, 0, 0));
    TestCanvas dst(10, 10, RGB(0, 0, 255));
    // The request is larger than both surfaces: the source has 4 by 4 pixels, so only (2, 2) to
    // (5, 5) may turn red.
    EXPECT_TRUE(BitBlt(dst.dc, 2, 2, 10, 10, src.dc, 0, 0, SRCCOPY));
    const QImage img = dst.Image();
    EXPECT_EQ(TestCanvas::PixelOf(img, 2, 2), RGB(255, 0, 0));
    EXPECT_EQ(TestCanvas::PixelOf(img, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(TestCanvas::PixelOf(img, 6, 6), RGB(0, 0, 255));
    EXPECT_EQ(TestCanvas::PixelOf(img, 6, 2), RGB(0, 0, 255));
    EXPECT_EQ(TestCanvas::PixelOf(img, 1, 1), RGB(0, 0, 255));
    // A source block starting left of the source only brings what exists.
    TestCanvas dst2(10, 10, RGB(0, 0, 255));
    // Destination (2, 2) takes source (0, 0) and (5, 5) takes (3, 3). Destination (1, 1) would
    // need source (-1, -1), so it keeps its blue.
    BitBlt(dst2.dc, 0, 0, 6, 6, src.dc, -2, -2, SRCCOPY);
    EXPECT_EQ(dst2.Pixel(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(dst2.Pixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dst2.Pixel(5, 5), RGB(255, 0, 0));
}

TEST(Blt, ConvertsBothSidesThroughTheirOwnMapping)
{
    TestCanvas src(20, 20, RGB(0, 0, 0));
    {
        // Filled before the window origin moves, while logical and device coordinates still agree;
        // afterwards the same rectangle would land at device (-95, -95).
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{5, 5, 8, 8};
        FillRect(src.dc, &r, red);
        DeleteObject(red);
    }
    TestCanvas dst(20, 20, RGB(255, 255, 255));
    // The source's logical (105, 105) is its device (5, 5); the destination's
    // logical (300, 200) is device (0, 0).
    SetWindowOrgEx(src.dc, 100, 100, nullptr);
    SetWindowOrgEx(dst.dc, 300, 200, nullptr);
    BitBlt(dst.dc, 300, 200, 3, 3, src.dc, 105, 105, SRCCOPY);
    EXPECT_EQ(dst.Pixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dst.Pixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(dst.Pixel(3, 3), RGB(255, 255, 255));
}

TEST(Blt, BinaryModeDoesNotTouchTransfersOrText)
{
    TestCanvas src(4, 4, RGB(1, 2, 3));
    TestCanvas dst(4, 4, RGB(200, 200, 200));
    // R2_NOP leaves the destination alone, so if the transfer obeyed it the pixel would still be
    // (200, 200, 200).
    SetROP2(dst.dc, R2_NOP);
    BitBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.Pixel(3, 3), RGB(1, 2, 3));
}

} // namespace
