// Bounds accumulation: what each primitive adds, reset, enable, logical units.
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Switches on a DC's bounds accumulation, draws, and compares the box that GetBoundsRect reports
// with an expected one. Simple primitives are table rows, each with a lambda that draws on a
// target DC and may copy from a second one. Text has its own test because its box depends on font
// metrics and is checked with tolerances. The remaining tests cover the flag protocol and the
// conversion between device and logical units. Boxes exclude their right and bottom edges, as a
// RECT normally does.
struct BoundsCase {
    const char* name;
    std::function<void(HDC, HDC)> draw; // target, a spare source DC
    RECT expected;
};

class BoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTest, PrimitiveAddsTheBoxItTouches)
{
    const BoundsCase& bc = GetParam();
    TestCanvas c(200, 200);
    TestCanvas src(50, 50);
    // Enabling must come before the drawing, and the reset makes the box start empty, so it holds
    // just what the lambda adds.
    SetBoundsRect(c.dc, nullptr, DCB_ENABLE | DCB_RESET);
    bc.draw(c.dc, src.dc);
    RECT r{};
    // DCB_RESET clears the box after it is read, so this call returns the old state and the next
    // one finds it empty.
    ASSERT_EQ(GetBoundsRect(c.dc, &r, DCB_RESET), UINT(DCB_SET));
    EXPECT_EQ(r.left, bc.expected.left);
    EXPECT_EQ(r.top, bc.expected.top);
    EXPECT_EQ(r.right, bc.expected.right);
    EXPECT_EQ(r.bottom, bc.expected.bottom);
    // Reading with DCB_RESET emptied it.
    EXPECT_EQ(GetBoundsRect(c.dc, &r, 0), UINT(DCB_RESET));
    EXPECT_EQ(r.right, 0);
}

// The caller owns the returned pen and must select it out of the DC before deleting it.
HPEN SquarePen(int width)
{
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_SQUARE, DWORD(width), &lb, 0, nullptr);
}

// LineTo leaves out its end point. The line from (5,5) to (15,5) covers x 5 to 14, giving right 15
// and bottom 6, and the upward line from y 60 to 30 stops at y 31. Shapes are cut to the 200 x 200
// surface. A copy is also cut to its source: from (10,10) a 50 x 50 source has 40 pixels left, so
// the box ends at 100 + 40 = 140.
INSTANTIATE_TEST_SUITE_P(
    Primitives, BoundsTest,
    ::testing::Values(
        BoundsCase{"Rectangle", [](HDC d, HDC) { Rectangle(d, 10, 10, 20, 20); }, {10, 10, 20, 20}},
        BoundsCase{"RectangleClippedToTheSurface", [](HDC d, HDC) { Rectangle(d, -10, -10, 5, 5); }, {0, 0, 5, 5}},
        BoundsCase{"HugeRectangle", [](HDC d, HDC) { Rectangle(d, -2, -2, 10000001, 10000001); }, {0, 0, 200, 200}},
        BoundsCase{"CosmeticLine", [](HDC d, HDC) { MoveToEx(d, 5, 5, nullptr); LineTo(d, 15, 5); }, {5, 5, 15, 6}},
        BoundsCase{"SteepLineUpward", [](HDC d, HDC) { MoveToEx(d, 40, 60, nullptr); LineTo(d, 43, 30); }, {40, 31, 44, 61}},
        BoundsCase{"WideLineWithCaps",
                   [](HDC d, HDC) {
                       // Half the width is 1.5, and on a diagonal a square cap's corner reaches
                       // 1.5 * sqrt(2), about 2.1, along an axis. That takes 100 to about 97.9 and
                       // 111 to about 113.1, hence the box from 98 to 114.
                       HPEN p = SquarePen(3);
                       HGDIOBJ o = SelectObject(d, p);
                       MoveToEx(d, 100, 100, nullptr);
                       LineTo(d, 111, 111);
                       SelectObject(d, o);
                       DeleteObject(p);
                   },
                   {98, 98, 114, 114}},
        BoundsCase{"FillSolidRect",
                   [](HDC d, HDC) {
                       SetBkColor(d, RGB(1, 2, 3));
                       RECT r{3, 4, 13, 14};
                       // With no characters to draw, ETO_OPAQUE just fills the rectangle with the
                       // background colour.
                       ExtTextOutW(d, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
                   },
                   {3, 4, 13, 14}},
        BoundsCase{"FillRect",
                   [](HDC d, HDC) {
                       RECT r{190, 190, 250, 250};
                       FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                   },
                   {190, 190, 200, 200}},
        BoundsCase{"BitBlt", [](HDC d, HDC s) { BitBlt(d, 2, 2, 5, 5, s, 0, 0, SRCCOPY); }, {2, 2, 7, 7}},
        BoundsCase{"BitBltBeyondTheSource", [](HDC d, HDC s) { BitBlt(d, 100, 100, 80, 80, s, 10, 10, SRCCOPY); }, {100, 100, 140, 140}},
        BoundsCase{"PatBlt", [](HDC d, HDC) { PatBlt(d, 20, 30, 7, 3, PATCOPY); }, {20, 30, 27, 33}},
        BoundsCase{"TwoShapesUnite",
                   [](HDC d, HDC) {
                       // The union takes the outermost edges: left 10 and bottom 20 from the first
                       // shape, top 5 and right 60 from the second.
                       Rectangle(d, 10, 10, 20, 20);
                       Rectangle(d, 50, 5, 60, 12);
                   },
                   {10, 5, 60, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bounds, TextAddsItsTurnedCell)
{
    for (int degrees : {0, 45, 90}) {
        TestCanvas c(200, 200);
        // Font angles are given in tenths of a degree, so 45 degrees is passed as 450.
        LOGFONTW lf = EditorFont(degrees * 10);
        HFONT f = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(c.dc, f);
        SetBkMode(c.dc, TRANSPARENT);
        SIZE s{};
        GetTextExtentPoint32W(c.dc, u"AB", 2, &s);
        SetBoundsRect(c.dc, nullptr, DCB_ENABLE | DCB_RESET);
        TextOutW(c.dc, 100, 100, u"AB", 2);
        RECT r{};
        ASSERT_EQ(GetBoundsRect(c.dc, &r, 0), UINT(DCB_SET));
        // The box holds every drawn pixel and stays near the turned cell.
        for (QPoint p : InkPixels(c.Image(), RGB(255, 255, 255))) {
            EXPECT_GE(p.x(), r.left);
            EXPECT_LT(p.x(), r.right);
            EXPECT_GE(p.y(), r.top);
            EXPECT_LT(p.y(), r.bottom);
        }
        const double a = degrees * M_PI / 180;
        // These are the cell's four corners relative to the text origin, turned counterclockwise;
        // the sine is negated in y because device y grows downward. At 90 degrees xs is 0, 0, cy,
        // cy and ys is 0, -cx, -cx, 0, so the text climbs from the origin.
        const double xs[] = {0, s.cx * std::cos(a), s.cx * std::cos(a) + s.cy * std::sin(a), s.cy * std::sin(a)};
        const double ys[] = {0, -s.cx * std::sin(a), -s.cx * std::sin(a) + s.cy * std::cos(a), s.cy * std::cos(a)};
        const double minX = 100 + *std::min_element(xs, xs + 4), maxX = 100 + *std::max_element(xs, xs + 4);
        const double minY = 100 + *std::min_element(ys, ys + 4), maxY = 100 + *std::max_element(ys, ys + 4);
        // The box may fall short of the computed cell by half a pixel for rounding, and may exceed
        // it by at most 3 pixels.
        EXPECT_LE(r.left, minX + 0.5);
        EXPECT_GE(r.right, maxX - 0.5);
        EXPECT_LE(r.top, minY + 0.5);
        EXPECT_GE(r.bottom, maxY - 0.5);
        EXPECT_GE(r.left, minX - 3);
        EXPECT_LE(r.right, maxX + 3);
        EXPECT_GE(r.top, minY - 3);
        EXPECT_LE(r.bottom, maxY + 3);
        SelectObject(c.dc, old);
        DeleteObject(f);
    }
}

TEST(Bounds, FlagsEnableDisableAccumulateAndReset)
{
    TestCanvas c(100, 100);
    // SetBoundsRect returns the state before the call, here the disabled, empty state of a new
    // canvas.
    EXPECT_EQ(SetBoundsRect(c.dc, nullptr, DCB_ENABLE), UINT(DCB_DISABLE | DCB_RESET));
    Rectangle(c.dc, 1, 1, 3, 3);
    // Disabling stops further accumulation but keeps the box collected so far.
    EXPECT_EQ(SetBoundsRect(c.dc, nullptr, DCB_DISABLE), UINT(DCB_ENABLE | DCB_SET));
    Rectangle(c.dc, 50, 50, 60, 60); // not counted
    RECT r{};
    EXPECT_EQ(GetBoundsRect(c.dc, &r, 0), UINT(DCB_SET));
    EXPECT_EQ(r.right, 3);
    const RECT extra{20, 30, 40, 50};
    // An explicit rectangle is merged even while accumulation is disabled: {1, 1, 3, 3} and {20,
    // 30, 40, 50} give {1, 1, 40, 50}.
    SetBoundsRect(c.dc, &extra, DCB_ACCUMULATE);
    GetBoundsRect(c.dc, &r, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 50);
    SetBoundsRect(c.dc, nullptr, DCB_RESET);
    EXPECT_EQ(GetBoundsRect(c.dc, &r, 0), UINT(DCB_RESET));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
}

TEST(Bounds, AreReadInLogicalUnits)
{
    TestCanvas c(100, 100);
    SetWindowOrgEx(c.dc, 300, 200, nullptr);
    SetBoundsRect(c.dc, nullptr, DCB_ENABLE | DCB_RESET);
    // With the window origin at (300, 200), logical (310, 210) is device (10, 10), inside the 100
    // x 100 canvas.
    Rectangle(c.dc, 310, 210, 320, 220);
    RECT r{};
    GetBoundsRect(c.dc, &r, 0);
    EXPECT_EQ(r.left, 310);
    EXPECT_EQ(r.top, 210);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 220);
    // Stored in device units: a later change of origin shows in the reading.
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    GetBoundsRect(c.dc, &r, 0);
    EXPECT_EQ(r.left, 10);
    // A y-up mode reads back normalised.
    SetMapMode(c.dc, MM_LOMETRIC);
    GetBoundsRect(c.dc, &r, 0);
    // With y pointing up, the device's lower edge has the smaller logical y, so the corners must
    // be sorted after conversion for top to stay below bottom.
    EXPECT_LT(r.top, r.bottom);
    EXPECT_LT(r.left, r.right);
}

} // namespace
