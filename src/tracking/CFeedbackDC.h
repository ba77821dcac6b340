// A short-lived surface that tracking feedback is drawn into. Normally an
// off-screen memory DC in the target's coordinates, filled with the target's
// background colour; on destruction only what was drawn is combined into the
// target, in one transfer with the given ternary raster operation, so erasing
// old feedback and drawing new feedback reach the screen together.
#pragma once

#include "afxwin.h"

// The one bitmap every surface draws into; it grows only when a surface needs
// more than it holds and keeps its bitmap until the process ends.
extern CBitmap s_bmpFeedback;

class CFeedbackDC : public CDC {
public:
    CFeedbackDC(CDC* targetDC, DWORD rop);
    ~CFeedbackDC() override;

    // Makes sure `bitmap` holds a bitmap of at least width x height device
    // pixels, compatible with `dc`. A replacement has exactly that size.
    static bool EnsureBitmapSize(CBitmap& bitmap, CDC* dc, int width, int height);

    CDC* m_pTargetDC = nullptr;
    DWORD m_dwRop = 0;
    CBitmap* m_pOldBitmap = nullptr;

private:
    void TakeOverTarget();
};
