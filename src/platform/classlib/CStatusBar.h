// The frame's status bar: a stretching message pane (identifier 0) and
// indicator panes whose text shows while their command is enabled (the lock
// keys), brought up to date at idle time.
#pragma once

#include "CControlBar.h"
#include "CString.h"

#include <vector>

class QLabel;
class QStatusBar;

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;
    ~CStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per identifier; 0 is the message pane, others show their string.
    // FALSE when an indicator has no string.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return int(m_panes.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    // Whether an indicator pane shows its text now.
    BOOL IsPaneEnabled(int nIndex) const;
    void EnablePane(int nIndex, BOOL bEnable);

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    QStatusBar* GetStatusBarWidget() const;
    QLabel* GetPaneLabel(int nIndex) const;

private:
    struct Pane {
        UINT nID;
        CString text;    // the indicator's string, or the message
        BOOL bEnabled;
        QLabel* label;
    };
    std::vector<Pane> m_panes;
};
