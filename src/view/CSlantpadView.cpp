/*
 * Hosts one text tool and passes painting, clicks and the angle setting on to it. OnInitialUpdate
 * creates the tool, so the handlers check for null until then. Painting goes through a CBufferDC,
 * a click runs the tool's Track, and the text messages build one string and one offset from the
 * tool's lines and caret. The view owns the tool and replaces it on each initial update.
 */
#include "CSlantpadView.h"

#include "CBufferDC.h"
#include "CRotatedTextTool.h"
#include "ViewIds.h"

#include <algorithm>

namespace {
constexpr COLORREF kSilver = RGB(192, 192, 192);
} // namespace

IMPLEMENT_DYNCREATE(CSlantpadView, CScrollView)

BEGIN_MESSAGE_MAP(CSlantpadView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
    ON_WM_LBUTTONDOWN()
    ON_COMMAND(ID_SETTINGS_ANGLE, &CSlantpadView::OnSettingsAngle)
    ON_COMMAND(ID_SETTINGS_FONT, &CSlantpadView::OnSettingsFont)
    ON_MESSAGE(WM_GETTEXTLENGTH, &CSlantpadView::OnGetTextLength)
    ON_MESSAGE(WM_GETTEXT, &CSlantpadView::OnGetText)
    ON_MESSAGE(EM_GETSEL, &CSlantpadView::OnGetSel)
END_MESSAGE_MAP()

CSlantpadView::CSlantpadView() = default;

CSlantpadView::~CSlantpadView()
{
    delete m_pTool;
}

void CSlantpadView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(1000, 1000));
    CRotatedTextTool* old = m_pTool;
    // The new tool is in place before the old one is deleted, so m_pTool never points at a dead
    // tool in between.
    m_pTool = new CRotatedTextTool(this);
    delete old;
    // A new document: screen readers read the text again.
    ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
}

void CSlantpadView::OnDraw(CDC* pDC)
{
    if (!GetDocument())
        return;
    CRect client;
    GetClientRect(&client);
    // Client pixels become logical units, so the buffer covers the part now scrolled into view.
    pDC->DPtoLP(&client);

    CBufferDC buffer(pDC, &client);
    CBrush silver;
    silver.CreateSolidBrush(kSilver);
    CBrush* oldBrush = buffer.SelectObject(&silver);
    const CSize total = GetTotalSize();
    buffer.Rectangle(0, 0, total.cx, total.cy);
    if (m_pTool)
        m_pTool->Draw(&buffer);
    // The brush must leave the DC before it is deleted. The copy to pDC comes later, when buffer
    // goes out of scope.
    buffer.SelectObject(oldBrush);
    silver.DeleteObject();
}

BOOL CSlantpadView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo);
}

void CSlantpadView::OnLButtonDown(UINT nFlags, CPoint point)
{
    // A click that arrives before the first initial update has no tool to run.
    if (!m_pTool) {
        Default();
        return;
    }
    CClientDC dc(this);
    // Applies the scroll position; without it a click on a scrolled canvas would map to the wrong
    // logical point.
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    bool destroyed = false;
    m_pTool->Track(&dc, nFlags, point.x, point.y, false, &destroyed);
    // A message dispatched while editing may have closed the window, and this
    // view and its tool with it: touch nothing of them then.
    if (destroyed)
        return;
    SetFocus();
    Invalidate(TRUE);
    Default();
}

void CSlantpadView::OnSettingsAngle()
{
    if (!m_pTool)
        return;
    if (m_dlgAngle.DoModal() == IDOK)
        m_pTool->SetAngle(m_dlgAngle.m_nAngle);
    Invalidate(TRUE);
}

void CSlantpadView::OnSettingsFont()
{
}

LRESULT CSlantpadView::OnGetTextLength(WPARAM, LPARAM)
{
    if (!m_pTool)
        return 0;
    // Counts a break after each line and takes the last one off again: "ab" and "c" give 3 + 2 - 1
    // = 4.
    size_t length = 0;
    for (const CString& line : m_pTool->m_lines)
        length += size_t(line.GetLength()) + 1;
    return LRESULT(length ? length - 1 : 0);
}

LRESULT CSlantpadView::OnGetText(WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<WCHAR*>(lParam);
    if (!buffer || wParam == 0)
        return 0;
    // One unit is kept for the terminator. With wParam 5, "ab" and "cd" come out as "ab\nc" and 4
    // is returned.
    const size_t room = size_t(wParam) - 1;
    size_t n = 0;
    if (m_pTool) {
        for (size_t i = 0; i < m_pTool->m_lines.size() && n < room; ++i) {
            if (i > 0)
                buffer[n++] = u'\n';
            const CString& line = m_pTool->m_lines[i];
            const size_t take = std::min(size_t(line.GetLength()), room - n);
            std::copy_n(line.GetString(), take, buffer + n);
            n += take;
        }
    }
    buffer[n] = u'\0';
    return LRESULT(n);
}

LRESULT CSlantpadView::OnGetSel(WPARAM wParam, LPARAM lParam)
{
    DWORD offset = 0;
    if (m_pTool && m_pTool->m_nCaretLine >= 0) {
        const size_t caretLine = std::min(size_t(m_pTool->m_nCaretLine), m_pTool->m_lines.size());
        size_t sum = 0;
        for (size_t i = 0; i < caretLine; ++i)
            sum += size_t(m_pTool->m_lines[i].GetLength()) + 1;
        sum += size_t(std::max(0, m_pTool->m_nCaretColumn));
        offset = DWORD(std::min<size_t>(sum, 0xFFFFFFFFu));
    }
    if (auto* start = reinterpret_cast<DWORD*>(wParam))
        *start = offset;
    if (auto* end = reinterpret_cast<DWORD*>(lParam))
        *end = offset;
    // Each half of the result has 16 bits, so it stops at 0xFFFF; the pointers above get the full
    // offset.
    return LRESULT(MAKELONG(std::min<DWORD>(offset, 0xFFFF), std::min<DWORD>(offset, 0xFFFF)));
}
