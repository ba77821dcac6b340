/*
 * Edits a list of strings in place and carries the caret's line and column along, keeping no state
 * of its own. Insert, Delete and Split return a LineEdit whose indices let per-line data follow
 * the change, while Move touches only the caret. Lines are indexed unchecked, so the caret must be
 * in range on entry.
 */
#include "LineBuffer.h"

#include <algorithm>

namespace LineBuffer {

LineEdit Insert(std::vector<CString>& lines, int line, int& column, const CString& text)
{
    lines[size_t(line)].Insert(column, text);
    column += text.GetLength();
    return LineEdit{.changed = size_t(line)};
}

void Move(const std::vector<CString>& lines, int& line, int& column, UINT key)
{
    const int last = int(lines.size()) - 1;
    const int length = lines[size_t(line)].GetLength();
    switch (key) {
    case VK_LEFT:
        if (column > 0) {
            --column;
        } else if (line > 0) {
            --line;
            column = lines[size_t(line)].GetLength();
        }
        break;
    case VK_UP:
        if (line > 0) {
            --line;
            // The wider column is not remembered: going from column 9 through a line of length 3
            // comes back at 3.
            column = std::min(column, lines[size_t(line)].GetLength());
        }
        break;
    case VK_RIGHT:
        if (column < length) {
            ++column;
        } else if (line < last) {
            ++line;
            column = 0;
        }
        break;
    case VK_DOWN:
        if (line < last) {
            ++line;
            column = std::min(column, lines[size_t(line)].GetLength());
        }
        break;
    default:
        break;
    }
}

namespace {

// Appends line `at` + 1 to line `at` and takes it out of the list.
LineEdit JoinWithNext(std::vector<CString>& lines, size_t at)
{
    // Needs a line after `at`; `removed` is its index before the erase.
    lines[at].Append(lines[at + 1]);
    lines.erase(lines.begin() + std::ptrdiff_t(at + 1));
    return LineEdit{.changed = at, .removed = at + 1};
}

} // namespace

LineEdit Delete(std::vector<CString>& lines, int& line, int& column, bool backspace)
{
    const size_t at = size_t(line);
    if (backspace) {
        if (column > 0) {
            --column;
            lines[at].Delete(column, 1);
            return LineEdit{.changed = at};
        }
        if (line == 0)
            return LineEdit{};
        // Taken before the join, while the length still marks the seam: "ab" and "cd" give "abcd"
        // with the caret at column 2.
        column = lines[at - 1].GetLength();
        line = int(at) - 1;
        return JoinWithNext(lines, at - 1);
    }
    if (column == lines[at].GetLength()) {
        if (at + 1 == lines.size())
            return LineEdit{};
        return JoinWithNext(lines, at);
    }
    lines[at].Delete(column, 1);
    return LineEdit{.changed = at};
}

LineEdit Split(std::vector<CString>& lines, int& line, int& column)
{
    LineEdit edit;
    CString tail;
    if (!lines.empty()) {
        CString& current = lines[size_t(line)];
        const int rest = current.GetLength() - column;
        tail = current.Right(rest);
        current.Delete(column, rest);
        edit.changed = size_t(line);
    }
    // On an empty list `line` must come in as -1, so that this makes it 0, the only valid place to
    // insert.
    ++line;
    lines.insert(lines.begin() + line, tail);
    edit.inserted = size_t(line);
    column = 0;
    return edit;
}

} // namespace LineBuffer
