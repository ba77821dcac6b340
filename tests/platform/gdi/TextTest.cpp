// Fonts and text: the editor font's metrics, turned text, alignment,
// background mode, determinism and awkward input.
#include "GdiTestSupport.h"

#include "GdiFontFace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// Keeps a font selected into a DC for the length of a scope. Declare it after the canvas, so that
// it is destroyed first and still has a live DC to restore. Nested scopes on one DC unwind in
// reverse order, each bringing back the font before it. It must not be copied, since both copies
// would delete the same font.
struct FontScope {
    FontScope(HDC dc, const LOGFONTW& lf) : dc(dc), font(CreateFontIndirectW(&lf)), old(SelectObject(dc, font)) {}
    ~FontScope()
    {
        SelectObject(dc, old);
        DeleteObject(font);
    }
    HDC dc;
    // Has to stay declared before old: members are initialised in declaration order, and the
    // initialiser of old selects this font.
    HFONT font;
    HGDIOBJ old;
};

// The Chinese names are the native spellings of SimSun and NSimSun, and a font may be asked for by
// either.
TEST(Font, SongFaceIsSubstitutedByAChineseSerifFace)
{
    EXPECT_EQ(GdiFontFace::familyFor(QString::fromUtf16(u"\u5B8B\u4F53")), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(GdiFontFace::familyFor(QStringLiteral("SimSun")), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(GdiFontFace::familyFor(QString::fromUtf16(u"\u65B0\u5B8B\u4F53")), QStringLiteral("AR PL UMing CN"));
    EXPECT_EQ(GdiFontFace::familyFor(QStringLiteral("NSimSun")), QStringLiteral("AR PL UMing CN"));
}

TEST(Font, EditorFontHasACellHeightOfSixteen)
{
    TestCanvas c(50, 50);
    // The escapement is in tenths of a degree, so this is the font turned by 45 degrees. The
    // height and extent checks below therefore also show that turning leaves the measured cell
    // alone.
    FontScope f(c.dc, EditorFont(450));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 16);
    EXPECT_GE(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmWeight, 400);
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"A", 1, &s));
    EXPECT_EQ(s.cy, 16);
    EXPECT_GT(s.cx, 0);
    // A count of zero still succeeds and reports the line height; only the width falls to zero.
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"A", 0, &s));
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 16);
}

TEST(Font, ExtentGrowsWithEachUnitAndIgnoresTheTurn)
{
    TestCanvas c(10, 10);
    const char16_t text[] = u"Hello \u4F60\u597D!";
    const int n = int(std::char_traits<char16_t>::length(text));
    std::vector<int> widths;
    {
        FontScope f(c.dc, EditorFont(0));
        // Starts at 0 and includes n, so widths[i] is the width of the first i units and
        // widths.back() that of the whole text, which the turned font must match.
        for (int i = 0; i <= n; ++i) {
            SIZE s{};
            GetTextExtentPoint32W(c.dc, text, i, &s);
            widths.push_back(s.cx);
        }
    }
    for (int i = 1; i <= n; ++i)
        EXPECT_GT(widths[size_t(i)], widths[size_t(i - 1)]) << i;
    FontScope f(c.dc, EditorFont(450));
    SIZE s{};
    GetTextExtentPoint32W(c.dc, text, n, &s);
    EXPECT_EQ(s.cx, widths.back());
}

// A positive lfHeight asks for the cell height, a negative one for the character height, which is
// the cell without its internal leading.
TEST(Font, NegativeHeightIsTheCharacterHeight)
{
    TestCanvas c(10, 10);
    LOGFONTW lf = EditorFont(0);
    lf.lfHeight = -20;
    FontScope f(c.dc, lf);
    TEXTMETRICW tm{};
    GetTextMetricsW(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
}

TEST(Font, HeightIsInLogicalUnits)
{
    TestCanvas c(10, 10);
    // The mode comes first, because the fixed mapping modes ignore changes to the extents. With a
    // window of 1 and a viewport of 2, one logical unit is two device pixels.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    FontScope f(c.dc, EditorFont(0));
    SIZE s{};
    GetTextExtentPoint32W(c.dc, u"AB", 2, &s);
    EXPECT_EQ(s.cy, 16);
    TestCanvas plain(10, 10);
    FontScope pf(plain.dc, EditorFont(0));
    SIZE ps{};
    LOGFONTW big = EditorFont(0);
    big.lfHeight = 32;
    {
        FontScope bf(plain.dc, big);
        GetTextExtentPoint32W(plain.dc, u"AB", 2, &ps);
    }
    // The 16-unit font is 32 pixels high on the device, so its logical width is half that of a
    // 32-pixel font on an unscaled canvas. MulDiv rounds to nearest: 33 would give 17, not 16.
    EXPECT_EQ(s.cx, MulDiv(ps.cx, 1, 2));
}

// Where a screen point lies in the text's own frame: u along the baseline,
// v down across it, both from the TextOut point.
QPointF Unturn(QPointF p, QPointF origin, double degrees)
{
    // Screen y grows downward while a positive angle turns counterclockwise. At 90 degrees a point
    // 10 pixels above the origin has dx = 0 and dy = -10, which gives u = 10 and v = 0: ten along
    // the baseline.
    const double a = degrees * M_PI / 180, dx = p.x() - origin.x(), dy = p.y() - origin.y();
    return QPointF(dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a));
}

class TurnedTextTest : public ::testing::TestWithParam<int> {};

// Turns each ink pixel back into the text's own frame and checks that it lies in the cell
// GetTextExtentPoint32W measured, u from 0 to s.cx and v from 0 to s.cy.
TEST_P(TurnedTextTest, InkLiesInTheTurnedCell)
{
    const int degrees = GetParam();
    TestCanvas c(200, 200);
    FontScope f(c.dc, EditorFont(degrees * 10));
    // In opaque mode the filled background could count as ink as well, and the checks would no
    // longer be about the glyphs.
    SetBkMode(c.dc, TRANSPARENT);
    const char16_t text[] = u"AB\u4F60\u597D";
    SIZE s{};
    GetTextExtentPoint32W(c.dc, text, 4, &s);
    ASSERT_TRUE(TextOutW(c.dc, 100, 100, text, 4));
    const auto ink = InkPixels(c.Image(), kWhite);
    // Without a minimum of ink the loop would pass on a blank canvas, and the mean below would
    // divide by zero.
    ASSERT_GT(ink.size(), 40u);
    // A pixel that merely touches the cell can have its centre about 0.71 outside it, half a
    // pixel's diagonal; the rest is room for rounding.
    const double tol = 1.5;
    QPointF sum;
    for (QPoint p : ink) {
        const QPointF centre(p.x() + 0.5, p.y() + 0.5);
        const QPointF uv = Unturn(centre, QPointF(100, 100), degrees);
        ASSERT_GE(uv.x(), -tol) << p.x() << "," << p.y();
        ASSERT_LE(uv.x(), s.cx + tol) << p.x() << "," << p.y();
        ASSERT_GE(uv.y(), -tol) << p.x() << "," << p.y();
        ASSERT_LE(uv.y(), s.cy + tol) << p.x() << "," << p.y();
        sum += uv;
    }
    // The ink spreads along the baseline: its middle is well along the line.
    const QPointF mid = sum / double(ink.size());
    EXPECT_GT(mid.x(), s.cx * 0.3);
    EXPECT_LT(mid.x(), s.cx * 0.7);
}

INSTANTIATE_TEST_SUITE_P(Angles, TurnedTextTest, ::testing::Values(0, 45, 90, -45, 30, 180, -90));

TEST(Text, AtNinetyDegreesTheTextRunsUpward)
{
    TestCanvas c(200, 200);
    FontScope f(c.dc, EditorFont(900));
    SetBkMode(c.dc, TRANSPARENT);
    TextOutW(c.dc, 100, 150, u"ABCDEFGH", 8);
    const auto ink = InkPixels(c.Image(), kWhite);
    ASSERT_FALSE(ink.empty());
    // The starting values lie beyond the 200-pixel canvas on the opposite side, so the first ink
    // pixel replaces all four.
    int minY = 1000, maxY = -1, minX = 1000, maxX = -1;
    for (QPoint p : ink) {
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    EXPECT_LE(maxY, 151);
    EXPECT_LT(minY, 150 - 40); // eight characters upward
    // At 90 degrees the cell's downward direction points right, so its 16 pixels of height span x
    // = 100 to 116, with a pixel of slack on either side.
    EXPECT_GE(minX, 99);       // the cell lies right of the point
    EXPECT_LE(maxX, 117);
}

TEST(Text, IsDrawnTheSameWayEveryTime)
{
    TestCanvas a(200, 200), b(200, 200);
    for (TestCanvas* c : {&a, &b}) {
        FontScope f(c->dc, EditorFont(450));
        SetBkMode(c->dc, TRANSPARENT);
        // A path in between must not change how text is drawn.
        if (c == &b) {
            // Inside the path bracket TextOutW records outlines instead of drawing. The path is
            // neither stroked nor filled, so the visible text in b comes from the one call after
            // it.
            BeginPath(c->dc);
            TextOutW(c->dc, 60, 140, u"Slant \u6587\u5B57", 8);
            EndPath(c->dc);
        }
        TextOutW(c->dc, 60, 140, u"Slant \u6587\u5B57", 8);
    }
    EXPECT_EQ(a.Image(), b.Image());
}

TEST(Text, NeverGoesThroughTheBinaryMode)
{
    TestCanvas ref(60, 30), nop(60, 30);
    for (TestCanvas* c : {&ref, &nop}) {
        FontScope f(c->dc, EditorFont(0));
        SetBkMode(c->dc, TRANSPARENT);
        if (c == &nop)
            SetROP2(c->dc, R2_NOP);
        TextOutW(c->dc, 2, 2, u"Ink", 3);
    }
    // Checked first, because two blank images would also compare equal.
    EXPECT_FALSE(InkPixels(nop.Image(), kWhite).empty());
    EXPECT_EQ(ref.Image(), nop.Image());
}

TEST(Text, OpaqueModeFillsTheCellWithTheBackgroundColour)
{
    TestCanvas c(80, 40);
    FontScope f(c.dc, EditorFont(0));
    SetBkColor(c.dc, RGB(255, 0, 0));
    SIZE s{};
    GetTextExtentPoint32W(c.dc, u"AB", 2, &s);
    TextOutW(c.dc, 10, 10, u"AB", 2);
    const QImage img = c.Image();
    const auto touched = InkPixels(img, kWhite);
    // Background and glyph pixels alike differ from white, so the count of changed pixels must be
    // exactly the area of the cell.
    EXPECT_EQ(touched.size(), size_t(s.cx * s.cy));
    for (QPoint p : touched) {
        EXPECT_GE(p.x(), 10);
        EXPECT_LT(p.x(), 10 + s.cx);
        EXPECT_GE(p.y(), 10);
        EXPECT_LT(p.y(), 26);
    }
    EXPECT_EQ(TestCanvas::PixelOf(img, 10, 10), RGB(255, 0, 0));
    SetBkMode(c.dc, TRANSPARENT);
    TestCanvas t(80, 40);
    FontScope tf(t.dc, EditorFont(0));
    SetBkMode(t.dc, TRANSPARENT);
    TextOutW(t.dc, 10, 10, u"AB", 2);
    // The transparent draw is the counterpart: glyph strokes alone cover less than half of the
    // cell.
    EXPECT_LT(InkPixels(t.Image(), kWhite).size(), size_t(s.cx * s.cy) / 2);
}

struct AlignCase {
    UINT align;
    int dx, dy; // where the TA_TOP | TA_LEFT point moves to
};

// Draws the text once from its top left corner and once from the reference point shifted by (dx,
// dy) under the other alignment; the images must be identical. With TA_RIGHT, for example, x = 20
// + s.cx puts the left edge back at 20.
TEST(Text, AlignmentMovesTheReferencePoint)
{
    TestCanvas probe(10, 10);
    FontScope pf(probe.dc, EditorFont(0));
    TEXTMETRICW tm{};
    GetTextMetricsW(probe.dc, &tm);
    SIZE s{};
    GetTextExtentPoint32W(probe.dc, u"AbgX", 4, &s);
    const AlignCase cases[] = {{TA_BASELINE, 0, tm.tmAscent}, {TA_BOTTOM, 0, tm.tmHeight},
                               {TA_RIGHT, s.cx, 0}, {TA_RIGHT | TA_BOTTOM, s.cx, tm.tmHeight}};
    for (const AlignCase& a : cases) {
        TestCanvas top(100, 60), other(100, 60);
        {
            FontScope f(top.dc, EditorFont(0));
            SetBkMode(top.dc, TRANSPARENT);
            TextOutW(top.dc, 20, 20, u"AbgX", 4);
        }
        {
            FontScope f(other.dc, EditorFont(0));
            SetBkMode(other.dc, TRANSPARENT);
            // The return value is the alignment being replaced, which pins the default of a new
            // DC.
            EXPECT_EQ(SetTextAlign(other.dc, a.align), UINT(TA_TOP | TA_LEFT));
            TextOutW(other.dc, 20 + a.dx, 20 + a.dy, u"AbgX", 4);
        }
        EXPECT_EQ(top.Image(), other.Image()) << a.align;
    }
}

TEST(Text, CountZeroDrawsNothingAndOddUnitsAreSafe)
{
    TestCanvas c(100, 40);
    FontScope f(c.dc, EditorFont(0));
    const QImage before = c.Image();
    EXPECT_TRUE(TextOutW(c.dc, 5, 5, u"abc", 0));
    EXPECT_EQ(c.Image(), before);
    EXPECT_FALSE(TextOutW(c.dc, 5, 5, u"abc", -1));
    const char16_t lone[] = {0xD800};
    EXPECT_TRUE(TextOutW(c.dc, 5, 5, lone, 1));
    // Surrogates without partners: a low one in the middle and a high one at the end, where
    // looking for its second half would read past the count.
    const char16_t mixed[] = {u'a', 0xDC00, u'b', 0xD83D};
    EXPECT_TRUE(TextOutW(c.dc, 5, 20, mixed, 4));
    SIZE s{};
    EXPECT_TRUE(GetTextExtentPoint32W(c.dc, mixed, 4, &s));
    EXPECT_GT(s.cx, 0);
    EXPECT_FALSE(TextOutW(c.dc, 5, 5, nullptr, 3));
}

TEST(Text, AnyEscapementIsReducedModuloAFullTurn)
{
    // 2147483647 is 596523 full turns of 3600 plus 847. INT_MIN leaves -848, and adding a turn
    // gives 2752. INT_MIN also has no positive counterpart in 32 bits, so it cannot be negated
    // before it is reduced.
    struct { LONG given, same; } cases[] = {{INT_MAX, 847}, {INT_MIN, 2752}, {3600 + 450, 450}, {-450, 3150}, {7200, 0}};
    for (auto t : cases) {
        TestCanvas a(120, 120), b(120, 120);
        for (auto [canvas, esc] : {std::pair{&a, t.given}, std::pair{&b, t.same}}) {
            FontScope f(canvas->dc, EditorFont(esc));
            SetBkMode(canvas->dc, TRANSPARENT);
            TextOutW(canvas->dc, 60, 60, u"Turn", 4);
        }
        EXPECT_EQ(a.Image(), b.Image()) << t.given;
        EXPECT_FALSE(InkPixels(a.Image(), kWhite).empty());
    }
}

TEST(Text, ExtTextOutOpaqueFillsTheRectangleThenDrawsText)
{
    TestCanvas c(60, 30);
    FontScope f(c.dc, EditorFont(0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    // ETO_OPAQUE fills the rectangle with the background colour whatever the background mode is;
    // the mode only governs the cell behind the text.
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{0, 0, 60, 30};
    EXPECT_TRUE(ExtTextOutW(c.dc, 2, 2, ETO_OPAQUE, &r, u"W", 1, nullptr));
    const QImage img = c.Image();
    EXPECT_EQ(TestCanvas::PixelOf(img, 59, 29), RGB(0, 0, 255));
    // Anything that is not blue must be the letter, so this fails if the fill came after the text
    // and covered it.
    EXPECT_EQ(InkPixels(img, RGB(0, 0, 255)).empty(), false);
}

} // namespace

// A turned line drawn into a small clip puts exactly the pixels there that
// drawing it whole puts there, whichever glyphs the draw leaves out, and
// none elsewhere: thin columns and rows such as a frame's edges, small
// boxes on and beside the ink, at many angles.
TEST(Text, TurnedLineInASmallClipMatchesTheWholeLineThere)
{
    const char16_t text[] = u"The quick brown fox 0123456789 jumps over";
    const int n = int(std::char_traits<char16_t>::length(text));
    const int size = 420;
    // Right and bottom are exclusive. The first two are a column and a row four pixels wide
    // through the text's start at (210, 210); the others are small boxes and strips around the
    // canvas, some reaching its edges.
    const RECT clips[] = {{208, 0, 212, size},  {0, 208, size, 212}, {300, 120, 304, 300}, {120, 100, 131, 111},
                          {250, 250, 270, 270}, {60, 300, 90, 330},  {330, 60, 345, 75},   {205, 205, 215, 215},
                          {0, 0, 40, 40},       {380, 200, 420, 206}};
    // Tenths of a degree; 123 adds an angle that is not a multiple of 15 degrees.
    for (int tenths : {0, 300, 450, 900, 1350, 1800, 2250, 2700, 3150, 123}) {
        TestCanvas whole(size, size, RGB(192, 192, 192));
        FontScope wf(whole.dc, EditorFont(tenths));
        SetBkMode(whole.dc, TRANSPARENT);
        TextOutW(whole.dc, 210, 210, text, n);
        const QImage full = whole.Image().copy();
        for (const RECT& clip : clips) {
            TestCanvas part(size, size, RGB(192, 192, 192));
            FontScope pf(part.dc, EditorFont(tenths));
            SetBkMode(part.dc, TRANSPARENT);
            IntersectClipRect(part.dc, clip.left, clip.top, clip.right, clip.bottom);
            TextOutW(part.dc, 210, 210, text, n);
            const QImage got = part.Image();
            int wrong = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                    // Compares the whole canvas, so a glyph wrongly left out inside the clip and
                    // ink that spills outside it both count as wrong pixels.
                    const COLORREF want = inside ? TestCanvas::PixelOf(full, x, y) : RGB(192, 192, 192);
                    if (TestCanvas::PixelOf(got, x, y) != want)
                        ++wrong;
                }
            // One check on the count gives a single message for each angle and clip instead of up
            // to 176400, one for each pixel.
            EXPECT_EQ(wrong, 0) << "angle " << tenths / 10.0 << ", clip " << clip.left << "," << clip.top << " - "
                                << clip.right << "," << clip.bottom;
        }
    }
}
