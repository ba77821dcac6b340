#include "CFeedbackDC.h"

// Constant-initialised: usable before main, and it needs no Qt until its
// first bitmap is made. The earliest priority registers its teardown before
// any other process-wide object's, so it is the last one to go.
__attribute__((init_priority(101))) constinit CBitmap s_bmpFeedback;

namespace {

// Two device units in the surface's logical terms, for the margin that
// non-text mapping modes need against rounding at the edges.
CSize DeviceMargin(const CDC& dc)
{
    CSize margin(2, 2);
    dc.DPtoLP(&margin);
    return margin;
}

} // namespace

bool CFeedbackDC::EnsureBitmapSize(CBitmap& bitmap, CDC* dc, int width, int height)
{
    if (bitmap.GetSafeHandle() != nullptr) {
        BITMAP info{};
        bitmap.GetBitmap(&info);
        if (width <= info.bmWidth && height <= info.bmHeight)
            return true;
        bitmap.DeleteObject();
    }
    return bitmap.CreateCompatibleBitmap(dc, width, height) != FALSE;
}

CFeedbackDC::CFeedbackDC(CDC* targetDC, DWORD rop)
    : m_pTargetDC(targetDC), m_dwRop(rop), m_pOldBitmap(nullptr)
{
    if (targetDC == nullptr || targetDC->GetSafeHdc() == nullptr)
        return;

    if (targetDC->IsPrinting()) {
        if (targetDC->m_hDC != targetDC->m_hAttribDC) {
            SetOutputDC(targetDC->m_hDC);
            SetAttribDC(targetDC->m_hAttribDC);
        } else {
            TakeOverTarget();
        }
        return;
    }

    CRect deviceClip;
    targetDC->GetClipBox(&deviceClip);
    targetDC->LPtoDP(&deviceClip);
    deviceClip.NormalizeRect();
    if (!EnsureBitmapSize(s_bmpFeedback, targetDC, deviceClip.Width(), deviceClip.Height())) {
        TakeOverTarget();
        return;
    }

    // Without a memory DC there is no off-screen surface; draw on the target
    // itself, as when the bitmap cannot be had.
    if (!CreateCompatibleDC(targetDC)) {
        TakeOverTarget();
        return;
    }
    m_pOldBitmap = SelectObject(&s_bmpFeedback);

    // The bitmap covers the clip box only: the clip box's top-left device
    // pixel is the bitmap's first, whatever the scroll position. Logical
    // coordinates stay those of the target.
    CMemoryDC::MapLike(*this, *targetDC, deviceClip.TopLeft());
    const int mapMode = GetMapMode();

    const COLORREF background = targetDC->GetBkColor();
    CRect fill;
    targetDC->GetClipBox(&fill);
    fill.NormalizeRect();
    if (mapMode != MM_TEXT) {
        const CSize margin = DeviceMargin(*this);
        fill.InflateRect(margin.cx, margin.cy);
    }
    FillSolidRect(&fill, background);

    SetBoundsRect(nullptr, DCB_ENABLE | DCB_ACCUMULATE | DCB_RESET);
}

void CFeedbackDC::TakeOverTarget()
{
    Attach(m_pTargetDC->Detach());
}

CFeedbackDC::~CFeedbackDC()
{
    if (m_pTargetDC == nullptr)
        return;

    if (m_hDC == nullptr)
        return; // the target had no handle to begin with

    if (m_pTargetDC->m_hDC == nullptr) {
        // Taken over: the handle goes back to its owner.
        m_pTargetDC->Attach(Detach());
        return;
    }

    if (m_hDC == m_pTargetDC->m_hDC) {
        // Borrowed: both handles stay the target's.
        ReleaseOutputDC();
        ReleaseAttribDC();
        return;
    }

    CRect drawn;
    GetBoundsRect(&drawn, DCB_RESET);
    drawn.NormalizeRect();
    CRect clip;
    m_pTargetDC->GetClipBox(&clip);
    clip.NormalizeRect();
    CRect transfer;
    if (transfer.IntersectRect(drawn, clip)) {
        if (GetMapMode() != MM_TEXT) {
            const CSize margin = DeviceMargin(*this);
            transfer.InflateRect(margin.cx, margin.cy);
        }
        m_pTargetDC->BitBlt(transfer.left, transfer.top, transfer.Width(), transfer.Height(), this,
                            transfer.left, transfer.top, m_dwRop);
    }
    if (m_pOldBitmap != nullptr)
        SelectObject(m_pOldBitmap);
    // The base destructor deletes the memory DC; s_bmpFeedback keeps its bitmap.
}
