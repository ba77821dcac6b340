// The edit reports of the line buffer: what keeps data per line trusts them to
// say which line changed and where lines moved.
#include "LineBuffer.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the text and caret before, a single edit, then the text, the caret and the
// report expected afterwards.
struct EditCase {
    const char* name;
    std::vector<const char16_t*> before;
    int line, column;
    char op; // i: insert "ab", b: backspace, d: delete, n: new line
    std::vector<const char16_t*> after;
    int afterLine, afterColumn;
    size_t changed, removed, inserted;
};

constexpr size_t kNone = LineEdit::kNone;

TEST(LineEdit, EachEditReportsTheLinesItTouched)
{
    const EditCase cases[] = {
        {"insert", {u"xy"}, 0, 1, 'i', {u"xaby"}, 0, 3, 0, kNone, kNone},
        {"backspace in a line", {u"a", u"xy"}, 1, 2, 'b', {u"a", u"x"}, 1, 1, 1, kNone, kNone},
        {"backspace joins", {u"a", u"xy"}, 1, 0, 'b', {u"axy"}, 0, 1, 0, 1, kNone},
        {"backspace at the start", {u"a"}, 0, 0, 'b', {u"a"}, 0, 0, kNone, kNone, kNone},
        {"delete in a line", {u"xy", u"b"}, 0, 0, 'd', {u"y", u"b"}, 0, 0, 0, kNone, kNone},
        {"delete joins", {u"xy", u"b", u"c"}, 0, 2, 'd', {u"xyb", u"c"}, 0, 2, 0, 1, kNone},
        {"delete at the end", {u"a", u"b"}, 1, 1, 'd', {u"a", u"b"}, 1, 1, kNone, kNone, kNone},
        {"new line splits", {u"a", u"xy"}, 1, 1, 'n', {u"a", u"x", u"y"}, 2, 0, 1, kNone, 2},
        {"first line", {}, -1, 0, 'n', {u""}, 0, 0, kNone, kNone, 0},
    };
    for (const EditCase& c : cases) {
        std::vector<CString> lines;
        for (const char16_t* l : c.before)
            lines.emplace_back(l);
        // Working copies, because the calls below move the caret through these arguments.
        int line = c.line, column = c.column;
        LineEdit edit;
        switch (c.op) {
        case 'i': edit = LineBuffer::Insert(lines, line, column, CString(u"ab")); break;
        case 'b': edit = LineBuffer::Delete(lines, line, column, true); break;
        case 'd': edit = LineBuffer::Delete(lines, line, column, false); break;
        default: edit = LineBuffer::Split(lines, line, column); break;
        }
        // Stops the test on a wrong count, since the loop below uses the index of lines for
        // c.after as well.
        ASSERT_EQ(lines.size(), c.after.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i] == c.after[i]) << c.name << " line " << i;
        EXPECT_EQ(line, c.afterLine) << c.name;
        EXPECT_EQ(column, c.afterColumn) << c.name;
        EXPECT_EQ(edit.changed, c.changed) << c.name;
        EXPECT_EQ(edit.removed, c.removed) << c.name;
        EXPECT_EQ(edit.inserted, c.inserted) << c.name;
        // Any() has to be false for the rows where nothing happens, such as backspace at the very
        // start, and true as soon as one index is set. The first-line row sets only inserted, to
        // index 0, so a zero index must still count as a change.
        EXPECT_EQ(edit.Any(), c.changed != kNone || c.removed != kNone || c.inserted != kNone) << c.name;
    }
}

} // namespace
