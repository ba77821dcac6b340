// A memory DC compatible with a target DC, with a bitmap selected into it for
// the object's life; the bitmap is deselected and the DC deleted at the end.
// Not ready (no handle) when the DC could not be made. The off-screen
// surfaces (the paint buffer, the feedback surface) are memory DCs of their
// own and share only the mapping.
#pragma once

#include "CDC.h"

class CMemoryDC : public CDC {
public:
    CMemoryDC(CDC* target, CBitmap* bitmap);
    ~CMemoryDC() override;
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    bool IsReady() const { return m_hDC != nullptr; }

    // Gives `dc` the target's mapping mode, window origin and extents, with
    // its viewport origin moved so that the target's device pixel
    // `deviceOrigin` is the first pixel of `dc`: a memory DC whose bitmap
    // holds part of the target then takes the target's logical coordinates.
    static void MapLike(CDC& dc, const CDC& target, POINT deviceOrigin);

private:
    CBitmap* m_pOldBitmap = nullptr;
};
