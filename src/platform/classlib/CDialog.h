// A modal dialog made from a dialog template: a caption, controls at the
// template's positions (in dialog units of the dialog's font), commands from
// its buttons routed through the dialog's message map.
#pragma once

#include "CWnd.h"

class AfxDialogWidget;
struct AFX_DLGTEMPLATE;

// Notification code of a clicked button (high word of WM_COMMAND's wParam).
constexpr WORD BN_CLICKED = 0;

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally over its owner (the parent's top-level window,
    // else the main window); the other windows take no input meanwhile.
    // Returns the value given to EndDialog, or -1 when the template is
    // missing or holds a control that cannot be made.
    virtual INT_PTR DoModal();
    // Called once the controls exist. TRUE puts the focus on the first
    // control with a tab stop; FALSE leaves the focus where it was set.
    virtual BOOL OnInitDialog();
    virtual void OnOK();     // UpdateData, then EndDialog(IDOK)
    virtual void OnCancel(); // EndDialog(IDCANCEL)
    void EndDialog(int nResult);
    // No control of this library exchanges data; always succeeds.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Dialog units to pixels of this dialog's font; valid while it runs.
    void MapDialogRect(LPRECT rect) const;

    LRESULT HandleInitDialog(WPARAM, LPARAM);
    void OnClose(); // the close box: IDCANCEL

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    // Makes the Qt dialog, its window and its controls; false when a control
    // cannot be made.
    bool CreateFromTemplate(const AFX_DLGTEMPLATE& tpl);
    void DestroyDialogWidget();

    AfxDialogWidget* m_pWidget = nullptr;
    HWND m_hWndFirstTabStop = nullptr; // the first tab stop in template order
    SIZE m_sizeBaseUnits = {0, 0};
    int m_nModalResult = -1;
    bool m_bEnded = false;

    DECLARE_MESSAGE_MAP()
};
