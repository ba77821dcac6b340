// Long lines are laid out in pieces: the glyphs, their positions and the
// path's extremes must be those of the whole line laid out at once, and an
// edit must leave the pieces away from it as they were.
#include "GdiFontFace.h"
#include "GdiTestSupport.h"
#include "GdiTextRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Sets two routes to one answer side by side: the run GdiTextRun::get returns against layOutWhole,
// and GetTextPathBounds against extremes measured from a recorded path. GlyphsOf flattens either
// kind of run into sorted tuples, so a different cut into runs makes no difference to the
// comparison. The edit test instead compares the runs held by pieces before and after a change.
// The bounds tests select a font into a canvas DC, hand that DC to ExpectPathBoundsMatch, then put
// the old font back before deleting the new one.
LOGFONTW EditorLogFont(int escapement = 0)
{
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = FW_NORMAL;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    // The array includes the closing zero, so std::end makes the copy carry three units and the
    // name ends properly.
    const WCHAR face[] = u"\u5B8B\u4F53";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

const GdiFontFace& EditorFace()
{
    return GdiFontFace::resolve(EditorLogFont(), 16);
}

using Glyph = std::tuple<QString, quint32, double, double>;

// Every glyph with its font and position, in one order whatever the runs.
std::vector<Glyph> GlyphsOf(const GdiTextRun& run)
{
    std::vector<Glyph> out;
    // A piece holds positions relative to its own start; adding x moves them into the coordinates
    // of the whole line, which is what makes them comparable with a run laid out at once.
    run.forEachPiece([&](const GdiTextRun& piece, double x) {
        for (const QGlyphRun& g : piece.glyphs) {
            const QString font = g.rawFont().familyName() + u'/' + QString::number(g.rawFont().pixelSize());
            const QList<quint32> indexes = g.glyphIndexes();
            const QList<QPointF> positions = g.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                out.emplace_back(font, indexes[i], positions[i].x() + x, positions[i].y());
        }
    });
    // Tuples order by font, then glyph index, then x and y, so equal sets of glyphs end up in
    // equal sequences.
    std::sort(out.begin(), out.end());
    return out;
}

std::u16string Repeat(const std::u16string& unit, size_t length)
{
    std::u16string t;
    // Whole units are appended, so the result may run past the length: a 39-unit phrase asked for
    // 6000 gives 6006. Surrogate pairs and combining sequences therefore stay intact at the end.
    // The unit must not be empty, or the loop would not finish.
    while (t.size() < length)
        t += unit;
    return t;
}

// Texts of every kind a user may paste, long enough to be cut.
std::u16string ChineseProse()
{
    std::u16string t;
    for (size_t i = 0; t.size() < 6000; ++i) {
        // The comma test comes first and wins where both match, as at i = 252. Ideographs step by
        // 37 within 0x4E00 to 0x9DFF, and as 37 and 0x5000 share no factor, none repeats in 6000
        // units. Two stretches of this text are thus not alike, which the edit test relies on when
        // it counts kept pieces.
        if (i % 23 == 22)
            t += u"\uFF0C";
        else if (i % 11 == 10)
            t.push_back(u' ');
        else
            t.push_back(char16_t(0x4E00 + (i * 37) % 0x5000));
    }
    return t;
}

// inPieces states whether the text is expected to be cut; false means the run must have an empty
// pieces list.
struct PieceCase {
    const char* name;
    std::u16string text;
    bool inPieces;
};

std::vector<PieceCase> PieceCases()
{
    return {
        {"Chinese with spaces and commas", ChineseProse(), true},
        {"ideographs only", Repeat(u"\u6C38\u548C\u4E5D\u5E74\u5C81\u5728\u7678\u4E11", 5000), true},
        {"Latin words with kerning pairs", Repeat(u"AVAST Wave To Yellow LTA, office flow. ", 6000), true},
        {"accents, combining marks after spaces", Repeat(u"caf\u00E9 \u0301x e\u0301t\u00E9 na\u0308ive ", 5000), true},
        {"mixed scripts, digits, emoji", Repeat(u"Qt 6.4 \u4E2D\u6587 \U0001F600 \u3042\u3044\u3046 \u0416\u0436 12:30 ", 5000), true},
        {"Latin without a space", Repeat(u"abcdefghij", 3000), false},
        {"Hebrew inside", Repeat(u"abc \u05E9\u05DC\u05D5\u05DD def ", 3000), false},
        {"Arabic inside", Repeat(u"\u4E2D \u0645\u0631\u062D\u0628\u0627 ", 3000), false},
        {"a tab", Repeat(u"\u4E2D\u6587 ", 3000) + u"\t" + Repeat(u"\u4E2D\u6587 ", 300), false},
    };
}

TEST(LongTextRun, PiecesHoldTheGlyphsOfTheWholeLineWhereTheWholeLinePutsThem)
{
    const GdiFontFace& face = EditorFace();
    for (const PieceCase& c : PieceCases()) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text.data(), qsizetype(c.text.size()));
        const GdiTextRun& run = GdiTextRun::get(face, text);
        EXPECT_EQ(!run.pieces.empty(), c.inPieces);
        if (c.inPieces && c.text.size() > 2000) {
            EXPECT_GT(run.pieces.size(), 4u);
        }
        const auto whole = GdiTextRun::layOutWhole(face, text);
        EXPECT_EQ(run.advance, whole->advance);
        const std::vector<Glyph> ours = GlyphsOf(run), theirs = GlyphsOf(*whole);
        // Sizes must agree before the loop indexes both lists, and the floor of 1000 keeps the
        // comparison from passing on nearly empty runs.
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_GT(ours.size(), 1000u);
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_EQ(ours[i], theirs[i]) << "glyph " << i;
        const GdiTextRun::Outline& a = run.outline();
        const GdiTextRun::Outline& b = whole->outline();
        // Outlines are compared by their number of points and types; coordinates are covered
        // through the glyph positions above.
        EXPECT_EQ(a.points.size(), b.points.size());
        EXPECT_EQ(a.types.size(), b.types.size());
    }
}

TEST(LongTextRun, AnEditLaysOutAgainOnlyThePiecesNearIt)
{
    const GdiFontFace& face = EditorFace();
    // The generator gives the same text each time, so the size from the second call fits the data
    // of the first. Both temporaries live until the end of the statement, and fromUtf16 copies the
    // units.
    const QString text = QString::fromUtf16(ChineseProse().data(), qsizetype(ChineseProse().size()));
    // Taken as a copy, so the list to compare with does not depend on what later get calls do to
    // the run.
    const std::vector<GdiTextRun::Piece> before = GdiTextRun::get(face, text).pieces;
    // Also keeps the unsigned subtractions below from wrapping.
    ASSERT_GT(before.size(), 20u);
    auto shared = [&](const QString& edited) {
        const std::vector<GdiTextRun::Piece>& after = GdiTextRun::get(face, edited).pieces;
        size_t same = 0;
        for (const GdiTextRun::Piece& p : after)
            for (const GdiTextRun::Piece& q : before)
                if (p.run == q.run) {
                    ++same;
                    // One match is enough, so a piece of the edited line counts at most once.
                    break;
                }
        return same;
    };
    // Typed at the end, in the middle, and a character taken out of the middle.
    EXPECT_GE(shared(text + QChar(0x5B57)), before.size() - 1);
    EXPECT_GE(shared(text.left(3000) + QChar(0x5B57) + text.mid(3000)), before.size() - 3);
    // Unit 3000 is a single-unit ideograph, so dropping it splits no pair. An edit at the end may
    // cost one piece, one in the middle up to three.
    EXPECT_GE(shared(text.left(3000) + text.mid(3001)), before.size() - 3);
}

// Escapement is in tenths of a degree, so 3599 is 359.9 degrees and -300 turns the other way by
// 30.
struct BoundsCase {
    int escapement;
    int mapMode;
    UINT align;
    bool longText;
};

// The extremes from the shortcut equal those of the path itself, at angles,
// mappings and alignments that round differently.
// The extremes a path of `text` holds, and those the shortcut gives.
void ExpectPathBoundsMatch(HDC dc, const std::u16string& text, int x, int y)
{
    // Inside the bracket the text is recorded instead of drawn, so the bitmap's size does not
    // matter.
    BeginPath(dc);
    TextOutW(dc, x, y, text.data(), int(text.size()));
    EndPath(dc);
    const int n = GetPath(dc, nullptr, nullptr, 0);
    // A failed ASSERT leaves this helper, not the test that called it; it also stops a count of -1
    // from becoming a vector size.
    ASSERT_GT(n, 100);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(dc, points.data(), types.data(), n), n);
    POINT lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
    for (const POINT& p : points) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    POINT least{}, greatest{};
    ASSERT_TRUE(GetTextPathBounds(dc, x, y, text.data(), int(text.size()), &least, &greatest));
    EXPECT_EQ(least.x, lo.x);
    EXPECT_EQ(least.y, lo.y);
    EXPECT_EQ(greatest.x, hi.x);
    EXPECT_EQ(greatest.y, hi.y);
}

TEST(LongTextRun, PathBoundsAreTheExtremesOfThePathAtEveryWholeDegree)
{
    TestCanvas canvas(16, 16);
    const std::u16string text = u"Wy斜体 jé";
    for (int degrees = 0; degrees < 360; ++degrees) {
        SCOPED_TRACE(degrees);
        const LOGFONTW lf = EditorLogFont(degrees * 10);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        // The origin shifts with the angle, for example (93, 410) at 90 degrees, so rounding is
        // tried from a different start each time.
        ExpectPathBoundsMatch(canvas.dc, text, 3 + degrees, 500 - degrees);
        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
}

TEST(LongTextRun, PathBoundsAreTheExtremesOfThePath)
{
    const BoundsCase cases[] = {
        {0, MM_TEXT, TA_TOP | TA_LEFT, false},      {450, MM_TEXT, TA_TOP | TA_LEFT, false},
        {3599, MM_TEXT, TA_BASELINE, false},        {-300, MM_LOMETRIC, TA_TOP | TA_LEFT, false},
        {900, MM_TEXT, TA_BOTTOM | TA_RIGHT, false}, {1234, MM_ISOTROPIC, TA_CENTER, false},
        {0, MM_TEXT, TA_TOP | TA_LEFT, true},       {450, MM_TEXT, TA_TOP | TA_LEFT, true},
        {-300, MM_LOMETRIC, TA_BASELINE, true},     {1800, MM_ANISOTROPIC, TA_CENTER, true},
    };
    const std::u16string shortText = u"Slant \u659C\u4F53 g\u00E9 \U0001F600";
    const std::u16string longText = ChineseProse().substr(0, 2500);
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.escapement << " mode " << c.mapMode << " align " << c.align
                                        << (c.longText ? " long" : " short"));
        TestCanvas canvas(64, 64);
        SetMapMode(canvas.dc, c.mapMode);
        if (c.mapMode == MM_ISOTROPIC || c.mapMode == MM_ANISOTROPIC) {
            // In isotropic mode the window extent has to be set before the viewport extent, which
            // is then adjusted to it. The scale of 0.333 gives fractions: x = 37 maps to 12.321 +
            // 7 = 19.321. The negative y extent flips the axis.
            SetWindowExtEx(canvas.dc, 1000, 1000, nullptr);
            SetViewportExtEx(canvas.dc, 333, -777, nullptr);
            SetViewportOrgEx(canvas.dc, 7, 300, nullptr);
        }
        SetTextAlign(canvas.dc, c.align);
        const LOGFONTW lf = EditorLogFont(c.escapement);
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(canvas.dc, font);
        const std::u16string& text = c.longText ? longText : shortText;

        ExpectPathBoundsMatch(canvas.dc, text, 37, -91);

        SelectObject(canvas.dc, old);
        DeleteObject(font);
    }
}

TEST(LongTextRun, PathBoundsOfNothingDrawnAreRefused)
{
    TestCanvas canvas(16, 16);
    const LOGFONTW lf = EditorLogFont();
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(canvas.dc, font);
    // Distinct starting values show at the end that refused calls left the outputs alone.
    POINT least{1, 2}, greatest{3, 4};
    // Spaces have no outline, so there are no extremes to report even though the count is valid.
    EXPECT_FALSE(GetTextPathBounds(canvas.dc, 0, 0, u"   ", 3, &least, &greatest));
    EXPECT_FALSE(GetTextPathBounds(canvas.dc, 0, 0, u"x", 0, &least, &greatest));
    EXPECT_FALSE(GetTextPathBounds(canvas.dc, 0, 0, nullptr, 4, &least, &greatest));
    EXPECT_FALSE(GetTextPathBounds(canvas.dc, 0, 0, u"x", 1, nullptr, &greatest));
    EXPECT_FALSE(GetTextPathBounds(nullptr, 0, 0, u"x", 1, &least, &greatest));
    EXPECT_EQ(least.x, 1);
    EXPECT_EQ(greatest.y, 4);
    SelectObject(canvas.dc, old);
    DeleteObject(font);
}

} // namespace
