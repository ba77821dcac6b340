// Mapping modes, origins, extents, point and size conversion, clip box.
#include "GdiTestSupport.h"

#include "CDC.h"

#include <gtest/gtest.h>

namespace {

// Sets up mapping state on a fresh canvas DC and checks the numbers that come out of point, size
// and clip conversions against values worked out by hand. ToDevice and ToLogical wrap the in-place
// converters for a single point, so most checks run both ways through the same mapping. Setup
// order matters, since each conversion uses the mode, origins and extents in force at that moment.
// The last tests confirm that clipping and drawing follow the same mapping.
POINT ToDevice(HDC dc, int x, int y)
{
    POINT p{x, y};
    LPtoDP(dc, &p, 1);
    return p;
}

POINT ToLogical(HDC dc, int x, int y)
{
    POINT p{x, y};
    DPtoLP(dc, &p, 1);
    return p;
}

TEST(Mapping, NewDCIsTextModeWithZeroOriginsAndUnitExtents)
{
    TestCanvas c(10, 10);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    // Starts away from zero so that the zeros below must have been written by the call.
    POINT o{-1, -1};
    SIZE e{};
    GetWindowOrgEx(c.dc, &o);
    EXPECT_EQ(o.x, 0);
    EXPECT_EQ(o.y, 0);
    GetViewportOrgEx(c.dc, &o);
    EXPECT_EQ(o.x, 0);
    GetWindowExtEx(c.dc, &e);
    EXPECT_EQ(e.cx, 1);
    EXPECT_EQ(e.cy, 1);
    GetViewportExtEx(c.dc, &e);
    EXPECT_EQ(e.cx, 1);
    EXPECT_EQ(e.cy, 1);
}

TEST(Mapping, TextModePointsMoveWithBothOrigins)
{
    TestCanvas c(10, 10);
    POINT old{};
    EXPECT_TRUE(SetWindowOrgEx(c.dc, 10, 20, &old));
    EXPECT_TRUE(SetViewportOrgEx(c.dc, 100, 200, nullptr));
    // Device = logical - window origin + viewport origin, so x = 15 gives 15 - 10 + 100 = 105 and
    // 0 gives 90.
    struct { int lx, ly, dx, dy; } cases[] = {{10, 20, 100, 200}, {15, 25, 105, 205}, {0, 0, 90, 180}, {-10, 40, 80, 220}};
    for (auto t : cases) {
        const POINT d = ToDevice(c.dc, t.lx, t.ly);
        EXPECT_EQ(d.x, t.dx);
        EXPECT_EQ(d.y, t.dy);
        const POINT l = ToLogical(c.dc, t.dx, t.dy);
        EXPECT_EQ(l.x, t.lx);
        EXPECT_EQ(l.y, t.ly);
    }
    // The offset is added to the current origin, 100 - 100 = 0, and old receives the value from
    // before the move.
    EXPECT_TRUE(OffsetViewportOrgEx(c.dc, -100, -200, &old));
    EXPECT_EQ(old.x, 100);
    EXPECT_EQ(ToDevice(c.dc, 10, 20).x, 0);
    // Extents are fixed in text mode.
    EXPECT_TRUE(SetWindowExtEx(c.dc, 50, 50, nullptr));
    SIZE e{};
    GetWindowExtEx(c.dc, &e);
    // The setter reports success in text mode, yet the extent stays 1.
    EXPECT_EQ(e.cx, 1);
}

TEST(Mapping, AnisotropicScalesEachAxisAndRoundsHalvesAway)
{
    TestCanvas c(10, 10);
    EXPECT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_TEXT);
    EXPECT_TRUE(SetWindowExtEx(c.dc, 1000, 1000, nullptr));
    EXPECT_TRUE(SetViewportExtEx(c.dc, 300, -200, nullptr));
    // The scales are 0.3 and -0.2: 5 gives 1.5, rounded to 2, and -5 gives -1.5, rounded to -2,
    // while 1 gives 0.3 and drops to 0.
    struct { int lx, ly, dx, dy; } cases[] = {
        {500, 500, 150, -100}, {1, 1, 0, 0}, {5, 5, 2, -1}, {-5, -5, -2, 1}, {10, 10, 3, -2}, {1000, -1000, 300, 200}};
    for (auto t : cases) {
        const POINT d = ToDevice(c.dc, t.lx, t.ly);
        EXPECT_EQ(d.x, t.dx) << t.lx;
        EXPECT_EQ(d.y, t.dy) << t.ly;
    }
    const POINT l = ToLogical(c.dc, 3, -2);
    EXPECT_EQ(l.x, 10);
    EXPECT_EQ(l.y, 10);
    // A window extent is a divisor, so zero is refused.
    EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 5, nullptr));
}

TEST(Mapping, IsotropicKeepsTheAspect)
{
    TestCanvas c(10, 10);
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 200, -50, nullptr);
    SIZE v{};
    GetViewportExtEx(c.dc, &v);
    // The ratios are 200/100 = 2 and 50/100 = 0.5. The smaller one governs both axes, so x shrinks
    // from 200 to 50 while y keeps its size and sign.
    EXPECT_EQ(v.cx, 50);
    EXPECT_EQ(v.cy, -50);
    const POINT d = ToDevice(c.dc, 100, 100);
    EXPECT_EQ(d.x, 50);
    EXPECT_EQ(d.y, -50);
}

struct FixedMode {
    int mode;
    int unitsPerInch;
};

class FixedModeTest : public ::testing::TestWithParam<FixedMode> {};

TEST_P(FixedModeTest, YPointsUpAndExtentsFollowTheResolution)
{
    TestCanvas c(10, 10);
    SetMapMode(c.dc, GetParam().mode);
    const int upi = GetParam().unitsPerInch;
    const POINT d = ToDevice(c.dc, upi, upi);
    // One inch of logical units must cover 96 pixels, and since y points up, a positive logical y
    // lands at a negative device y.
    EXPECT_EQ(d.x, 96);
    EXPECT_EQ(d.y, -96);
    const POINT l = ToLogical(c.dc, 96, 96);
    EXPECT_EQ(l.x, upi);
    EXPECT_EQ(l.y, -upi);
    // Extents are read-only here.
    SIZE before{}, after{};
    GetWindowExtEx(c.dc, &before);
    SetWindowExtEx(c.dc, 7, 7, nullptr);
    SetViewportExtEx(c.dc, 7, 7, nullptr);
    GetWindowExtEx(c.dc, &after);
    EXPECT_EQ(before.cx, after.cx);
    // Converting again proves that the attempted extents had no effect on the mapping, not just on
    // the reported values.
    EXPECT_EQ(ToDevice(c.dc, upi, upi).x, 96);
}

INSTANTIATE_TEST_SUITE_P(Modes, FixedModeTest,
                         ::testing::Values(FixedMode{MM_LOMETRIC, 254}, FixedMode{MM_HIMETRIC, 2540},
                                           FixedMode{MM_LOENGLISH, 100}, FixedMode{MM_HIENGLISH, 1000},
                                           FixedMode{MM_TWIPS, 1440}));

TEST(Mapping, InvalidModeIsRefused)
{
    TestCanvas c(4, 4);
    // Valid modes run from 1 to 8, so these are the nearest values outside; 0 as a result means
    // failure.
    EXPECT_EQ(SetMapMode(c.dc, 0), 0);
    EXPECT_EQ(SetMapMode(c.dc, 9), 0);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
}

TEST(Mapping, ClassLibrarySizeConversionRoundsAsMulDiv)
{
    TestCanvas c(10, 10);
    CDC dc;
    dc.Attach(c.dc);
    CSize s(0, 16);
    dc.DPtoLP(&s);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 16);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(3, 7);
    dc.SetViewportExt(-2, 5);
    // Sizes use the magnitude of the extents: with 3 over -2, 5 gives 7.5, rounded to 8, and stays
    // positive. On y, 16 * 7 / 5 = 22.4 gives 22. The sign of the input is kept, so -5 gives -8.
    struct { int cx, cy, lx, ly; } cases[] = {{5, 5, 8, 7}, {3, 16, 5, 22}, {1, 1, 2, 1}, {-5, -5, -8, -7}, {0, 0, 0, 0}};
    for (auto t : cases) {
        CSize v(t.cx, t.cy);
        dc.DPtoLP(&v);
        EXPECT_EQ(v.cx, t.lx) << t.cx;
        EXPECT_EQ(v.cy, t.ly) << t.cy;
        EXPECT_EQ(v.cx, MulDiv(t.cx, 3, 2));
        EXPECT_EQ(v.cy, MulDiv(t.cy, 7, 5));
    }
    CSize back(8, 7);
    dc.LPtoDP(&back);
    EXPECT_EQ(back.cx, MulDiv(8, 2, 3));
    EXPECT_EQ(back.cy, MulDiv(7, 5, 7));
    // Hands the DC back, since the canvas created it and deletes it in its destructor.
    dc.Detach();
}

TEST(Mapping, ClipBoxIsTheSurfaceInLogicalUnitsNormalised)
{
    TestCanvas c(100, 50);
    RECT r{};
    EXPECT_EQ(GetClipBox(c.dc, &r), SIMPLEREGION);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 50);
    SetWindowOrgEx(c.dc, 10, 10, nullptr);
    GetClipBox(c.dc, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(IntersectClipRect(c.dc, 20, 20, 200, 40), SIMPLEREGION);
    GetClipBox(c.dc, &r);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 20);
    // The requested right edge of 200 is cut to the surface, which ends at 110 in logical units.
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 40);
    // Drawing outside the clip changes nothing.
    Rectangle(c.dc, 10, 10, 19, 19);
    // Logical 10 to 19 is device 0 to 9, while the clip begins at device 10.
    EXPECT_EQ(c.Pixel(0, 0), RGB(255, 255, 255));

    TestCanvas m(96, 48);
    SetMapMode(m.dc, MM_LOMETRIC);
    GetClipBox(m.dc, &r);
    EXPECT_EQ(r.left, 0);
    // 48 pixels are 127 tenths of a millimetre. With y pointing up the surface's lower edge is
    // -127, and normalising puts that smaller value in top.
    EXPECT_EQ(r.top, -127);
    EXPECT_EQ(r.right, 254);
    EXPECT_EQ(r.bottom, 0);
}

TEST(Mapping, DrawingLandsWhereTheMappingSays)
{
    // Scrolled view: logical (300, 200) at the device's top-left.
    TestCanvas c(50, 50);
    SetViewportOrgEx(c.dc, -300, -200, nullptr);
    Rectangle(c.dc, 300, 200, 310, 210);
    EXPECT_EQ(c.Pixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.Pixel(9, 9), RGB(0, 0, 0));
    // Right and bottom edges are exclusive, so the outline ends at pixel 9.
    EXPECT_EQ(c.Pixel(10, 10), RGB(255, 255, 255));
}

} // namespace
