// Off-screen paint buffer: everything drawn between construction and
// destruction lands on the target in one opaque copy. Printing targets are
// drawn on directly.
#pragma once

#include "afxwin.h"

class CBufferDC : public CDC {
public:
    explicit CBufferDC(CDC* target, const RECT* area = nullptr);
    ~CBufferDC() override;

    CBitmap m_bmpBuffer;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pTargetDC = nullptr;
    CRect m_rcArea;
    bool m_bOffscreen = false;
};
