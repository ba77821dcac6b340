// The editor's text as a list of lines with a caret at a line and a column,
// and the edits the keys make to it. Each edit says which lines it touched, so
// that whatever is kept per line (the measured bounds) can follow it.
#pragma once

#include "afxwin.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct LineEdit {
    static constexpr size_t kNone = SIZE_MAX;
    size_t changed = kNone;  // the line whose text changed
    size_t removed = kNone;  // a line taken out; the lines after it move up
    size_t inserted = kNone; // a line put in; the lines from there move down

    bool Any() const { return changed != kNone || removed != kNone || inserted != kNone; }
    // The first line whose index differs from before the edit.
    size_t MovedFrom() const { return removed < inserted ? removed : inserted; }
};

// The caret is (line, column): 0 <= line < lines.size(), 0 <= column <= that
// line's length. Every edit keeps it so.
namespace LineBuffer {

// Inserts `text` at the caret and puts the caret after it.
LineEdit Insert(std::vector<CString>& lines, int line, int& column, const CString& text);
// Moves the caret for an arrow key; other keys leave it.
void Move(const std::vector<CString>& lines, int& line, int& column, UINT key);
// Removes the unit before (backspace) or after the caret, joining two lines at
// a line's edge. Nothing changes at the very start or end of the text.
LineEdit Delete(std::vector<CString>& lines, int& line, int& column, bool backspace);
// Splits the caret's line at the caret (on an empty list, adds the first
// line); the caret goes to the start of the new line.
LineEdit Split(std::vector<CString>& lines, int& line, int& column);

} // namespace LineBuffer
