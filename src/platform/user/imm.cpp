// Input contexts: one per window, holding the strings of the latest
// composition message taken from the queue.
#include "imm.h"

#include "UserWidget.h"
#include "UserWindow.h"

#include <algorithm>
#include <cstring>

namespace {

// A window's context has the window's own handle value.
UserWindow* contextWindow(HIMC himc)
{
    return UserRegistry::find(reinterpret_cast<HWND>(himc));
}

} // namespace

// The context is the window handle under another type, so nothing is allocated or counted, and a
// handle that is not live gives null.
HIMC ImmGetContext(HWND hwnd)
{
    return UserRegistry::find(hwnd) ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC himc)
{
    return UserRegistry::find(hwnd) && reinterpret_cast<HWND>(himc) == hwnd ? TRUE : FALSE;
}

// Sizes are in bytes, not characters: a three-unit string gives 6 when no buffer is passed, and a
// 5-byte buffer then receives 4 bytes. GCS_CURSORPOS is the exception, as its value is the return
// value itself and the buffer is not touched.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferSize)
{
    UserWindow* w = contextWindow(himc);
    if (!w)
        return IMM_ERROR_GENERAL;
    const std::u16string* text = nullptr;
    switch (index) {
    case GCS_RESULTSTR: text = &w->ime.result; break;
    case GCS_COMPSTR: text = &w->ime.composition; break;
    case GCS_CURSORPOS: return LONG(w->ime.cursor);
    default: return IMM_ERROR_GENERAL;
    }
    const size_t needed = text->size() * sizeof(char16_t);
    if (!buffer || bufferSize == 0)
        return LONG(needed);
    // Whole code units only, and never a terminator.
    const size_t copied = std::min<size_t>(needed, size_t(bufferSize) & ~size_t(1));
    std::memcpy(buffer, text->data(), copied);
    return LONG(copied);
}

BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form)
{
    UserWindow* w = contextWindow(himc);
    if (!w || !form)
        return FALSE;
    if (form->dwStyle & (CFS_EXCLUDE | CFS_RECT)) {
        w->ime.candidate = form->rcArea;
    } else if (form->dwStyle & (CFS_CANDIDATEPOS | CFS_POINT)) {
        const POINT p = form->ptCurrentPos;
        // A bare point is kept as a box one pixel wide and high, so both kinds of placement are
        // read from the same rectangle.
        w->ime.candidate = RECT{p.x, p.y, p.x + 1, p.y + 1};
    } else {
        // A style with none of the four bits, such as CFS_DEFAULT, withdraws the placement. The
        // old rectangle stays stored, and hasCandidate alone says whether it counts.
        w->ime.hasCandidate = false;
        return TRUE;
    }
    w->ime.hasCandidate = true;
    if (w->userWidget)
        w->userWidget->candidateMoved();
    return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font)
{
    UserWindow* w = contextWindow(himc);
    if (!w || !font)
        return FALSE;
    w->ime.font = *font;
    w->ime.hasFont = true;
    return TRUE;
}
