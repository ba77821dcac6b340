#include "CMainFrame.h"

#include "resource.h"

namespace {
const UINT indicators[] = {
    0,     // the message pane
    59137, // Caps Lock
    59138, // Num Lock
    59139, // Scroll Lock
};
constexpr DWORD kToolBarControlStyle = 0x0800;  // flat buttons
constexpr DWORD kToolBarStyle = 0x50402834;     // child, visible, top, gripper, tooltips, fly-by, dynamic
constexpr UINT kToolBarID = 0xE800;
constexpr DWORD kStatusBarStyle = 0x50008200;   // child, visible, bottom
constexpr UINT kStatusBarID = 0xE801;
constexpr DWORD kDockAny = 0xF000;
} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, kToolBarControlStyle, kToolBarStyle, CRect(0, 0, 0, 0), kToolBarID))
        return -1;
    if (!m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, kStatusBarStyle, kStatusBarID))
        return -1;
    if (!m_wndStatusBar.SetIndicators(indicators, int(sizeof(indicators) / sizeof(indicators[0]))))
        return -1;
    m_wndToolBar.EnableDocking(kDockAny);
    EnableDocking(kDockAny);
    DockControlBar(&m_wndToolBar);
    return 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    return CFrameWnd::PreCreateWindow(cs) ? TRUE : FALSE;
}
