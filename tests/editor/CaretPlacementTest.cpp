// Caret placement: the caret's line and column turned about the anchor.
#include "EditorFixture.h"

#include <QVariant>
#include <QWidget>

#include "UserBridge.h"

#include <cmath>
#include <numbers>

namespace {

// One row is one caret position, checked with the anchor at (100, 100). Rows with `literal` set
// carry their point in `expected`; the others leave it empty, because their point depends on how
// wide the font draws the first `column` units.
struct PlaceCase {
    const char* name;
    int angle;
    std::vector<std::u16string> lines;
    int line;
    int column;
    // Expected point when the column is 0 (independent of any font); for other
    // columns it follows from the formula with the font's real width.
    bool literal;
    POINT expected;
};

const std::vector<PlaceCase>& PlaceCases()
{
    static const std::vector<PlaceCase> cases = {
        {"angle0_line2_column0", 0, {u"ab", u"cd", u"efg"}, 2, 0, true, {100, 132}},
        {"angle0_line2_prefix", 0, {u"ab", u"cd", u"efg"}, 2, 3, false, {}},
        {"angle90_line0_prefix", 90, {u"abc"}, 0, 3, false, {}},
        {"angle90_line1_column0", 90, {u"abc", u"de"}, 1, 0, true, {116, 100}},
        {"angle45_line0_prefix", 45, {u"abcd"}, 0, 4, false, {}},
        {"angle45_line1_column0", 45, {u"abcd", u"efgh"}, 1, 0, true, {111, 111}},
        {"angle45_line3_column0", 45, {u"a", u"b", u"c", u"dddd"}, 3, 0, true, {134, 134}},
        {"angle45_line2_prefix", 45, {u"a", u"b", u"Hello"}, 2, 5, false, {}},
        {"angle_minus45_line1_column0", -45, {u"ab", u"cd"}, 1, 0, true, {89, 111}},
        {"angle30_line1_prefix", 30, {u"ab", u"xy"}, 1, 2, false, {}},
        {"angle30_line0_column0", 30, {u"wide text"}, 0, 0, true, {100, 100}},
    };
    return cases;
}

class PlaceTable : public EditorTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTable, CaretStandsAtTurnedPoint)
{
    const PlaceCase& c = GetParam();
    CRotatedTextTool tool(&m_view);
    tool.SetAngle(c.angle);
    BeginAt(tool, 100, 100);
    // A new tool already holds one empty line, so NewLine is called only between lines: three
    // lines take two calls.
    for (size_t i = 0; i < c.lines.size(); ++i) {
        if (i > 0)
            tool.NewLine();
        tool.InsertText(CString(c.lines[i].c_str(), int(c.lines[i].size())));
    }
    // Typing has left the caret at the end of the last line. The prefix rows ask for just that
    // place, while the column 0 rows need the fields set back before PlaceCaret computes the point
    // again.
    tool.m_nCaretLine = c.line;
    tool.m_nCaretColumn = c.column;
    tool.PlaceCaret();

    POINT expected = c.expected;
    if (!c.literal) {
        const std::u16string& text = c.lines[size_t(c.line)];
        const int width = PrefixWidth(*m_dc, text, c.column, c.angle);
        // A width of 0 would make the expected point the same as for column 0, and the row would
        // no longer test the prefix.
        ASSERT_GT(width, 0);
        expected = TurnedPoint(POINT{100, 100}, width, 16.0 * c.line, c.angle);
    }
    const POINT got = CaretPos();
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores; hence "minus45" and not "-45".
INSTANTIATE_TEST_SUITE_P(Editor, PlaceTable, ::testing::ValuesIn(PlaceCases()),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, CaretDriftsFromRenderedLineStartAtLine3)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 100, 100);
    Type(tool, u"a\rb\rc\rd");
    tool.m_nCaretColumn = 0;
    tool.PlaceCaret();
    const CSize advance = tool.GetLineAdvance(m_dc.get());
    EXPECT_EQ(advance.cx, 11);
    EXPECT_EQ(advance.cy, 11);
    // The rendering starts line 3 at three rounded advances...
    EXPECT_EQ(100 + 3 * advance.cx, 133);
    EXPECT_EQ(100 + 3 * advance.cy, 133);
    // ...the caret turns the whole offset and rounds once.
    EXPECT_EQ(CaretPos().x, 134);
    EXPECT_EQ(CaretPos().y, 134);
}

TEST_F(EditorTest, LineAdvanceForAngles)
{
    struct Row { int angle; LONG dx; LONG dy; };
    // Each advance is 16 * sin and 16 * cos of the angle, rounded separately: 30 degrees gives 8
    // and 13.86, so 8 and 14. 405 is a full turn more than 45 and must give the same step.
    const Row rows[] = {{45, 11, 11}, {0, 0, 16}, {90, 16, 0}, {30, 8, 14}, {-45, -11, 11}, {405, 11, 11}};
    for (const Row& r : rows) {
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(r.angle);
        const CSize advance = tool.GetLineAdvance(m_dc.get());
        EXPECT_EQ(advance.cx, r.dx) << r.angle;
        EXPECT_EQ(advance.cy, r.dy) << r.angle;
    }
}

TEST_F(EditorTest, ToolThatNeverTrackedCreatesNoCaret)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"ab"));
    tool.NewLine();
    tool.MoveCaret(VK_LEFT);
    tool.DeleteChar(TRUE);
    tool.RenderText();
    EXPECT_EQ(FindRotatedCaret(m_hwnd), nullptr);
    EXPECT_EQ(tool.m_pDC, nullptr);
    EXPECT_EQ(tool.m_bFirstRender, 1);
    EXPECT_EQ(Lines(tool), (std::vector<std::u16string>{u"a", u""}));
    EXPECT_EQ(tool.m_nCaretLine, 0);
    EXPECT_EQ(tool.m_nCaretColumn, 1);
}

TEST_F(EditorTest, TrackingWithoutDcCreatesNoCaret)
{
    // A null DC passed with TF_BEGIN must count as no tracking at all, for the caret as well as
    // for rendering.
    CRotatedTextTool tool(&m_view);
    tool.DrawFeedback(nullptr, TF_BEGIN | TF_DRAW);
    tool.InsertText(CString(u"ab"));
    tool.DrawFeedback(nullptr, TF_END);
    EXPECT_EQ(FindRotatedCaret(m_hwnd), nullptr);
    EXPECT_EQ(tool.m_pDC, nullptr);
    EXPECT_EQ(tool.m_bFirstRender, 1);
    EXPECT_EQ(tool.OnEndTrack(-1), -1);
}

TEST_F(EditorTest, CaretStartsAtAnchorWithTheCaretAngle)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 100, 100);
    Type(tool, u"abc\rde");
    tool.OnEndTrack(-1);

    tool.SetAngle(30);
    BeginAt(tool, 250, 260);
    const CRotatedCaret* caret = FindRotatedCaret(m_hwnd);
    ASSERT_NE(caret, nullptr);
    // At the anchor, wherever the line and column stand.
    EXPECT_EQ(caret->m_ptPos.x, 250);
    EXPECT_EQ(caret->m_ptPos.y, 260);
    // The caret's stroke stands across the text, so an angle of 30 for the tool becomes 90 - 30 =
    // 60 for the caret.
    EXPECT_EQ(caret->m_nAngle, 60);
    EXPECT_EQ(caret->m_nLength, 16);
    EXPECT_EQ(caret->m_nPenWidth, 3);
    EXPECT_EQ(caret->m_bHidden, 1);
    // The first arrow key takes it to its true place.
    tool.MoveCaret(VK_RIGHT);
    const int width = PrefixWidth(*m_dc, u"de", 2, 30);
    const POINT expected = TurnedPoint(POINT{250, 260}, width, 16, 30);
    EXPECT_EQ(CaretPos().x, expected.x);
    EXPECT_EQ(CaretPos().y, expected.y);
}

TEST_F(EditorTest, InputMethodCandidateWindowFollowsCaret)
{
    QWidget* widget = UserWindowWidget(m_hwnd);
    ASSERT_NE(widget, nullptr);
    for (int angle : {45, 0, 90, -30}) {
        CRotatedTextTool tool(&m_view);
        tool.SetAngle(angle);
        BeginAt(tool, 300, 300);
        tool.InsertText(CString(u"abc"));
        tool.NewLine();
        tool.InsertText(CString(u"d"));
        const POINT caret = CaretPos();
        // The caret runs 16 from its point, at right angles to the text. At 0 degrees its far end
        // is straight below, at 45 it is 11.3 right and 11.3 down, at -30 it is 8 left and 13.9
        // down. The tolerances of 1.5 absorb the rounding of the caret's point and of the box.
        const double a = angle * std::numbers::pi / 180.0;
        const QPointF end(caret.x + 16 * std::sin(a), caret.y + 16 * std::cos(a));
        const QRect box = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        ASSERT_FALSE(box.isNull()) << angle;
        // It starts at the caret's far end; how far it reaches up and down
        // depends on the line (CandidatePlacementTest).
        EXPECT_NEAR(box.left(), end.x(), 1.5) << angle;
        EXPECT_LE(box.top(), end.y() + 1.5) << angle;
        EXPECT_GE(box.bottom(), end.y() - 1.5) << angle;
        EXPECT_LE(box.width(), 4);
    }
}

} // namespace
