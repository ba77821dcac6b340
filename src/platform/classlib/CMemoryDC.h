// A memory DC compatible with a target DC, with a bitmap selected into it for
// the object's life; the bitmap is deselected and the DC deleted at the end.
// Not ready (no handle) when the DC could not be made.
#pragma once

#include "CDC.h"

class CMemoryDC : public CDC {
public:
    CMemoryDC(CDC* target, CBitmap* bitmap);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    bool IsReady() const { return m_hDC != nullptr; }

private:
    CBitmap* m_pOldBitmap = nullptr;
};
