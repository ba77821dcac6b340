#include "CSlantpadView.h"

#include "CBufferDC.h"
#include "CRotatedTextTool.h"
#include "ViewIds.h"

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
    m_pTool = new CRotatedTextTool(this);
    delete old;
}

void CSlantpadView::OnDraw(CDC* pDC)
{
    if (!GetDocument())
        return;
    CRect client;
    GetClientRect(&client);
    pDC->DPtoLP(&client);

    CBufferDC buffer(pDC, &client);
    CBrush silver;
    silver.CreateSolidBrush(kSilver);
    CBrush* oldBrush = buffer.SelectObject(&silver);
    const CSize total = GetTotalSize();
    buffer.Rectangle(0, 0, total.cx, total.cy);
    if (m_pTool)
        m_pTool->Draw(&buffer);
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
