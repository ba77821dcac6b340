/*
 * Runs a QStatusBar from a vector of panes, each holding an identifier, a text, an enabled flag
 * and a label. Create has to succeed before SetIndicators, which makes the labels inside the
 * widget. On an update, OnUpdateCmdUI sends a CStatusCmdUI for each indicator through DoUpdate,
 * and its Enable and SetText come back to EnablePane and SetPaneText. A pane's text is stored
 * apart from its label, so an indicator can be blanked and shown again without loading its string
 * anew.
 */
#include "CStatusBar.h"

#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CFrameWndPrivate.h"
#include "CStringQt.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// An indicator pane being updated: enabled shows its text, disabled hides it.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CStatusBar* bar) : m_bar(bar) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        // m_nIndex is the pane's position, set by OnUpdateCmdUI before DoUpdate runs.
        m_bar->EnablePane(int(m_nIndex), bOn);
    }
    void SetCheck(int nCheck) override { CCmdUI::SetCheck(nCheck); }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        m_bar->SetPaneText(int(m_nIndex), lpszText);
    }

private:
    CStatusBar* m_bar;
};

} // namespace

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (!pParentWnd || !pParentWnd->IsFrameWnd())
        return FALSE;
    // The cast checks nothing itself, so it has to stay behind the IsFrameWnd test.
    auto* frame = reinterpret_cast<CFrameWnd*>(pParentWnd);
    QMainWindow* window = AfxGetFrameMainWindow(frame);
    if (!window)
        return FALSE;
    auto* bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("AfxStatusBar%1").arg(nID));
    bar->setSizeGripEnabled(true);
    if (!CreateBarWindow(bar, pParentWnd, dwStyle, nID)) {
        // Without this the failed bar would stay a child of the window until the window goes.
        delete bar;
        return FALSE;
    }
    window->setStatusBar(bar);
    bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* bar = GetStatusBarWidget();
    if (!bar || nIDCount < 0 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    // The new panes are gathered apart from m_panes, so an identifier without a string returns
    // FALSE with the old panes still in place.
    std::vector<Pane> panes;
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane{lpIDArray[i], CString(), TRUE, nullptr};
        if (pane.nID != 0 && !pane.text.LoadString(pane.nID))
            return FALSE; // an indicator without a string
        panes.push_back(pane);
    }
    for (Pane& old : m_panes)
        if (old.label) {
            // removeWidget only takes the label out of the bar's layout; the label still has to be
            // deleted.
            bar->removeWidget(old.label);
            delete old.label;
        }
    m_panes = std::move(panes);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        Pane& pane = m_panes[i];
        auto* label = new QLabel(bar);
        pane.label = label;
        if (pane.nID == 0) {
            // The message pane stretches over the free width.
            label->setTextFormat(Qt::PlainText);
            label->setMinimumWidth(1);
            bar->addWidget(label, 1);
            CString idle;
            idle.LoadString(AFX_IDS_IDLEMESSAGE);
            pane.text = idle;
            label->setText(ToQString(idle));
        } else {
            // As wide as its text, whether it shows or not.
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameShape(QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            const QFontMetrics metrics(label->font());
            // A fixed width keeps the neighbouring panes from moving when the text goes on and
            // off. A text 40 pixels wide gives a pane of 52.
            label->setFixedWidth(metrics.horizontalAdvance(ToQString(pane.text)) + 12);
            // Off until the first idle update says otherwise.
            pane.bEnabled = FALSE;
            bar->addPermanentWidget(label);
        }
        // An indicator's label is still empty here, so its accessible name starts empty too;
        // EnablePane sets both together.
        label->setAccessibleName(label->text());
    }
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[size_t(nIndex)].nID : 0;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[size_t(i)].nID == nIDFind)
            return i;
    return -1;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[size_t(nIndex)];
    pane.text = CString(lpszNewText);
    // An indicator that is off only stores the new text, and EnablePane shows it once the pane is
    // turned on. The message pane shows its text regardless of the flag.
    if (pane.label && (pane.nID == 0 || pane.bEnabled)) {
        const QString text = ToQString(pane.text);
        // Updates often repeat the same text; the label is touched only when it differs.
        if (pane.label->text() != text) {
            pane.label->setText(text);
            pane.label->setAccessibleName(text);
        }
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    const Pane& pane = m_panes[size_t(nIndex)];
    // What the pane shows: an indicator that is off shows nothing.
    return pane.label ? FromQString(pane.label->text()) : CString();
}

BOOL CStatusBar::IsPaneEnabled(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() && m_panes[size_t(nIndex)].bEnabled;
}

void CStatusBar::EnablePane(int nIndex, BOOL bEnable)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[size_t(nIndex)];
    pane.bEnabled = bEnable ? TRUE : FALSE;
    if (!pane.label)
        return;
    // Switching off blanks the label but keeps pane.text for the next time the pane is enabled.
    const QString text = pane.bEnabled ? ToQString(pane.text) : QString();
    if (pane.label->text() != text) {
        pane.label->setText(text);
        pane.label->setAccessibleName(text);
    }
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    // Panes without a handler keep their state (they are not commands).
    for (int i = 0; i < GetCount(); ++i) {
        const UINT nID = m_panes[size_t(i)].nID;
        // The message pane has no command to ask about.
        if (nID == 0)
            continue;
        CStatusCmdUI state(this);
        state.m_nID = nID;
        state.m_nIndex = UINT(i);
        state.m_pOther = this;
        state.DoUpdate(pTarget, FALSE);
    }
}

QStatusBar* CStatusBar::GetStatusBarWidget() const
{
    // Gives null while there is no status bar widget, which is how SetIndicators notices that
    // Create has not succeeded.
    return qobject_cast<QStatusBar*>(m_pBarWidget);
}

QLabel* CStatusBar::GetPaneLabel(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[size_t(nIndex)].label : nullptr;
}
