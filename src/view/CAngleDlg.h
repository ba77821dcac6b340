// The modal dialog of Settings > Angle: shows an angle in whole degrees and
// reads the typed number back on OK.
#pragma once

#include "afxwin.h"
#include "CDialog.h"

class CAngleDlg : public CDialog {
    DECLARE_DYNAMIC(CAngleDlg)
public:
    explicit CAngleDlg(CWnd* pParent = nullptr);
    ~CAngleDlg() override;

    BOOL OnInitDialog() override;
    void OnClickedOk();

    int m_nAngle = 0;

    DECLARE_MESSAGE_MAP()
};
