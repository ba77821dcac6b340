// A keystroke's rendering that redraws only what the change of the text and
// the frame's move can alter, over the saved background; the result equals a
// full rendering.
#include "CRotatedTextTool.h"

#include "DamageArea.h"
#include "EditorStep.h"

using namespace EditorStep;

bool CRotatedTextTool::BackgroundServes(CDC* dc, const DrawState& state, const CRect& frame) const
{
    // The saved pixels must cover the old frame wherever it shows, and the
    // bitmap must hold the new one without being made again from a screen
    // that still shows the old text.
    CRect oldShown, newShown;
    oldShown.IntersectRect(m_rcBackground, state.clip);
    newShown.IntersectRect(frame, state.clip);
    BITMAP bm{};
    if (!m_pBackground || !m_pBackground->m_hObject || !m_pBackground->GetBitmap(&bm) ||
        bm.bmPlanes != dc->GetDeviceCaps(PLANES) || bm.bmBitsPixel != dc->GetDeviceCaps(BITSPIXEL) ||
        m_rcSaved != oldShown || newShown.IsRectEmpty() || !ContainsRect(m_rcBitmap, newShown))
        return false;
    const bool frameMoved = frame != m_rcBackground;
    return !frameMoved || (state.penWidth >= 0 && state.fillKeeps);
}

bool CRotatedTextTool::AddChangedInk(CDC* dc, const DrawState& state,
                                     const std::vector<TextBoundsCache::OldLine>& changes, DamageArea& damage) const
{
    // A line's ink lies within its cell widened by half a line height on
    // every side; that is checked against its measured outline below. A
    // change of the text from a column on moves the ink from the unit before
    // it (shaping joins neighbours) to the end of the longer of the two.
    const int angle = state.layout.angle;
    const double h = kLineHeight;
    const double margin = h / 2;
    for (const TextBoundsCache::OldLine& old : changes) {
        const CString& now = m_lines[old.index];
        const std::optional<CRect> box = m_bounds.LineBox(old.index);
        if ((!old.text.IsEmpty() && !old.box) || (!now.IsEmpty() && !box))
            return false;
        const POINT origin = TextBoundsCache::LineOrigin(state.layout.start, state.layout.advance, old.index);
        const int oldWidth = dc->GetTextExtent(old.text).cx;
        const int newWidth = dc->GetTextExtent(now).cx;
        if (old.box && !ContainsRect(DamageArea::StripBox(origin, angle, -margin, oldWidth + margin, -margin,
                                                          h + margin),
                                     *old.box))
            return false;
        if (box && !ContainsRect(DamageArea::StripBox(origin, angle, -margin, newWidth + margin, -margin, h + margin),
                                 *box))
            return false;
        int same = 0;
        const int shorter = std::min(old.text.GetLength(), now.GetLength());
        while (same < shorter && old.text[same] == now[same])
            ++same;
        if (same == old.text.GetLength() && same == now.GetLength())
            continue;
        const int from = std::max(0, same - 2);
        const int fromX = from ? dc->GetTextExtent(now.Left(from)).cx : 0;
        damage.AddStrip(origin, angle, fromX - margin, std::max(oldWidth, newWidth) + margin, -margin, h + margin);
    }
    return true;
}

void CRotatedTextTool::RedrawDamage(CDC* dc, const DrawState& state, const DamageArea& damage, const CRect& frame,
                                    const CRect& oldSaved)
{
    CMemoryDC memory(dc, m_pBackground);
    const CSize advance = state.layout.advance;
    for (const CRect& r : damage.Rects()) {
        // Everything in r is drawn anew over the background, as a full
        // rendering would draw it; outside the old frame the screen shows
        // the background already.
        CRect back;
        if (memory.IsReady() && back.IntersectRect(r, oldSaved))
            dc->BitBlt(back.left, back.top, back.Width(), back.Height(), &memory, back.left - m_rcBitmap.left,
                       back.top - m_rcBitmap.top, SRCCOPY);
        const int saved = dc->SaveDC();
        dc->IntersectClipRect(r.left, r.top, r.right, r.bottom);
        dc->Rectangle(frame.left, frame.top, frame.right, frame.bottom);
        DrawSyncedLines(dc, advance, r);
        dc->RestoreDC(saved);
    }
}

bool CRotatedTextTool::RenderChanges(CDC* dc, const DrawState& state,
                                     const std::vector<TextBoundsCache::OldLine>& changes, const CRect& frame)
{
    if (!BackgroundServes(dc, state, frame))
        return false;
    DamageArea damage;
    if (!AddChangedInk(dc, state, changes, damage))
        return false;
    if (frame != m_rcBackground)
        damage.AddOutlineChange(m_rcBackground, frame, state.penWidth);
    damage.ClipTo(state.clip);

    // Pixels the new frame takes in are saved as the screen shows them now,
    // before anything is drawn there; the bitmap holds the rest already.
    const CRect oldSaved = m_rcSaved;
    SaveBackground(dc, frame, oldSaved);
    CRect newShown;
    newShown.IntersectRect(frame, state.clip);
    if (m_rcSaved != newShown || damage.IsEmpty())
        return true; // the first cannot happen: the bitmap was checked above
    RedrawDamage(dc, state, damage, frame, oldSaved);
    return true;
}
