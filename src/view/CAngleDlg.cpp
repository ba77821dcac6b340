/*
 * Keeps the angle in m_nAngle between openings: OnInitDialog shows it and OK overwrites it before
 * closing, so Cancel leaves the previous value in place.
 */
#include "CAngleDlg.h"

#include "ViewIds.h"

IMPLEMENT_DYNAMIC(CAngleDlg, CDialog)

BEGIN_MESSAGE_MAP(CAngleDlg, CDialog)
    ON_COMMAND(IDOK, &CAngleDlg::OnClickedOk)
END_MESSAGE_MAP()

CAngleDlg::CAngleDlg(CWnd* pParent) : CDialog(IDD_ANGLE, pParent) {}

CAngleDlg::~CAngleDlg() = default;

BOOL CAngleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemInt(IDC_ANGLE, UINT(m_nAngle), TRUE);
    return TRUE;
}

void CAngleDlg::OnClickedOk()
{
    m_nAngle = int(GetDlgItemInt(IDC_ANGLE, nullptr, TRUE));
    OnOK();
}
