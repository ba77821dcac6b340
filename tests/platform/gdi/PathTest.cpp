// Paths: brackets, point counts, types, glyph outlines with their control
// points, and lines and rectangles.
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Records text, lines and rectangles between BeginPath and EndPath and inspects the points and
// type bytes that come back. TextPath selects the editor font, records one string and reads it
// through ReadPath, which asks for the count before fetching the data. The path has to be closed
// before it is read, and it stays on the DC afterwards, so a test can query it again. The later
// tests compare those points with text extents, a scrolled mapping and actual ink.
struct Path {
    std::vector<POINT> points;
    std::vector<BYTE> types;
};

Path ReadPath(HDC dc)
{
    Path p;
    const int n = GetPath(dc, nullptr, nullptr, 0);
    // -1 (no path, or one still open) and 0 (an empty path) both come back as an empty Path; tests
    // that care about the difference call GetPath themselves.
    if (n <= 0)
        return p;
    p.points.resize(size_t(n));
    p.types.resize(size_t(n));
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(GetPath(dc, p.points.data(), p.types.data(), n), n);
    return p;
}

Path TextPath(HDC dc, int tenths, int x, int y, const char16_t* text, int count)
{
    LOGFONTW lf = EditorFont(tenths);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    // Starting a bracket discards the DC's earlier path, so repeated calls on one DC do not add
    // up.
    BeginPath(dc);
    TextOutW(dc, x, y, text, count);
    EndPath(dc);
    Path p = ReadPath(dc);
    SelectObject(dc, old);
    DeleteObject(f);
    return p;
}

TEST(Path, GlyphOutlineOfACharacter)
{
    TestCanvas c(200, 200);
    const Path p = TextPath(c.dc, 0, 100, 100, u"A", 1);
    ASSERT_GT(p.points.size(), 0u);
    EXPECT_EQ(p.types[0], PT_MOVETO);
    int closes = 0;
    // The step is made in the body: one entry for a move or a line, three for a curve.
    for (size_t i = 0; i < p.types.size();) {
        // The close flag may be combined with a line or curve type, so it is masked off before
        // comparing and counted separately.
        const BYTE t = p.types[i] & ~PT_CLOSEFIGURE;
        ASSERT_TRUE(t == PT_MOVETO || t == PT_LINETO || t == PT_BEZIERTO) << int(p.types[i]);
        if (p.types[i] & PT_CLOSEFIGURE)
            ++closes;
        if (t == PT_BEZIERTO) {
            // Control points come in triples: two controls and an end point.
            ASSERT_LE(i + 3, p.types.size());
            for (size_t k = 0; k < 3; ++k)
                ASSERT_EQ(p.types[i + k] & ~PT_CLOSEFIGURE, PT_BEZIERTO);
            i += 3;
        } else {
            ++i;
        }
    }
    EXPECT_GT(closes, 0);
    EXPECT_TRUE(p.types.back() & PT_CLOSEFIGURE);
}

TEST(Path, CurvedGlyphsCarryBezierControlPoints)
{
    TestCanvas c(200, 200);
    const Path p = TextPath(c.dc, 0, 10, 10, u"O", 1);
    int beziers = 0;
    for (BYTE t : p.types)
        beziers += (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
    EXPECT_GT(beziers, 0);
    // Each curve contributes three entries, so a remainder would mean a broken triple.
    EXPECT_EQ(beziers % 3, 0);
}

TEST(Path, EmptyBracketHasNoPointsAndErrorsAreReported)
{
    TestCanvas c(10, 10);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1); // no path yet
    EXPECT_TRUE(BeginPath(c.dc));
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1); // still open
    EXPECT_TRUE(EndPath(c.dc));
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), 0);
    // The bracket was closed two calls earlier, so there is none left to end.
    EXPECT_FALSE(EndPath(c.dc));

    const Path a = TextPath(c.dc, 0, 0, 0, u"A", 1);
    POINT pts[2];
    BYTE types[2];
    ASSERT_GT(a.points.size(), 2u);
    // TextPath left its path on the DC. A buffer of 2 is less than the path's size, and the call
    // fails instead of returning a part.
    EXPECT_EQ(GetPath(c.dc, pts, types, 2), -1); // too small
    // Empty text in a bracket adds nothing.
    BeginPath(c.dc);
    TextOutW(c.dc, 0, 0, u"A", 0);
    EndPath(c.dc);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), 0);
    BeginPath(c.dc);
    AbortPath(c.dc);
    // An aborted bracket leaves no path, -1, unlike an empty one that was ended, which gives 0.
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);
}

TEST(Path, InsideTheBracketNothingIsDrawnOrCounted)
{
    TestCanvas c(100, 100);
    const QImage before = c.Image();
    // Bounds gathering is off by default; without enabling it the check for DCB_RESET below would
    // pass whatever the bracket did.
    SetBoundsRect(c.dc, nullptr, DCB_ENABLE | DCB_RESET);
    LOGFONTW lf = EditorFont(450);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc, f);
    BeginPath(c.dc);
    TextOutW(c.dc, 30, 60, u"abc", 3);
    Rectangle(c.dc, 5, 5, 50, 50);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 90, 90);
    EndPath(c.dc);
    EXPECT_EQ(c.Image(), before);
    RECT b{};
    EXPECT_EQ(GetBoundsRect(c.dc, &b, 0), UINT(DCB_RESET));
    // Makes sure the calls were recorded, so the unchanged image is not simply the result of calls
    // that did nothing.
    EXPECT_GT(GetPath(c.dc, nullptr, nullptr, 0), 0);
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(Path, LinesAndRectanglesAddTheirFigures)
{
    TestCanvas c(40, 40);
    BeginPath(c.dc);
    MoveToEx(c.dc, 1, 2, nullptr);
    LineTo(c.dc, 3, 4);
    Rectangle(c.dc, 10, 10, 20, 20);
    EndPath(c.dc);
    const Path p = ReadPath(c.dc);
    // The rectangle's right and bottom edges are exclusive, so 20 becomes 19. It takes four
    // points, and the close flag on the last one stands for the side back to the start.
    const POINT expectedPts[] = {{1, 2}, {3, 4}, {10, 10}, {19, 10}, {19, 19}, {10, 19}};
    const BYTE expectedTypes[] = {PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
    ASSERT_EQ(p.points.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p.points[i].x, expectedPts[i].x) << i;
        EXPECT_EQ(p.points[i].y, expectedPts[i].y) << i;
        EXPECT_EQ(p.types[i], expectedTypes[i]) << i;
    }
}

class PathCellTest : public ::testing::TestWithParam<int> {};

TEST_P(PathCellTest, EveryPointLiesInTheTurnedCell)
{
    const int degrees = GetParam();
    TestCanvas c(300, 300);
    const char16_t text[] = u"Ag\u4F60";
    const Path p = TextPath(c.dc, degrees * 10, 150, 150, text, 3);
    ASSERT_GT(p.points.size(), 10u);
    LOGFONTW lf = EditorFont(degrees * 10);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc, f);
    SIZE s{};
    GetTextExtentPoint32W(c.dc, text, 3, &s);
    SelectObject(c.dc, old);
    DeleteObject(f);
    // The tolerance of one unit allows for path points being rounded to whole coordinates.
    const double a = degrees * M_PI / 180, tol = 1.0;
    for (const POINT& pt : p.points) {
        const double dx = pt.x - 150, dy = pt.y - 150;
        // Turns the point back by the text's angle, giving u along the line and v down the cell.
        // At 90 degrees text runs upwards: a point 10 above the origin has dx = 0 and dy = -10, so
        // u = 10 and v = 0.
        const double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
        ASSERT_GE(u, -tol) << pt.x << "," << pt.y;
        ASSERT_LE(u, s.cx + tol) << pt.x << "," << pt.y;
        ASSERT_GE(v, -tol) << pt.x << "," << pt.y;
        ASSERT_LE(v, s.cy + tol) << pt.x << "," << pt.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, PathCellTest, ::testing::Values(0, 45, 90, -45, 30));

TEST(Path, PointsAreLogicalAndFollowTheMapping)
{
    TestCanvas plain(300, 300), scrolled(300, 300);
    // Moves the device position by (-50, -70) while the text keeps its logical origin; points
    // stored in device units would differ by those amounts.
    SetWindowOrgEx(scrolled.dc, 50, 70, nullptr);
    const Path a = TextPath(plain.dc, 450, 100, 100, u"xy", 2);
    const Path b = TextPath(scrolled.dc, 450, 100, 100, u"xy", 2);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x);
        EXPECT_EQ(a.points[i].y, b.points[i].y);
    }
    EXPECT_EQ(a.types, b.types);
}

TEST(Path, OutlineAgreesWithTheDrawnInk)
{
    TestCanvas c(200, 200);
    const Path p = TextPath(c.dc, 300, 80, 120, u"Mw", 2);
    ASSERT_FALSE(p.points.empty());
    LONG minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const POINT& pt : p.points) {
        minX = std::min(minX, pt.x);
        maxX = std::max(maxX, pt.x);
        minY = std::min(minY, pt.y);
        maxY = std::max(maxY, pt.y);
    }
    LOGFONTW lf = EditorFont(300);
    HFONT f = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    // Recording left the canvas blank, so the ink found next comes from this call alone, made with
    // the same font, origin and text as the path.
    TextOutW(c.dc, 80, 120, u"Mw", 2);
    SelectObject(c.dc, old);
    DeleteObject(f);
    const auto ink = InkPixels(c.Image(), RGB(255, 255, 255));
    ASSERT_FALSE(ink.empty());
    for (QPoint q : ink) {
        // A pixel is named by its top-left corner and reaches one unit further right and down,
        // hence the wider slack on the low side.
        ASSERT_GE(q.x(), minX - 2);
        ASSERT_LE(q.x(), maxX + 1);
        ASSERT_GE(q.y(), minY - 2);
        ASSERT_LE(q.y(), maxY + 1);
    }
}

} // namespace
