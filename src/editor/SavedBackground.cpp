// The screen's pixels under the frame, kept so that the next rendering can
// put them back before it draws anew.
#include "CRotatedTextTool.h"

#include <vector>

namespace {

// The parts of `outer` outside `inner`, where inner lies within outer.
std::vector<CRect> Outside(const CRect& outer, const CRect& inner)
{
    if (inner.IsRectEmpty())
        return {outer};
    std::vector<CRect> parts = {
        CRect(outer.left, outer.top, outer.right, inner.top),
        CRect(outer.left, inner.bottom, outer.right, outer.bottom),
        CRect(outer.left, inner.top, inner.left, inner.bottom),
        CRect(inner.right, inner.top, outer.right, inner.bottom),
    };
    std::erase_if(parts, [](const CRect& r) { return r.IsRectEmpty(); });
    return parts;
}

bool Contains(const CRect& outer, const CRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

void CRotatedTextTool::SaveBackground(CDC* dc, const RECT& rect, const RECT& held)
{
    CRect clip;
    dc->GetClipBox(&clip);
    CRect part;
    part.IntersectRect(rect, clip);
    if (!m_pBackground)
        m_pBackground = new CBitmap;
    m_rcSaved = CRect();
    if (part.IsRectEmpty())
        return;

    CRect already;
    already.IntersectRect(held, part);
    const int planes = dc->GetDeviceCaps(PLANES);
    const int bitsPerPixel = dc->GetDeviceCaps(BITSPIXEL);
    BITMAP bm{};
    if (!m_pBackground->m_hObject || !m_pBackground->GetBitmap(&bm) || bm.bmPlanes != planes ||
        bm.bmBitsPixel != bitsPerPixel || !Contains(m_rcBitmap, part)) {
        // The bitmap maps the DC's whole visible area, so that it serves
        // every later frame there without being made again.
        delete m_pBackground;
        m_pBackground = new CBitmap;
        m_rcBitmap = clip;
        if (!m_pBackground->CreateBitmap(clip.Width(), clip.Height(), UINT(planes), UINT(bitsPerPixel), nullptr)) {
            m_rcBitmap = part;
            if (!m_pBackground->CreateBitmap(part.Width(), part.Height(), UINT(planes), UINT(bitsPerPixel),
                                             nullptr)) {
                m_rcBitmap = CRect();
                return;
            }
        }
        already = CRect();
    }

    CMemoryDC memory(dc, m_pBackground);
    if (!memory.IsReady())
        return;
    // Where the restore has just put the bitmap's own pixels back, the screen
    // and the bitmap agree already.
    for (const CRect& r : Outside(part, already))
        memory.BitBlt(r.left - m_rcBitmap.left, r.top - m_rcBitmap.top, r.Width(), r.Height(), dc, r.left, r.top,
                      SRCCOPY);
    m_rcSaved = part;
}

void CRotatedTextTool::RestoreBackground(CDC* dc)
{
    if (!m_pBackground || !m_pBackground->m_hObject || m_rcSaved.IsRectEmpty())
        return;
    CMemoryDC memory(dc, m_pBackground);
    if (!memory.IsReady())
        return;
    dc->BitBlt(m_rcSaved.left, m_rcSaved.top, m_rcSaved.Width(), m_rcSaved.Height(), &memory,
               m_rcSaved.left - m_rcBitmap.left, m_rcSaved.top - m_rcBitmap.top, SRCCOPY);
}
