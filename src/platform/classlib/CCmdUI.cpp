/*
 * Records what update handlers set and decides the enabled state when no handler did. DoUpdate
 * sends the element itself along the command route as pExtra, so the handler calls back into it.
 */
#include "CCmdUI.h"

#include "CCmdTarget.h"

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
    m_bCheckChanged = TRUE;
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    m_strText = CString(lpszText);
    m_bTextChanged = TRUE;
}

BOOL CCmdUI::SetMenuItems(UINT, const std::vector<CString>&, const std::vector<CString>&)
{
    return FALSE;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    if (!pTarget || m_nID == 0)
        return TRUE; // separators and panes without a command: nothing to do
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that set only the check or the text leaves the flag FALSE, so this test still runs
    // for it.
    if (bDisableIfNoHandler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}
