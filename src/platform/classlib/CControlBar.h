// A bar of the frame (toolbar, status bar): a child window of the frame shown
// by a Qt widget of the frame's main window. Its elements are brought up to
// date at idle time (WM_IDLEUPDATECMDUI).
#pragma once

#include "AfxIds.h"
#include "CWnd.h"

class CFrameWnd;
class QWidget;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
    friend class CFrameWnd;
public:
    CControlBar() = default;
    ~CControlBar() override;

    // The sides it may dock on (CBRS_ALIGN_ bits); 0: it stays where it is.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    BOOL IsVisible() const;
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }

    // Updates the bar's elements through the command route of pTarget.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    // The widget that shows the bar (for the class library only).
    QWidget* GetBarWidget() const { return m_pBarWidget; }

    DWORD m_dwStyle = 0;     // CBRS_ bits
    DWORD m_dwDockStyle = 0; // sides it may dock on

protected:
    // Makes the bar's window for its widget as a child of the frame pParent.
    BOOL CreateBarWindow(QWidget* pWidget, CWnd* pParent, DWORD dwStyle, UINT nID);
    void PostNcDestroy() override;

    CFrameWnd* m_pDockSite = nullptr;
    QWidget* m_pBarWidget = nullptr;

    DECLARE_MESSAGE_MAP()
};
