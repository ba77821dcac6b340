// The line buffer: edit operations with their boundary rows, and whether they
// place the caret.
#include "EditorFixture.h"

#include <string>
#include <variant>

namespace {

// The steps a row is made of. Type inserts its whole string in one call and renders nothing,
// unlike EditorTest::Type, which goes unit by unit. At writes the line and column directly and
// places no caret, so a row can start from any position without arrow keys.
struct Type { std::u16string text; };
struct Key { UINT vk; };
struct Back {};
struct Del {};
struct Enter {};
struct At { int line; int column; };
using Op = std::variant<Type, Key, Back, Del, Enter, At>;

void Apply(CRotatedTextTool& tool, const Op& op)
{
    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            // The final else takes At. A new kind of step needs its own branch before it, or it
            // fails to compile for want of `line` and `column`.
            if constexpr (std::is_same_v<T, Type>) tool.InsertText(CString(o.text.c_str(), int(o.text.size())));
            else if constexpr (std::is_same_v<T, Key>) tool.MoveCaret(o.vk);
            else if constexpr (std::is_same_v<T, Back>) tool.DeleteChar(TRUE);
            else if constexpr (std::is_same_v<T, Del>) tool.DeleteChar(FALSE);
            else if constexpr (std::is_same_v<T, Enter>) tool.NewLine();
            else { tool.m_nCaretLine = o.line; tool.m_nCaretColumn = o.column; }
        },
        op);
}

const std::u16string kPair = u"\U0001F600"; // two code units

// `setup` only builds the starting state; the expected lines, position and `placed` describe the
// state after `last`.
struct EditCase {
    const char* name;
    std::vector<Op> setup;
    Op last;
    std::vector<std::u16string> lines;
    int line;
    int column;
    bool placed; // whether the last operation placed the caret
};

const std::vector<EditCase>& EditCases()
{
    // Only Backspace at the very start and Delete at the very end leave the caret unplaced; arrows
    // that cannot move, unknown keys and an empty string still place it. Down from column 5 of
    // "hello" is cut to column 2 in "hi" and stays 2 in "world!", as the old column is not
    // remembered. Columns count code units: "a", the pair and "b" make 4, so two Lefts from the
    // end stop at 2, between the halves, and Backspace at 3 removes just the second half.
    static const std::vector<EditCase> cases = {
        {"ab_left_enter", {Type{u"a"}, Type{u"b"}, Key{VK_LEFT}}, Enter{}, {u"a", u"b"}, 1, 0, true},
        {"enter_at_column_0", {Type{u"abc"}, At{0, 0}}, Enter{}, {u"", u"abc"}, 1, 0, true},
        {"enter_at_line_end", {Type{u"abc"}}, Enter{}, {u"abc", u""}, 1, 0, true},
        {"type_whole_string", {Type{u"ad"}, Key{VK_LEFT}}, Type{u"bc"}, {u"abcd"}, 0, 3, true},
        {"type_empty_string", {Type{u"ab"}}, Type{u""}, {u"ab"}, 0, 2, true},
        {"backspace_at_very_start", {Type{u"ab"}, At{0, 0}}, Back{}, {u"ab"}, 0, 0, false},
        {"delete_at_very_end", {Type{u"ab"}, Enter{}, Type{u"cd"}}, Del{}, {u"ab", u"cd"}, 1, 2, false},
        {"backspace_inside", {Type{u"abc"}, Key{VK_LEFT}}, Back{}, {u"ac"}, 0, 1, true},
        {"backspace_joins", {Type{u"ab"}, Enter{}, Type{u"cd"}, At{1, 0}}, Back{}, {u"abcd"}, 0, 2, true},
        {"backspace_joins_empty", {Type{u"ab"}, Enter{}}, Back{}, {u"ab"}, 0, 2, true},
        {"delete_inside", {Type{u"abc"}, At{0, 1}}, Del{}, {u"ac"}, 0, 1, true},
        {"delete_joins", {Type{u"ab"}, Enter{}, Type{u"cd"}, At{0, 2}}, Del{}, {u"abcd"}, 0, 2, true},
        {"delete_joins_empty", {Type{u"ab"}, Enter{}, At{0, 2}}, Del{}, {u"ab"}, 0, 2, true},
        {"up_on_line_0", {Type{u"ab"}}, Key{VK_UP}, {u"ab"}, 0, 2, true},
        {"down_on_last_line", {Type{u"ab"}, Enter{}, Type{u"c"}}, Key{VK_DOWN}, {u"ab", u"c"}, 1, 1, true},
        {"left_at_start", {Type{u"ab"}, At{0, 0}}, Key{VK_LEFT}, {u"ab"}, 0, 0, true},
        {"right_at_end", {Type{u"ab"}}, Key{VK_RIGHT}, {u"ab"}, 0, 2, true},
        {"left_in_line", {Type{u"ab"}}, Key{VK_LEFT}, {u"ab"}, 0, 1, true},
        {"right_in_line", {Type{u"ab"}, At{0, 0}}, Key{VK_RIGHT}, {u"ab"}, 0, 1, true},
        {"left_wraps_up", {Type{u"ab"}, Enter{}, Type{u"c"}, At{1, 0}}, Key{VK_LEFT}, {u"ab", u"c"}, 0, 2, true},
        {"right_wraps_down", {Type{u"ab"}, Enter{}, Type{u"c"}, At{0, 2}}, Key{VK_RIGHT}, {u"ab", u"c"}, 1, 0, true},
        {"up_keeps_column", {Type{u"abc"}, Enter{}, Type{u"de"}}, Key{VK_UP}, {u"abc", u"de"}, 0, 2, true},
        {"other_key", {Type{u"ab"}}, Key{VK_HOME}, {u"ab"}, 0, 2, true},
        {"down_cuts_column",
         {Type{u"hello"}, Enter{}, Type{u"hi"}, Enter{}, Type{u"world!"}, At{0, 5}},
         Key{VK_DOWN},
         {u"hello", u"hi", u"world!"},
         1,
         2,
         true},
        {"down_keeps_cut_column",
         {Type{u"hello"}, Enter{}, Type{u"hi"}, Enter{}, Type{u"world!"}, At{0, 5}, Key{VK_DOWN}},
         Key{VK_DOWN},
         {u"hello", u"hi", u"world!"},
         2,
         2,
         true},
        {"pair_first_left_stops_inside", {Type{u"a" + kPair + u"b"}, Key{VK_LEFT}}, Key{VK_LEFT},
         {u"a" + kPair + u"b"}, 0, 2, true},
        {"pair_second_left_passes", {Type{u"a" + kPair + u"b"}, Key{VK_LEFT}, Key{VK_LEFT}}, Key{VK_LEFT},
         {u"a" + kPair + u"b"}, 0, 1, true},
        {"pair_right_twice", {Type{u"a" + kPair + u"b"}, At{0, 1}, Key{VK_RIGHT}}, Key{VK_RIGHT},
         {u"a" + kPair + u"b"}, 0, 3, true},
        {"pair_backspace_removes_half", {Type{u"a" + kPair + u"b"}, Key{VK_LEFT}}, Back{},
         {u"a" + kPair.substr(0, 1) + u"b"}, 0, 2, true},
        {"pair_delete_removes_half", {Type{u"a" + kPair + u"b"}, At{0, 1}}, Del{},
         {u"a" + kPair.substr(1, 1) + u"b"}, 0, 1, true},
    };
    return cases;
}

class EditTable : public EditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, ChangesLinesAndCaret)
{
    const EditCase& c = GetParam();
    CRotatedTextTool tool(&m_view);
    // Edits place a caret only while the tool is tracking, so without this call the `placed`
    // column could not be checked.
    BeginAt(tool, 300, 400);
    for (const Op& op : c.setup)
        Apply(tool, op);

    // A position no placement can produce: if it survives, nothing was placed.
    CRotatedCaret* caret = FindRotatedCaret(m_hwnd);
    // The caret is looked up after the setup steps and moved behind the tool's back, so that only
    // the last step can bring it back.
    ASSERT_NE(caret, nullptr);
    caret->MoveRotatedCaret(-777, -777);

    Apply(tool, c.last);
    EXPECT_EQ(Lines(tool), c.lines);
    EXPECT_EQ(tool.m_nCaretLine, c.line);
    EXPECT_EQ(tool.m_nCaretColumn, c.column);

    const POINT after = CaretPos();
    if (!c.placed) {
        // Still at the marker: the operation returned without placing the caret.
        EXPECT_EQ(after.x, -777);
        EXPECT_EQ(after.y, -777);
    } else {
        // Any point other than the marker proves a placement, even where line and column stayed
        // the same, as for Left at the start.
        EXPECT_FALSE(after.x == -777 && after.y == -777);
        // Placing again at the same line and column gives the same point.
        tool.PlaceCaret();
        EXPECT_EQ(CaretPos().x, after.x);
        EXPECT_EQ(CaretPos().y, after.y);
    }
}

// Rows are reported by name, so each name must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Editor, EditTable, ::testing::ValuesIn(EditCases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTest, NewToolHasOneEmptyLineAndNoCaret)
{
    CRotatedTextTool tool(&m_view);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u""});
    EXPECT_EQ(tool.m_nCaretLine, 0);
    EXPECT_EQ(tool.m_nCaretColumn, 0);
    // Tests that never call SetAngle rely on this default, with its line advance of (11, 11).
    EXPECT_EQ(tool.m_nAngle, 45);
    EXPECT_EQ(tool.m_bFirstRender, 1);
    EXPECT_EQ(tool.m_bImeResult, 0);
    EXPECT_EQ(tool.m_pBackground, nullptr);
    EXPECT_EQ(tool.m_pDC, nullptr);
    EXPECT_EQ(FindRotatedCaret(m_hwnd), nullptr);
}

TEST_F(EditorTest, SetAngleStoresAnyIntAndMovesNothing)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 100, 100);
    tool.InsertText(CString(u"ab"));
    const POINT before = CaretPos();
    // The angle is kept as given, not reduced to one turn: 405 stays 405, and the extremes of int
    // are accepted. The caret keeps its old point because SetAngle does not place it; a later
    // placement uses the new angle.
    for (int angle : {0, -45, 405, INT_MIN, INT_MAX}) {
        tool.SetAngle(angle);
        EXPECT_EQ(tool.m_nAngle, angle);
        EXPECT_EQ(CaretPos().x, before.x);
        EXPECT_EQ(CaretPos().y, before.y);
    }
}

TEST_F(EditorTest, ContinuesAtOldLineAndColumnAfterNewClick)
{
    CRotatedTextTool tool(&m_view);
    BeginAt(tool, 100, 100);
    Type(tool, u"ab\rcd");
    tool.MoveCaret(VK_LEFT);
    tool.OnEndTrack(-1);

    // A new anchor moves the block but resets neither the lines nor the caret's place in them, so
    // "X" goes in at column 1, giving "cXd" with the caret at column 2.
    BeginAt(tool, 500, 500);
    Type(tool, u"X");
    EXPECT_EQ(Lines(tool), (std::vector<std::u16string>{u"ab", u"cXd"}));
    EXPECT_EQ(tool.m_nCaretLine, 1);
    EXPECT_EQ(tool.m_nCaretColumn, 2);
}

} // namespace
