// The text drawn turned by the angle: with a frame over the saved background
// while editing (RenderText), and plain when the view paints (Draw).
#include "CRotatedTextTool.h"

#include "CRotatedCaret.h"
#include "DamageArea.h"
#include "EditorAngle.h"
#include "RotatedCaretRegistry.h"
#include "EditorStep.h"
#include "Rotation.h"

#include <vector>

using namespace EditorStep;

// The reduced angle reaches the font only as lfEscapement, in tenths of a degree: -90 becomes 270
// and then 2700. Copying the face takes its terminating zero along.
LOGFONTW CRotatedTextTool::EditorFont(int angle)
{
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWidth = 0;
    lf.lfEscapement = EditorAngle::Escapement(angle);
    lf.lfOrientation = 0;
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = 0;
    lf.lfUnderline = 0;
    lf.lfStrikeOut = 0;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    const WCHAR face[] = u"\u5B8B\u4F53"; // Song
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

// Turns the device line height, converted to logical units, by the matrix angle. With one unit per
// pixel, 0 degrees gives (0, 16) and 90 degrees gives (16, 0).
CSize CRotatedTextTool::GetLineAdvance(CDC* dc) const
{
    CSize height(0, kLineHeight);
    dc->DPtoLP(&height);
    const POINT advance = RotatedVector(POINT{0, height.cy}, EditorAngle::MatrixDegrees(m_nAngle));
    return CSize(advance.x, advance.y);
}

// Because the maxima start at 0, points with x from -50 to -10 give left -50 but right 0. A path
// without points, or a failed GetPath, gives (0, 0, 9999999, 9999999).
CRect CRotatedTextTool::GetPathBounds(CDC* dc)
{
    const int count = dc->GetPath(nullptr, nullptr, 0);
    LONG minX = kNoMinimum, minY = kNoMinimum, maxX = 0, maxY = 0;
    if (count > 0) {
        std::vector<POINT> points(static_cast<size_t>(count));
        std::vector<BYTE> types(static_cast<size_t>(count));
        const int got = dc->GetPath(points.data(), types.data(), count);
        for (int i = 0; i < got && i < count; ++i) {
            const POINT& p = points[size_t(i)];
            if (p.x < minX) minX = p.x;
            if (p.x > maxX) maxX = p.x;
            if (p.y < minY) minY = p.y;
            if (p.y > maxY) maxY = p.y;
        }
    }
    return CRect(std::min(minX, maxX), std::min(minY, maxY), std::max(minX, maxX), std::max(minY, maxY));
}

TextBoundsCache::Layout CRotatedTextTool::LayoutOf(CDC* dc, CSize advance) const
{
    return TextBoundsCache::Layout{ReducedAngle(m_nAngle), TextBoundsCache::KeyOf(dc), m_ptStart, advance};
}

// Tries the cheap way first, redrawing only changed lines through RenderChanges. Otherwise it
// restores the old background, saves the new one, then draws the frame and the lines over it.
void CRotatedTextTool::RenderText()
{
    CDC* dc = m_pDC;
    if (!dc)
        return;
    // The caret must be gone before any pixels are saved, or it would become part of the
    // background.
    HideCaret(dc);
    bool restore = !m_bFirstRender;
    // Stale pixels must not be put back. The window paints itself without the text instead, and
    // the restore is skipped.
    if (restore && m_bBackgroundStale) {
        RepaintWithoutText();
        restore = false;
    }
    SelectedFont font(dc, m_nAngle);
    const CSize advance = GetLineAdvance(dc);
    const TextBoundsCache::Layout layout = LayoutOf(dc, advance);
    const std::optional<DrawState> state = DrawStateOf(dc, layout);
    // Must run before Sync, which replaces the old measurements that these changes are told from.
    std::optional<std::vector<TextBoundsCache::OldLine>> changes;
    if (restore && state && m_lastDraw == state)
        changes = m_bounds.TextChangesSince(layout, m_lines.size());
    // Stays empty until a rendering is complete, so that an unfinished one is never taken as a
    // base for partial drawing.
    m_lastDraw.reset();
    m_bounds.Sync(dc, m_lines, layout);

    // The bounds of the whole block's outline, as a path of it would give
    // them: the maxima start at 0 and the minima at kNoMinimum.
    LONG minX = kNoMinimum, minY = kNoMinimum, maxX = 0, maxY = 0;
    const std::optional<CRect> extent = m_bounds.Extent();
    if (extent) {
        minX = std::min(minX, extent->left);
        minY = std::min(minY, extent->top);
        maxX = std::max(maxX, extent->right);
        maxY = std::max(maxY, extent->bottom);
    }
    // The sums are made in 64 bits so that the margin cannot overflow. An extent of (20, 30, 80,
    // 46) gives the frame (18, 28, 82, 48).
    const CRect frame(ClampToInt(int64_t(std::min(minX, maxX)) - kFrameMargin),
                      ClampToInt(int64_t(std::min(minY, maxY)) - kFrameMargin),
                      ClampToInt(int64_t(std::max(minX, maxX)) + kFrameMargin),
                      ClampToInt(int64_t(std::max(minY, maxY)) + kFrameMargin));

    // `changes` is filled only when `state` has a value, so `*state` is valid here. If
    // RenderChanges returns false, the full drawing below follows.
    if (changes && extent && RenderChanges(dc, *state, *changes, frame)) {
        m_rcBackground = frame;
        m_lastDraw = state;
        NoteSaved();
        return;
    }

    CRect held; // where the bitmap and the screen agree after the restore
    m_bFirstRender = 0;
    if (restore) {
        RestoreBackground(dc);
        // Only a plain rectangle of visibility is written whole by the copy.
        CRect clip;
        if (dc->GetClipBox(&clip) == SIMPLEREGION)
            held.IntersectRect(m_rcSaved, clip);
    }
    if (extent) {
        // Has to come before Rectangle and the text, which would otherwise be saved as background.
        // Pixels inside `held` are not copied again.
        SaveBackground(dc, frame, held);
    } else {
        // An outline without points spans (-2, -2, 10000001, 10000001): no
        // bitmap of that size can be held, so nothing is saved for it.
        delete m_pBackground;
        m_pBackground = new CBitmap;
        m_rcSaved = CRect();
        m_rcBitmap = CRect();
    }

    dc->Rectangle(frame.left, frame.top, frame.right, frame.bottom);

    // Every entry was brought up to date for this DC above.
    CRect clip;
    dc->GetClipBox(&clip);
    DrawSyncedLines(dc, advance, clip);
    m_rcBackground = frame;
    m_lastDraw = state;
    NoteSaved();
}

// Call it once the background is saved and m_rcBackground is set: NoteRepaint judges later paints
// against both, and m_bRendered lets Draw turn to DrawEditing.
void CRotatedTextTool::NoteSaved()
{
    m_savedUnder = ShownNow();
    m_bBackgroundStale = false;
    m_bRendered = true;
}

// Decides whether a plain paint has made the saved pixels unusable, in which case the next
// RenderText repaints the window instead of restoring them.
void CRotatedTextTool::NoteRepaint(CDC* dc)
{
    if (m_bFirstRender || m_bBackgroundStale)
        return;
    if (!(ShownNow() == m_savedUnder)) {
        m_bBackgroundStale = true;
        return;
    }
    // The same text as at the saved rendering lies within its frame; the
    // saved pixels take it away where they cover all of the frame it shows.
    if (!m_bounds.Extent())
        return;
    CRect clip;
    dc->GetClipBox(&clip);
    CRect shown;
    // With a frame reaching x = 82 but pixels saved only up to 60, a paint whose clip reaches 100
    // shows text the restore could not remove.
    if (shown.IntersectRect(m_rcBackground, clip) && !ContainsRect(m_rcSaved, shown))
        m_bBackgroundStale = true;
}

void CRotatedTextTool::RepaintWithoutText()
{
    const HWND window = ViewWindow();
    if (!window)
        return;
    // UpdateWindow has the paint done before it returns, so the flag covers that paint, in which
    // Draw returns at once.
    m_bNoText = true;
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
    m_bNoText = false;
}

void CRotatedTextTool::HideCaret(CDC* dc)
{
    // The call toggles, so a caret already hidden, or one belonging to another DC, has to be left
    // alone.
    CRotatedCaret* caret = FindRotatedCaret(ViewWindow());
    if (caret && !caret->m_bHidden && caret->m_pDC == dc)
        caret->ToggleRotatedCaret();
}

void CRotatedTextTool::DrawEditing(CDC* dc)
{
    // The paint has just laid down the canvas alone: the truest background.
    SaveBackground(dc, m_rcBackground, CRect());
    NoteSaved();
    // This drawing went through another DC, so the next RenderText must take the full way.
    m_lastDraw.reset();

    // The paint DC borrows the editing DC's mode, pen, brush and colour, so that frame and text
    // look as RenderText draws them. All four are put back at the end.
    const int oldRop = dc->SetROP2(m_pDC->GetROP2());
    const HGDIOBJ oldPen = dc->SelectObject(m_pDC->GetCurrentObject(OBJ_PEN));
    const HGDIOBJ oldBrush = dc->SelectObject(m_pDC->GetCurrentObject(OBJ_BRUSH));
    const COLORREF oldColor = dc->SetTextColor(m_pDC->GetTextColor());
    dc->Rectangle(m_rcBackground.left, m_rcBackground.top, m_rcBackground.right, m_rcBackground.bottom);
    DrawLines(dc);
    // Drawn last, after the background was saved, so that a caret marked as shown is on the screen
    // again when it is next toggled.
    const CRotatedCaret* caret = FindRotatedCaret(ViewWindow());
    if (caret && !caret->m_bHidden && caret->m_pDC == m_pDC)
        caret->DrawRotatedCaret(dc);
    dc->SetTextColor(oldColor);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
}

// Gives the conditions two renderings must share for partial drawing, or none where the mapping
// mode or the clip rules it out.
std::optional<CRotatedTextTool::DrawState> CRotatedTextTool::DrawStateOf(CDC* dc,
                                                                         const TextBoundsCache::Layout& layout) const
{
    if (layout.key.mapMode != MM_TEXT)
        return std::nullopt;
    DrawState s;
    if (dc->GetClipBox(&s.clip) != SIMPLEREGION)
        return std::nullopt;
    s.device = dc->GetDeviceKey();
    s.layout = layout;
    s.rop2 = dc->GetROP2();
    s.textColor = dc->GetTextColor();
    s.pen = dc->GetCurrentObject(OBJ_PEN);
    s.brush = dc->GetCurrentObject(OBJ_BRUSH);
    LOGPEN pen{};
    if (s.pen && ::GetObjectW(s.pen, int(sizeof pen), &pen) == int(sizeof pen))
        s.penWidth = pen.lopnStyle == PS_NULL ? 0 : std::max<int>(1, pen.lopnWidth.x);
    LOGBRUSH brush{};
    // True when filling the frame leaves its inside unchanged. White under R2_NOTXORPEN does: 0x3C
    // xor 0xFF is 0xC3, and inverted that is 0x3C again.
    if (s.brush && ::GetObjectW(s.brush, int(sizeof brush), &brush) == int(sizeof brush))
        s.fillKeeps = brush.lbStyle == BS_HOLLOW || s.rop2 == R2_NOP ||
                      (brush.lbStyle == BS_SOLID && brush.lbColor == RGB(255, 255, 255) && s.rop2 == R2_NOTXORPEN);
    s.invalidation = ::GetWindowInvalidationSerial(ViewWindow());
    return s;
}

// Printing gets the plain lines and leaves the editing state untouched. A screen paint through
// another DC than the editing one, once something was rendered, redraws the frame too.
void CRotatedTextTool::Draw(CDC* dc)
{
    if (!dc || m_lines.empty() || m_bNoText)
        return;
    if (!dc->IsPrinting()) {
        if (m_pDC && m_bRendered && dc != m_pDC) {
            DrawEditing(dc);
            return;
        }
        NoteRepaint(dc);
    }
    DrawLines(dc);
}

void CRotatedTextTool::DrawLines(CDC* dc)
{
    SelectedFont font(dc, m_nAngle);
    const CSize advance = GetLineAdvance(dc);
    const TextBoundsCache::Layout layout = LayoutOf(dc, advance);
    CRect clip;
    dc->GetClipBox(&clip);
    // Entries synced for this very layout allow whole runs of lines to be skipped. Otherwise each
    // line is tested alone, and one with nothing known is drawn.
    if (m_bounds.IsSynced(layout, m_lines.size())) {
        DrawSyncedLines(dc, advance, clip);
        return;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const POINT origin = TextBoundsCache::LineOrigin(m_ptStart, advance, i);
        if (m_bounds.MayShow(i, m_lines[i], origin, layout, clip))
            dc->TextOut(origin.x, origin.y, m_lines[i].GetString(), m_lines[i].GetLength());
    }
}

// Needs the editor font selected and entries synced for this `advance`, since the cache's indexes
// are used directly on m_lines.
void CRotatedTextTool::DrawSyncedLines(CDC* dc, CSize advance, const CRect& clip)
{
    m_bounds.ForEachShown(clip, [&](size_t i) {
        const POINT origin = TextBoundsCache::LineOrigin(m_ptStart, advance, i);
        dc->TextOut(origin.x, origin.y, m_lines[i].GetString(), m_lines[i].GetLength());
    });
}
