#include "CRotatedTextTool.h"

#include "RotatedCaretRegistry.h"
#include "gdiplus.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int kLineHeight = 16;    // device units
constexpr int kCaretPenWidth = 3;  // device units
constexpr int kCaretLength = 16;
constexpr UINT kCaretBlink = 600;  // milliseconds
constexpr int kFrameMargin = 2;
constexpr LONG kNoMinimum = 9999999;

// A fresh matrix for one step, set to the identity as every sequence begins.
class StepMatrix {
public:
    StepMatrix()
    {
        if (m_scope.get())
            GdipSetMatrixElements(m_scope.get(), 1, 0, 0, 1, 0, 0);
    }
    GpMatrix* get() const { return m_scope.get(); }

private:
    GpMatrixScope m_scope;
};

int ClampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The editor font for one drawing step, selected into a DC and taken out
// again when the step ends.
class SelectedEditorFont {
public:
    SelectedEditorFont(CDC* dc, int angle) : m_dc(dc)
    {
        const LOGFONTW lf = CRotatedTextTool::EditorFont(angle);
        m_font.CreateFontIndirect(&lf);
        m_old = dc->SelectObject(&m_font);
        dc->SetBkMode(TRANSPARENT);
    }
    ~SelectedEditorFont()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    SelectedEditorFont(const SelectedEditorFont&) = delete;
    SelectedEditorFont& operator=(const SelectedEditorFont&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

} // namespace

CRotatedTextTool::CRotatedTextTool(CWnd* view) : CTrackTool(view)
{
    NewLine();
}

CRotatedTextTool::~CRotatedTextTool()
{
    delete m_pBackground;
    m_pBackground = nullptr;
    DestroyAllRotatedCarets();
}

int CRotatedTextTool::ReducedAngle(int angle)
{
    int64_t r = int64_t(angle) % 360;
    if (r < 0)
        r += 360;
    return int(r);
}

LOGFONTW CRotatedTextTool::EditorFont(int angle)
{
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWidth = 0;
    lf.lfEscapement = ReducedAngle(angle) * 10;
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

CSize CRotatedTextTool::GetLineAdvance(CDC* dc) const
{
    CSize height(0, kLineHeight);
    dc->DPtoLP(&height);
    StepMatrix matrix;
    GdipRotateMatrix(matrix.get(), -REAL(ReducedAngle(m_nAngle)), MatrixOrderPrepend);
    GpPoint advance{0, height.cy};
    GdipVectorTransformMatrixPointsI(matrix.get(), &advance, 1);
    return CSize(advance.X, advance.Y);
}

POINT CRotatedTextTool::LineOrigin(POINT start, CSize advance, size_t i)
{
    const int64_t k = int64_t(i);
    return POINT{ClampToInt(start.x + k * advance.cx), ClampToInt(start.y + k * advance.cy)};
}

// ---------------------------------------------------------------------------
// Edit operations

void CRotatedTextTool::InsertText(CString text)
{
    CString& line = m_lines[size_t(m_nCaretLine)];
    line.Insert(m_nCaretColumn, text);
    LineChanged(size_t(m_nCaretLine));
    m_nCaretColumn += text.GetLength();
    PlaceCaret();
}

void CRotatedTextTool::MoveCaret(UINT key)
{
    const int last = int(m_lines.size()) - 1;
    const int length = m_lines[size_t(m_nCaretLine)].GetLength();
    switch (key) {
    case VK_LEFT:
        if (m_nCaretColumn > 0) {
            --m_nCaretColumn;
        } else if (m_nCaretLine > 0) {
            --m_nCaretLine;
            m_nCaretColumn = m_lines[size_t(m_nCaretLine)].GetLength();
        }
        break;
    case VK_UP:
        if (m_nCaretLine > 0) {
            --m_nCaretLine;
            m_nCaretColumn = std::min(m_nCaretColumn, m_lines[size_t(m_nCaretLine)].GetLength());
        }
        break;
    case VK_RIGHT:
        if (m_nCaretColumn < length) {
            ++m_nCaretColumn;
        } else if (m_nCaretLine < last) {
            ++m_nCaretLine;
            m_nCaretColumn = 0;
        }
        break;
    case VK_DOWN:
        if (m_nCaretLine < last) {
            ++m_nCaretLine;
            m_nCaretColumn = std::min(m_nCaretColumn, m_lines[size_t(m_nCaretLine)].GetLength());
        }
        break;
    default:
        break;
    }
    PlaceCaret();
}

void CRotatedTextTool::DeleteChar(BOOL backspace)
{
    const size_t line = size_t(m_nCaretLine);
    if (backspace) {
        if (m_nCaretColumn > 0) {
            --m_nCaretColumn;
            m_lines[line].Delete(m_nCaretColumn, 1);
            LineChanged(line);
            PlaceCaret();
            return;
        }
        if (m_nCaretLine == 0)
            return;
        CString& above = m_lines[line - 1];
        m_nCaretColumn = above.GetLength();
        above.Append(m_lines[line]);
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(line));
        LineChanged(line - 1);
        if (line < m_lineBounds.size())
            m_lineBounds.erase(m_lineBounds.begin() + std::ptrdiff_t(line));
        LinesMovedFrom(line);
        m_nCaretLine = int(line) - 1;
        PlaceCaret();
        return;
    }

    CString& current = m_lines[line];
    const bool lastLine = line + 1 == m_lines.size();
    if (m_nCaretColumn == current.GetLength()) {
        if (lastLine)
            return;
        current.Append(m_lines[line + 1]);
        m_lines.erase(m_lines.begin() + std::ptrdiff_t(line + 1));
        if (line + 1 < m_lineBounds.size())
            m_lineBounds.erase(m_lineBounds.begin() + std::ptrdiff_t(line + 1));
        LinesMovedFrom(line + 1);
    } else {
        current.Delete(m_nCaretColumn, 1);
    }
    LineChanged(line);
    PlaceCaret();
}

void CRotatedTextTool::NewLine()
{
    CString tail;
    if (!m_lines.empty()) {
        CString& current = m_lines[size_t(m_nCaretLine)];
        const int rest = current.GetLength() - m_nCaretColumn;
        tail = current.Right(rest);
        current.Delete(m_nCaretColumn, rest);
        LineChanged(size_t(m_nCaretLine));
    }
    ++m_nCaretLine;
    m_lines.insert(m_lines.begin() + m_nCaretLine, tail);
    if (size_t(m_nCaretLine) <= m_lineBounds.size())
        m_lineBounds.insert(m_lineBounds.begin() + m_nCaretLine, LineBounds{});
    LinesMovedFrom(size_t(m_nCaretLine));
    m_nCaretColumn = 0;
    PlaceCaret();
}

void CRotatedTextTool::SetAngle(int angle)
{
    m_nAngle = angle;
}

// ---------------------------------------------------------------------------
// Tracking hooks

int CRotatedTextTool::OnBeginTrack(UINT, int, int)
{
    return 0;
}

int CRotatedTextTool::OnEndTrack(int result)
{
    const HWND window = m_pView ? m_pView->m_hWnd : nullptr;
    if (CRotatedCaret* caret = FindRotatedCaret(window))
        caret->StopRotatedCaret(window);
    // The DC belongs to the tracking that just ended; keep no pointer to it.
    m_pDC = nullptr;
    return result;
}

int CRotatedTextTool::OnMouseMessage(UINT, UINT, int, int)
{
    return 0;
}

int CRotatedTextTool::OnKeyMessage(UINT message, UINT wParam, UINT repeat, UINT flags)
{
    if (message == WM_KEYDOWN) {
        m_bImeResult = 0;
        switch (wParam) {
        case VK_BACK:
            DeleteChar(TRUE);
            RenderText();
            break;
        case VK_DELETE:
            DeleteChar(FALSE);
            RenderText();
            break;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            MoveCaret(wParam);
            break;
        default:
            break;
        }
    } else if (message == WM_CHAR && !m_bImeResult) {
        if (wParam == 0x0D) {
            NewLine();
            RenderText();
        } else if (wParam >= 0x20 && wParam <= 0x7E) {
            InsertText(CString(WCHAR(wParam)));
            RenderText();
        }
    }
    return CTrackTool::OnKeyMessage(message, wParam, repeat, flags);
}

int CRotatedTextTool::OnOtherMessage(MSG* msg)
{
    if (msg && msg->message == WM_IME_COMPOSITION) {
        const HWND window = m_pView ? m_pView->m_hWnd : nullptr;
        HIMC context = ImmGetContext(window);
        const LONG size = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        // A negative size is an error of the query: as good as no result.
        HGLOBAL block = nullptr;
        void* buffer = nullptr;
        SIZE_T bytes = 0;
        if (size > 0) {
            bytes = SIZE_T(size) + 2; // a LONG plus 2 always fits
            block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
            if (block)
                buffer = GlobalLock(block);
        }
        if (!buffer) {
            if (block)
                GlobalFree(block);
            m_bImeResult = 0;
            ImmReleaseContext(window, context);
        } else {
            ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer, DWORD(bytes));
            ImmReleaseContext(window, context);
            // The string is not terminated: stop at the first zero unit, and
            // never read past the block when its size is odd.
            const WCHAR* units = static_cast<const WCHAR*>(buffer);
            const size_t capacity = bytes / sizeof(WCHAR);
            size_t length = 0;
            while (length < capacity && units[length] != 0)
                ++length;
            InsertText(CString(units, int(length)));
            RenderText();
            m_bImeResult = 1;
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    // Dispatching may destroy the view and this tool: nothing may follow it.
    return CTrackTool::OnOtherMessage(msg);
}

void CRotatedTextTool::DrawFeedback(CDC* dc, UINT flags)
{
    if (flags & TF_BEGIN) {
        if (!dc)
            return;
        m_pDC = dc;
        const HWND window = m_pView ? m_pView->m_hWnd : nullptr;
        const int caretAngle = (450 - ReducedAngle(m_nAngle)) % 360;
        CreateRotatedCaret(dc, window, m_ptStart.x, m_ptStart.y, kCaretPenWidth, kCaretLength, caretAngle,
                           kCaretBlink);
        TellInputMethod(m_ptStart);
    } else if (flags & TF_END) {
        RenderText();
    }
}

// ---------------------------------------------------------------------------
// Caret placement

void CRotatedTextTool::PlaceCaret()
{
    CDC* dc = m_pDC;
    if (!dc || m_nCaretLine < 0 || size_t(m_nCaretLine) >= m_lines.size())
        return;
    const int angle = ReducedAngle(m_nAngle);
    SelectedEditorFont font(dc, angle);

    CSize height(0, kLineHeight);
    dc->DPtoLP(&height);
    const CString& line = m_lines[size_t(m_nCaretLine)];
    int width = 0;
    if (m_nCaretColumn > 0)
        width = dc->GetTextExtent(line.GetString(), std::min(m_nCaretColumn, line.GetLength())).cx;

    GpPoint point{ClampToInt(int64_t(m_ptStart.x) + width),
                  ClampToInt(int64_t(m_ptStart.y) + int64_t(m_nCaretLine) * height.cy)};
    {
        StepMatrix matrix;
        GdipTranslateMatrix(matrix.get(), REAL(m_ptStart.x), REAL(m_ptStart.y), MatrixOrderPrepend);
        GdipRotateMatrix(matrix.get(), -REAL(angle), MatrixOrderPrepend);
        GdipTranslateMatrix(matrix.get(), -REAL(m_ptStart.x), -REAL(m_ptStart.y), MatrixOrderPrepend);
        GdipTransformMatrixPointsI(matrix.get(), &point, 1);
    }

    const HWND window = m_pView ? m_pView->m_hWnd : nullptr;
    if (CRotatedCaret* caret = FindRotatedCaret(window))
        caret->MoveRotatedCaret(point.X, point.Y);
    TellInputMethod(POINT{point.X, point.Y});
    // Every edit ends here: screen readers hear of the text and the caret.
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    ::NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET, CHILDID_SELF);
}

// An input method opens its candidate window next to the caret's far end,
// that is on the side of the next line, clear of the text being typed.
void CRotatedTextTool::TellInputMethod(POINT caretPoint)
{
    const HWND window = m_pView ? m_pView->m_hWnd : nullptr;
    if (!window || !m_pDC)
        return;
    GpPoint along{kCaretLength, 0};
    {
        StepMatrix matrix;
        GdipRotateMatrix(matrix.get(), REAL((450 - ReducedAngle(m_nAngle)) % 360), MatrixOrderPrepend);
        GdipVectorTransformMatrixPointsI(matrix.get(), &along, 1);
    }
    POINT end{ClampToInt(int64_t(caretPoint.x) + along.X), ClampToInt(int64_t(caretPoint.y) + along.Y)};
    m_pDC->LPtoDP(&end, 1);

    HIMC context = ImmGetContext(window);
    if (!context)
        return;
    CANDIDATEFORM form{};
    form.dwIndex = 0;
    form.dwStyle = CFS_EXCLUDE;
    form.ptCurrentPos = end;
    form.rcArea = RECT{ClampToInt(int64_t(end.x) - 1), ClampToInt(int64_t(end.y) - 1),
                       ClampToInt(int64_t(end.x) + 1), ClampToInt(int64_t(end.y) + 1)};
    ImmSetCandidateWindow(context, &form);
    ImmReleaseContext(window, context);
}

// ---------------------------------------------------------------------------
// Rendering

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

    HDC memory = ::CreateCompatibleDC(dc->m_hDC);
    if (!memory)
        return;
    HGDIOBJ old = ::SelectObject(memory, m_pBackground->m_hObject);
    // Where the restore has just put the bitmap's own pixels back, the screen
    // and the bitmap agree already.
    for (const CRect& r : Outside(part, already))
        ::BitBlt(memory, r.left - m_rcBitmap.left, r.top - m_rcBitmap.top, r.Width(), r.Height(), dc->m_hDC, r.left,
                 r.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    m_rcSaved = part;
}

void CRotatedTextTool::RestoreBackground(CDC* dc)
{
    if (!m_pBackground || !m_pBackground->m_hObject || m_rcSaved.IsRectEmpty())
        return;
    HDC memory = ::CreateCompatibleDC(dc->m_hDC);
    if (!memory)
        return;
    HGDIOBJ old = ::SelectObject(memory, m_pBackground->m_hObject);
    ::BitBlt(dc->m_hDC, m_rcSaved.left, m_rcSaved.top, m_rcSaved.Width(), m_rcSaved.Height(), memory,
             m_rcSaved.left - m_rcBitmap.left, m_rcSaved.top - m_rcBitmap.top, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

CRotatedTextTool::DcKey CRotatedTextTool::KeyOf(CDC* dc)
{
    DcKey key;
    key.mapMode = dc->GetMapMode();
    key.windowOrg = dc->GetWindowOrg();
    key.viewportOrg = dc->GetViewportOrg();
    key.windowExt = dc->GetWindowExt();
    key.viewportExt = dc->GetViewportExt();
    key.dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    key.dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    key.textAlign = int(::GetTextAlign(dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC));
    return key;
}

bool CRotatedTextTool::Matches(const LineBounds& b, const CString& text, POINT origin, int angle,
                               const DcKey& key)
{
    return b.valid && b.origin.x == origin.x && b.origin.y == origin.y && b.angle == angle &&
           b.key.mapMode == key.mapMode && b.key.windowOrg.x == key.windowOrg.x &&
           b.key.windowOrg.y == key.windowOrg.y && b.key.viewportOrg.x == key.viewportOrg.x &&
           b.key.viewportOrg.y == key.viewportOrg.y && b.key.windowExt.cx == key.windowExt.cx &&
           b.key.windowExt.cy == key.windowExt.cy && b.key.viewportExt.cx == key.viewportExt.cx &&
           b.key.viewportExt.cy == key.viewportExt.cy && b.key.dpiX == key.dpiX && b.key.dpiY == key.dpiY &&
           b.key.textAlign == key.textAlign && b.text == text;
}

const CRotatedTextTool::LineBounds& CRotatedTextTool::BoundsOfLine(CDC* dc, size_t i, POINT origin, int angle,
                                                                   const DcKey& key)
{
    if (m_lineBounds.size() < m_lines.size())
        m_lineBounds.resize(m_lines.size());
    LineBounds& b = m_lineBounds[i];
    const CString& text = m_lines[i];
    if (Matches(b, text, origin, angle, key))
        return b;
    if (Matches(b, text, b.origin, angle, key) && ShiftTo(b, origin))
        return b;

    b.valid = false;
    b.text = text;
    b.origin = origin;
    b.angle = angle;
    b.key = key;
    b.hasPoints = false;
    // The extremes of the line's path, without making the path: a long
    // line's outline holds millions of points.
    POINT least{}, greatest{};
    if (!text.IsEmpty() &&
        ::GetTextPathBounds(dc->m_hDC, origin.x, origin.y, text.GetString(), text.GetLength(), &least, &greatest)) {
        b.minX = least.x;
        b.minY = least.y;
        b.maxX = greatest.x;
        b.maxY = greatest.y;
        b.hasPoints = true;
    }
    b.valid = true;
    return b;
}

bool CRotatedTextTool::ShiftTo(LineBounds& b, POINT origin)
{
    // Without points the origin plays no part.
    if (!b.hasPoints) {
        b.origin = origin;
        return true;
    }
    // Moving a line by whole units moves its rounded points by as much while
    // no point crosses zero, where rounding half away from zero turns round;
    // only the plain 1:1 mapping keeps whole logical units whole in device units.
    if (b.key.mapMode != MM_TEXT)
        return false;
    const int64_t dx = int64_t(origin.x) - b.origin.x;
    const int64_t dy = int64_t(origin.y) - b.origin.y;
    const int64_t minX = b.minX + dx, minY = b.minY + dy, maxX = b.maxX + dx, maxY = b.maxY + dy;
    constexpr int64_t kLimit = int64_t(1) << 30;
    if (b.minX < 1 || b.minY < 1 || minX < 1 || minY < 1 || maxX > kLimit || maxY > kLimit || b.maxX > kLimit ||
        b.maxY > kLimit)
        return false;
    b.minX = LONG(minX);
    b.minY = LONG(minY);
    b.maxX = LONG(maxX);
    b.maxY = LONG(maxY);
    b.origin = origin;
    return true;
}

bool CRotatedTextTool::MayShow(size_t i, POINT origin, int angle, const DcKey& key, const CRect& clip) const
{
    const CString& text = m_lines[i];
    if (text.IsEmpty())
        return false;
    if (i >= m_lineBounds.size() || !Matches(m_lineBounds[i], text, origin, angle, key))
        return true;
    return InkMayMeet(m_lineBounds[i], clip);
}

bool CRotatedTextTool::InkMayMeet(const LineBounds& b, const CRect& clip)
{
    if (b.text.IsEmpty())
        return false;
    if (!b.hasPoints)
        return true;
    // Rounded outline points may lie up to half a unit inside the ink, and
    // smoothing touches the pixels the ink only partly covers.
    constexpr int64_t slack = 2;
    return int64_t(b.minX) - slack < clip.right && int64_t(b.maxX) + slack >= clip.left &&
           int64_t(b.minY) - slack < clip.bottom && int64_t(b.maxY) + slack >= clip.top;
}

void CRotatedTextTool::RenderText()
{
    CDC* dc = m_pDC;
    if (!dc)
        return;
    const int angle = ReducedAngle(m_nAngle);
    SelectedEditorFont font(dc, angle);
    const CSize advance = GetLineAdvance(dc);
    const DcKey key = KeyOf(dc);
    SyncBounds(dc, angle, key, advance);

    // The bounds of the whole block's outline, gathered run by run.
    LONG minX = kNoMinimum, minY = kNoMinimum, maxX = 0, maxY = 0;
    bool anyPoint = false;
    for (const BlockBounds& b : m_blocks) {
        if (!b.hasPoints)
            continue;
        anyPoint = true;
        minX = std::min(minX, b.minX);
        maxX = std::max(maxX, b.maxX);
        minY = std::min(minY, b.minY);
        maxY = std::max(maxY, b.maxY);
    }
    const CRect frame(ClampToInt(int64_t(std::min(minX, maxX)) - kFrameMargin),
                      ClampToInt(int64_t(std::min(minY, maxY)) - kFrameMargin),
                      ClampToInt(int64_t(std::max(minX, maxX)) + kFrameMargin),
                      ClampToInt(int64_t(std::max(minY, maxY)) + kFrameMargin));

    CRect held; // where the bitmap and the screen agree after the restore
    if (m_bFirstRender) {
        m_bFirstRender = 0;
    } else {
        RestoreBackground(dc);
        // Only a plain rectangle of visibility is written whole by the copy.
        CRect clip;
        if (dc->GetClipBox(&clip) == SIMPLEREGION)
            held.IntersectRect(m_rcSaved, clip);
    }
    if (anyPoint) {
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
}

void CRotatedTextTool::Draw(CDC* dc)
{
    if (!dc || m_lines.empty())
        return;
    const int angle = ReducedAngle(m_nAngle);
    SelectedEditorFont font(dc, angle);
    const CSize advance = GetLineAdvance(dc);
    const DcKey key = KeyOf(dc);
    CRect clip;
    dc->GetClipBox(&clip);
    const LayoutKey now{true, angle, key, m_ptStart, advance};
    if (SameLayout(m_layout, now) && m_lineBounds.size() == m_lines.size() && m_checkFrom >= m_lines.size() &&
        m_changedLines.empty()) {
        DrawSyncedLines(dc, advance, clip);
        return;
    }
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const POINT origin = LineOrigin(m_ptStart, advance, i);
        if (MayShow(i, origin, angle, key, clip))
            dc->TextOut(origin.x, origin.y, m_lines[i].GetString(), m_lines[i].GetLength());
    }
}

// ---------------------------------------------------------------------------
// Bounds kept across keystrokes

bool CRotatedTextTool::SameLayout(const LayoutKey& a, const LayoutKey& b)
{
    const DcKey& x = a.key;
    const DcKey& y = b.key;
    return a.valid && b.valid && a.angle == b.angle && a.start.x == b.start.x && a.start.y == b.start.y &&
           a.advance.cx == b.advance.cx && a.advance.cy == b.advance.cy && x.mapMode == y.mapMode &&
           x.windowOrg.x == y.windowOrg.x && x.windowOrg.y == y.windowOrg.y && x.viewportOrg.x == y.viewportOrg.x &&
           x.viewportOrg.y == y.viewportOrg.y && x.windowExt.cx == y.windowExt.cx &&
           x.windowExt.cy == y.windowExt.cy && x.viewportExt.cx == y.viewportExt.cx &&
           x.viewportExt.cy == y.viewportExt.cy && x.dpiX == y.dpiX && x.dpiY == y.dpiY &&
           x.textAlign == y.textAlign;
}

void CRotatedTextTool::LineChanged(size_t i)
{
    if (i < m_checkFrom)
        m_changedLines.push_back(i);
}

void CRotatedTextTool::LinesMovedFrom(size_t i)
{
    m_checkFrom = std::min(m_checkFrom, i);
}

void CRotatedTextTool::SyncBounds(CDC* dc, int angle, const DcKey& key, CSize advance)
{
    const size_t n = m_lines.size();
    const LayoutKey now{true, angle, key, m_ptStart, advance};
    if (!SameLayout(m_layout, now) || m_lineBounds.size() != n) {
        // Entries that no longer line up are measured again where their
        // text or origin differs; nothing is trusted without that check.
        m_lineBounds.resize(n);
        m_checkFrom = 0;
        m_changedLines.clear();
        m_layout = now;
    }
    const size_t blocks = (n + kBlockLines - 1) / kBlockLines;
    m_blocks.resize(blocks);
    for (size_t b = m_checkFrom / kBlockLines; b < blocks; ++b)
        m_blocks[b].dirty = true;
    for (size_t i : m_changedLines) {
        if (i >= m_checkFrom || i >= n)
            continue;
        BoundsOfLine(dc, i, LineOrigin(m_ptStart, advance, i), angle, key);
        m_blocks[i / kBlockLines].dirty = true;
    }
    for (size_t i = m_checkFrom; i < n; ++i)
        BoundsOfLine(dc, i, LineOrigin(m_ptStart, advance, i), angle, key);
    m_checkFrom = n;
    m_changedLines.clear();
    for (size_t b = 0; b < blocks; ++b) {
        if (m_blocks[b].dirty)
            RebuildBlock(b);
    }
}

void CRotatedTextTool::RebuildBlock(size_t block)
{
    BlockBounds agg;
    agg.dirty = false;
    const size_t end = std::min(m_lineBounds.size(), (block + 1) * kBlockLines);
    for (size_t i = block * kBlockLines; i < end; ++i) {
        const LineBounds& b = m_lineBounds[i];
        if (b.text.IsEmpty())
            continue;
        if (!b.hasPoints) {
            agg.unknownInk = true;
            continue;
        }
        if (!agg.hasPoints) {
            agg.hasPoints = true;
            agg.minX = b.minX;
            agg.minY = b.minY;
            agg.maxX = b.maxX;
            agg.maxY = b.maxY;
            continue;
        }
        agg.minX = std::min(agg.minX, b.minX);
        agg.minY = std::min(agg.minY, b.minY);
        agg.maxX = std::max(agg.maxX, b.maxX);
        agg.maxY = std::max(agg.maxY, b.maxY);
    }
    m_blocks[block] = agg;
}

void CRotatedTextTool::DrawSyncedLines(CDC* dc, CSize advance, const CRect& clip)
{
    // A run whose joint box misses the clip holds no line whose own box meets it.
    for (size_t block = 0; block < m_blocks.size(); ++block) {
        const BlockBounds& agg = m_blocks[block];
        if (!agg.unknownInk) {
            if (!agg.hasPoints)
                continue;
            LineBounds joint;
            joint.text = CString(u"x");
            joint.hasPoints = true;
            joint.minX = agg.minX;
            joint.minY = agg.minY;
            joint.maxX = agg.maxX;
            joint.maxY = agg.maxY;
            if (!InkMayMeet(joint, clip))
                continue;
        }
        const size_t end = std::min(m_lineBounds.size(), (block + 1) * kBlockLines);
        for (size_t i = block * kBlockLines; i < end; ++i) {
            if (!InkMayMeet(m_lineBounds[i], clip))
                continue;
            const POINT origin = LineOrigin(m_ptStart, advance, i);
            dc->TextOut(origin.x, origin.y, m_lines[i].GetString(), m_lines[i].GetLength());
        }
    }
}
