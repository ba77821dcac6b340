// The process-wide registry of rotated carets, at most one per window, and
// the blink timer's procedure.
#pragma once

#include "CRotatedCaret.h"

constexpr UINT_PTR ROTATED_CARET_TIMER_ID = 88888;

CRotatedCaret* CreateRotatedCaret(CDC* dc, HWND window, int x, int y, int penWidth, int length,
                                  int angle, UINT elapse);
CRotatedCaret* FindRotatedCaret(HWND window);
void RotatedCaretTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
void DestroyAllRotatedCarets();
