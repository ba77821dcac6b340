#include "CMemoryDC.h"

#include "CBitmap.h"

CMemoryDC::CMemoryDC(CDC* target, CBitmap* bitmap)
{
    if (CreateCompatibleDC(target) && bitmap)
        m_pOldBitmap = SelectObject(bitmap);
}

CMemoryDC::~CMemoryDC()
{
    if (m_pOldBitmap)
        SelectObject(m_pOldBitmap);
}

void CMemoryDC::MapLike(CDC& dc, const CDC& target, POINT deviceOrigin)
{
    dc.SetMapMode(target.GetMapMode());
    dc.SetWindowOrg(target.GetWindowOrg());
    // Fixed mapping modes ignore the extents.
    dc.SetWindowExt(target.GetWindowExt());
    dc.SetViewportExt(target.GetViewportExt());
    const CPoint viewportOrg = target.GetViewportOrg();
    dc.SetViewportOrg(viewportOrg.x - deviceOrigin.x, viewportOrg.y - deviceOrigin.y);
}
