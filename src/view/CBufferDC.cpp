/*
 * Sets up a memory bitmap with the target's mapping and the area's corner as origin, so callers
 * draw in the target's own logical coordinates. The destructor copies it back, so the target must
 * outlive this object. A printing target lends its handles instead.
 */
#include "CBufferDC.h"

CBufferDC::CBufferDC(CDC* target, const RECT* area)
    : m_pTargetDC(target), m_bOffscreen(!target->IsPrinting())
{
    if (area)
        m_rcArea = *area;
    else
        target->GetClipBox(&m_rcArea);

    if (m_bOffscreen) {
        CreateCompatibleDC(target);
        // The bitmap needs its size in pixels, while the fill and the final copy need logical
        // units, hence the conversion back below.
        target->LPtoDP(&m_rcArea);
        m_bmpBuffer.CreateCompatibleBitmap(target, m_rcArea.Width(), m_rcArea.Height());
        m_pOldBitmap = SelectObject(&m_bmpBuffer);
        CMemoryDC::MapLike(*this, *target, CPoint(0, 0));
        // The area's corner is the bitmap's first pixel by the window origin.
        target->DPtoLP(&m_rcArea);
        SetWindowOrg(m_rcArea.left, m_rcArea.top);
        SetViewportOrg(0, 0);
    } else {
        m_bPrinting = target->m_bPrinting;
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
    }

    FillSolidRect(&m_rcArea, target->GetBkColor());
}

CBufferDC::~CBufferDC()
{
    if (m_bOffscreen) {
        m_pTargetDC->BitBlt(m_rcArea.left, m_rcArea.top, m_rcArea.Width(), m_rcArea.Height(), this,
                            m_rcArea.left, m_rcArea.top, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted.
        if (m_pOldBitmap)
            SelectObject(m_pOldBitmap);
    } else {
        // The handles are the target's; the base must not delete them.
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
    }
    m_bmpBuffer.DeleteObject();
}
