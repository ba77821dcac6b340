#include "CAngleDlg.h"

namespace {
constexpr UINT kTemplate = 132;
constexpr int kAngleEdit = 1003;
} // namespace

IMPLEMENT_DYNAMIC(CAngleDlg, CDialog)

BEGIN_MESSAGE_MAP(CAngleDlg, CDialog)
    ON_COMMAND(IDOK, &CAngleDlg::OnClickedOk)
END_MESSAGE_MAP()

CAngleDlg::CAngleDlg(CWnd* pParent) : CDialog(kTemplate, pParent) {}

CAngleDlg::~CAngleDlg() = default;

BOOL CAngleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemInt(kAngleEdit, UINT(m_nAngle), TRUE);
    return TRUE;
}

void CAngleDlg::OnClickedOk()
{
    m_nAngle = int(GetDlgItemInt(kAngleEdit, nullptr, TRUE));
    OnOK();
}
