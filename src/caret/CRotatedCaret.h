// A blinking caret drawn as a short thick line at an angle. It draws with the
// DC's raster mode, so under R2_NOTXORPEN every second drawing erases the first.
#pragma once

#include "afxwin.h"

class CRotatedCaret {
public:
    int StartRotatedCaret(CDC* dc, int x, int y, HWND window, int penWidth, int length, int angle, UINT elapse);
    void ToggleRotatedCaret();
    // Draws the caret's line once with the DC's raster mode, without
    // changing whether it counts as shown: for a repaint that must show it
    // as the screen had it.
    void DrawRotatedCaret(CDC* dc) const;
    void MoveRotatedCaret(int x, int y);
    void StopRotatedCaret(HWND window);

    POINT m_ptPos{0, 0};
    CDC* m_pDC = nullptr;
    int m_nPenWidth = 0;
    int m_nLength = 0;
    int m_nAngle = 0;
    int m_bHidden = 1;
};
