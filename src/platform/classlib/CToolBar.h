// The frame's toolbar: buttons with images cut from the layout's strip,
// separators, tooltips and status prompts; buttons enabled at idle time from
// their commands' handlers.
#pragma once

#include "CControlBar.h"
#include "CRect.h"

#include <vector>

class QAction;
class QToolBar;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    // dwCtrlStyle: TBSTYLE_FLAT; dwStyle: window and CBRS_ bits (CBRS_TOOLTIPS,
    // CBRS_FLYBY, CBRS_GRIPPER, alignment).
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                  UINT nID = AFX_IDW_TOOLBAR);
    // The buttons and images of toolbar layout nIDResource; FALSE when there is
    // no such layout or its strip does not hold an image per button.
    BOOL LoadToolBar(UINT nIDResource);

    int GetCount() const { return int(m_buttons.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // The widget and the action of each button, null for separators (for the
    // class library only).
    QToolBar* GetToolBarWidget() const;
    QAction* GetButtonAction(int nIndex) const;

private:
    struct Button {
        UINT nID;
        QAction* action;
    };
    std::vector<Button> m_buttons;
    DWORD m_dwCtrlStyle = 0;
};
