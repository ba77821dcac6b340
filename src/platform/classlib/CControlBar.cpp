/*
 * Ties a Qt widget to a child window of the frame and keeps the frame's list of bars in step.
 * CreateBarWindow must succeed first, since it sets the widget and the dock site that docking,
 * visibility and idle updates rely on. At idle time the message map leads to OnIdleUpdateCmdUI,
 * which calls the derived class's OnUpdateCmdUI.
 */
#include "CControlBar.h"

#include "CFrameWnd.h"
#include "UserBridge.h"

#include <QToolBar>
#include <QWidget>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

namespace {
constexpr const WCHAR* kBarClass = u"AfxControlBar";
}

CControlBar::~CControlBar()
{
    // The frame was given a pointer to this bar in CreateBarWindow, and it must not outlive the
    // bar.
    if (m_pDockSite)
        m_pDockSite->RemoveControlBar(this);
    m_pDockSite = nullptr;
}

BOOL CControlBar::CreateBarWindow(QWidget* pWidget, CWnd* pParent, DWORD dwStyle, UINT nID)
{
    // A bar that already has a window is refused, so creation works once per window.
    if (!pWidget || !pParent || !pParent->GetSafeHwnd() || m_hWnd)
        return FALSE;
    if (!AfxRegisterClassName(kBarClass))
        return FALSE;
    HWND hwnd = UserCreateWidgetWindow(pWidget, kBarClass, pParent->GetSafeHwnd(), int(nID), dwStyle | WS_CHILD);
    if (!hwnd)
        return FALSE;
    // Without the attachment nothing here would own the new window, so it is destroyed again.
    if (!Attach(hwnd)) {
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    m_pBarWidget = pWidget;
    m_dwStyle = dwStyle;
    if (pParent->IsFrameWnd()) {
        m_pDockSite = reinterpret_cast<CFrameWnd*>(pParent); // single inheritance from CWnd
        m_pDockSite->AddControlBar(this);
    }
    return TRUE;
}

void CControlBar::PostNcDestroy()
{
    // Bars are members of their frame: nothing to free.
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    // For a widget that is no toolbar, such as a status bar, only the style is recorded.
    if (auto* toolbar = qobject_cast<QToolBar*>(m_pBarWidget)) {
        Qt::ToolBarAreas areas;
        if (dwDockStyle & CBRS_ALIGN_TOP)
            areas |= Qt::TopToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_BOTTOM)
            areas |= Qt::BottomToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_LEFT)
            areas |= Qt::LeftToolBarArea;
        if (dwDockStyle & CBRS_ALIGN_RIGHT)
            areas |= Qt::RightToolBarArea;
        // With no side given, the allowed areas stay as they were and the toolbar can be neither
        // moved nor floated.
        const bool dockable = areas != Qt::ToolBarAreas();
        if (dockable)
            toolbar->setAllowedAreas(areas);
        // Moved by its gripper to another side, or floated on its own.
        toolbar->setMovable(dockable && (m_dwStyle & CBRS_GRIPPER));
        toolbar->setFloatable(dockable);
    }
}

BOOL CControlBar::IsVisible() const
{
    if (!m_pBarWidget)
        return FALSE;
    // Visible as far as the bar decides: its frame may be hidden still.
    return !m_pBarWidget->isHidden();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    CFrameWnd* target = m_pDockSite;
    // Hidden bars skip the update; wParam says whether elements without a handler are to be
    // disabled.
    if (target && IsVisible())
        OnUpdateCmdUI(target, BOOL(wParam));
    return 0;
}
