// The input-method manager: a window's input context and its composition strings.
#pragma once

#include "windef.h"
#include "wingdi.h"

// ImmGetCompositionStringW indices; also the lParam bits of WM_IME_COMPOSITION.
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;

constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// Candidate window placement styles.
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_CANDIDATEPOS = 0x0040;
constexpr DWORD CFS_EXCLUDE = 0x0080;

struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos; // client coordinates
    RECT rcArea;        // client coordinates; with CFS_EXCLUDE the caret's box
};

HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// Size in bytes of the string asked for, without a terminator; with a buffer,
// copies at most `bufferSize` bytes and returns the bytes copied.
LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buffer, DWORD bufferSize);
// Where the input method's candidate window should open. With CFS_EXCLUDE,
// rcArea is what it must not cover: the input method's windows open below
// that rectangle at its left edge (above it where the screen has no room),
// and so does the composition window.
BOOL ImmSetCandidateWindow(HIMC himc, const CANDIDATEFORM* form);
// The font of the composition window, which shows the string being composed
// where the input method leaves that to the program.
BOOL ImmSetCompositionFontW(HIMC himc, const LOGFONTW* font);
