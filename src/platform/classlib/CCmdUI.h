// The user-interface state of one command while it is being updated: a menu
// item, a toolbar button or a status bar pane. Update handlers call Enable,
// SetCheck and SetText; the kind of element decides what they change.
#pragma once

#include "CString.h"
#include "windef.h"

#include <vector>

class CCmdTarget;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    UINT m_nID = 0;
    UINT m_nIndex = 0;        // position of the element in its menu or bar
    CWnd* m_pOther = nullptr; // the bar of a button or pane; null for menu items

    // Each records the state, then applies it to the element.
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 off, 1 on
    virtual void SetText(LPCTSTR lpszText);

    // Replaces this menu item by one item per text, with the identifiers
    // nFirstID, nFirstID + 1, ... (the recent-file list). Without texts the
    // item shows as it was in the menu table, greyed. FALSE for elements that
    // are not menu items.
    virtual BOOL SetMenuItems(UINT nFirstID, const std::vector<CString>& texts,
                              const std::vector<CString>& prompts);

    // Runs the update handler of the route from pTarget; without one, and
    // with bDisableIfNoHandler, enables the element exactly when some target
    // of the route handles the command. TRUE when a handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    // What the handlers set.
    BOOL m_bEnabled = TRUE;
    BOOL m_bEnableChanged = FALSE;
    int m_nCheck = 0;
    BOOL m_bCheckChanged = FALSE;
    CString m_strText;
    BOOL m_bTextChanged = FALSE;
};
