// Angles of any size: no overflow, and congruent angles draw and place alike.
#include "EditorFixture.h"

#include <climits>
#include <cmath>

namespace {

// What one angle produces on screen and in the tool's geometry, gathered so that two angles can be
// compared field by field.
struct Outcome {
    QImage image;
    POINT caret;
    CRect frame;
    CSize advance;
};

class AngleTest : public EditorTest {
protected:
    // Clears the canvas first, so ink from an earlier angle cannot enter the picture. The values
    // are read before OnEndTrack, while the editing session is still open.
    Outcome RenderAt(int angle)
    {
        FillCanvas();
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 500, 500);
        Type(tool, u"Angle\rof any\rsize");
        // Puts the caret inside the last line, so its position depends on the width of the text
        // before it as well as on the line advance.
        tool.MoveCaret(VK_LEFT);
        Outcome o{Snapshot(), CaretPos(), tool.m_rcBackground, tool.GetLineAdvance(m_dc.get())};
        tool.OnEndTrack(-1);
        return o;
    }
};

// The result lies in 0 to 359, also for negative input: INT_MAX leaves 127, while INT_MIN leaves
// -128, which becomes 232.
TEST_F(AngleTest, ReducedAngleCoversEveryInt)
{
    struct Row { int angle; int reduced; };
    const Row rows[] = {{0, 0}, {45, 45}, {90, 90}, {-45, 315}, {405, 45}, {360, 0}, {-360, 0},
                        {INT_MAX, 127}, {INT_MIN, 232}, {INT_MAX - 360, 127}, {INT_MIN + 360, 232}};
    for (const Row& r : rows)
        EXPECT_EQ(CRotatedTextTool::ReducedAngle(r.angle), r.reduced) << r.angle;
}

TEST_F(AngleTest, EditorFontEscapementStaysInRange)
{
    for (int angle : {0, 45, -45, 405, INT_MIN, INT_MAX}) {
        const LOGFONTW lf = CRotatedTextTool::EditorFont(angle);
        // Escapement is in tenths of a degree, so the angle must be reduced before multiplying:
        // INT_MIN gives 2320, where INT_MIN * 10 would overflow.
        EXPECT_EQ(lf.lfEscapement, CRotatedTextTool::ReducedAngle(angle) * 10) << angle;
        EXPECT_EQ(lf.lfHeight, 16);
        EXPECT_EQ(lf.lfWeight, 400);
        EXPECT_EQ(lf.lfCharSet, 134);
        EXPECT_EQ(lf.lfOutPrecision, 3);
        EXPECT_EQ(lf.lfClipPrecision, 2);
        EXPECT_EQ(lf.lfQuality, 1);
        EXPECT_EQ(lf.lfPitchAndFamily, 2);
        EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(u"宋体"));
    }
}

TEST_F(AngleTest, EveryAngleRendersAndPlaces)
{
    for (int angle : {0, 45, 90, -45, 405, INT_MIN, INT_MAX}) {
        const Outcome o = RenderAt(angle);
        EXPECT_FALSE(o.frame.IsRectEmpty()) << angle;
        EXPECT_GT(o.caret.x, 400) << angle;
        EXPECT_LT(o.caret.x, 600) << angle;
        EXPECT_GT(o.caret.y, 400) << angle;
        EXPECT_LT(o.caret.y, 600) << angle;
        const double length = std::hypot(double(o.advance.cx), double(o.advance.cy));
        // The advance matches the font height of 16 at any slope. Whole-number components need the
        // tolerance: (11, 11) has length 15.56.
        EXPECT_NEAR(length, 16.0, 1.0) << angle;
    }
}

TEST_F(AngleTest, CongruentAnglesGiveIdenticalResults)
{
    // The extreme values are paired by stepping inwards, since INT_MAX + 360 and INT_MIN - 360 do
    // not fit in an int.
    const std::pair<int, int> pairs[] = {{45, 405}, {INT_MAX, INT_MAX - 360}, {INT_MIN, INT_MIN + 360},
                                         {-45, 315}, {0, -720}};
    for (const auto& [a, b] : pairs) {
        const Outcome oa = RenderAt(a);
        const Outcome ob = RenderAt(b);
        EXPECT_TRUE(oa.image == ob.image) << a << " vs " << b;
        EXPECT_EQ(oa.caret.x, ob.caret.x) << a;
        EXPECT_EQ(oa.caret.y, ob.caret.y) << a;
        EXPECT_EQ(oa.frame, ob.frame) << a;
        EXPECT_EQ(oa.advance, ob.advance) << a;
    }
}

// The difference is reduced to 0 to 359 as well: INT_MAX gives 90 - 127 = -37, so 323. Subtracting
// INT_MIN itself from 90 would overflow.
TEST_F(AngleTest, CaretAngleIsNinetyMinusTextAngle)
{
    struct Row { int angle; int caret; };
    const Row rows[] = {{45, 45}, {0, 90}, {90, 0}, {-45, 135}, {30, 60}, {405, 45}, {INT_MAX, 323}, {INT_MIN, 218}};
    for (const Row& r : rows) {
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(r.angle);
        BeginAt(tool, 100, 100);
        const CRotatedCaret* caret = FindRotatedCaret(m_hwnd);
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->m_nAngle, r.caret) << r.angle;
        tool.OnEndTrack(-1);
    }
}

} // namespace
