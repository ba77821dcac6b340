/*
 * Builds a QToolBar from a toolbar layout and posts its clicks to the frame as WM_COMMAND
 * messages. CreateEx makes the widget and has to come before LoadToolBar, which turns the layout's
 * identifiers into actions with icons and records them, separators included, in m_buttons.
 * OnUpdateCmdUI walks that list and lets a CToolCmdUI carry enabled and checked states to each
 * action. Status tips that reach the toolbar are passed to the frame's message line by a
 * StatusTipForwarder.
 */
#include "CToolBar.h"

#include "AfxResourceImages.h"
#include "CCmdUI.h"
#include "CFrameWnd.h"
#include "CFrameWndPrivate.h"
#include "CStringQt.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// A button's image, and its disabled form made as the platform makes it:
// the image's dark strokes, in the palette's colour for disabled text, at
// the moment it is shown, so light and dark themes alike show it greyed.
class ToolBarIconEngine : public QIconEngine {
public:
    explicit ToolBarIconEngine(QImage image) : m_image(std::move(image)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap pm = QPixmap::fromImage(mode == QIcon::Disabled ? AfxDisabledToolBarImage(m_image, QApplication::palette())
                                                                : m_image);
        // The image is only ever shrunk: a 16 by 15 image asked for at 32 by 32 stays 16 by 15.
        if (pm.width() > size.width() || pm.height() > size.height())
            pm = pm.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return pm;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Reports the same limit as pixmap: fitted into 32 by 32, a 16 by 15 image scales to 32 by
        // 30 and is then bounded back to 16 by 15.
        return m_image.size().scaled(size, Qt::KeepAspectRatio).boundedTo(m_image.size());
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_image.size()}; }
    QIconEngine* clone() const override { return new ToolBarIconEngine(m_image); }

private:
    QImage m_image;
};

// A toolbar button being updated.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(QAction* action) : m_action(action) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        // Comparing with FALSE turns any non-zero value into true, and an action already in the
        // wanted state is left alone.
        if (m_action->isEnabled() != (bOn != FALSE))
            m_action->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        // An action shows a check mark only when it is checkable, and a button becomes so with its
        // first SetCheck. Any non-zero nCheck, 2 for instance, counts as checked.
        m_action->setCheckable(true);
        m_action->setChecked(nCheck != 0);
    }
    void SetText(LPCTSTR lpszText) override { CCmdUI::SetText(lpszText); } // buttons show images only

private:
    QAction* m_action;
};

// The frame's status prompts for a floating toolbar too, which is a window of
// its own that status tips do not leave.
class StatusTipForwarder : public QObject {
public:
    StatusTipForwarder(CFrameWnd* frame, QObject* parent) : QObject(parent), m_frame(frame) {}
    void Detach() { m_frame = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip && m_frame) {
            const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
            // Qt sends an empty tip when the pointer leaves a button, which brings the idle
            // message back.
            if (tip.isEmpty())
                m_frame->ShowIdleMessage();
            else
                m_frame->SetMessageText(FromQString(tip).GetString());
            // The event ends here; passed on, it could also reach the main window's own status tip
            // handling.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CFrameWnd* m_frame;
};

} // namespace

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    if (!pParentWnd || !pParentWnd->IsFrameWnd())
        return FALSE;
    auto* frame = reinterpret_cast<CFrameWnd*>(pParentWnd);
    QMainWindow* window = AfxGetFrameMainWindow(frame);
    if (!window)
        return FALSE;
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("AfxToolBar%1").arg(nID));
    // The bar's name, shown while it floats: the tooltip of its View command.
    CString full;
    if (full.LoadString(nID)) {
        // The string has the form prompt, newline, name. For "Show bar\nToolbar" the newline is at
        // 8 and Mid(9) gives "Toolbar"; without a newline the whole string is the title.
        const int tab = full.Find(u'\n');
        toolbar->setWindowTitle(ToQString(tab < 0 ? full : full.Mid(tab + 1)));
    }
    toolbar->setIconSize(QSize(16, 15));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setMovable(false); // until docking is enabled
    toolbar->setFloatable(false);
    m_dwCtrlStyle = dwCtrlStyle;
    if (!CreateBarWindow(toolbar, pParentWnd, dwStyle, nID)) {
        // The bar has not been added to the window's toolbar areas yet, so deleting it is all the
        // cleanup needed.
        delete toolbar;
        return FALSE;
    }
    // The toolbar is the filter's parent, so the filter is deleted along with it.
    toolbar->installEventFilter(new StatusTipForwarder(frame, toolbar));
    DWORD align = dwStyle & CBRS_ALIGN_ANY;
    // The top area is the default, used when none of the three bits tested below is set.
    Qt::ToolBarArea area = Qt::TopToolBarArea;
    if (align & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomToolBarArea;
    else if (align & CBRS_ALIGN_LEFT)
        area = Qt::LeftToolBarArea;
    else if (align & CBRS_ALIGN_RIGHT)
        area = Qt::RightToolBarArea;
    window->addToolBar(area, toolbar);
    toolbar->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    QToolBar* toolbar = GetToolBarWidget();
    const AFX_TOOLBAR* layout = AfxFindToolBar(nIDResource);
    if (!toolbar || !layout)
        return FALSE;
    const QList<QImage> images = AfxLoadToolBarImages(*layout);
    // Separators have identifier 0 and take no image: a layout of 101, 0, 102 needs two.
    int needed = 0;
    for (UINT id : layout->buttons)
        if (id)
            ++needed;
    // Checked before the old buttons are deleted, so a strip with too few images leaves the
    // toolbar as it was.
    if (images.size() < needed)
        return FALSE;

    // QToolBar::clear only removes actions without deleting them, so the button actions are
    // deleted here. Separators hold null, which delete ignores.
    for (const Button& b : m_buttons)
        delete b.action;
    m_buttons.clear();
    toolbar->clear();
    toolbar->setIconSize(QSize(layout->cxButton, layout->cyButton));
    CFrameWnd* frame = m_pDockSite;
    int image = 0;
    for (UINT id : layout->buttons) {
        if (id == 0) {
            toolbar->addSeparator();
            // A separator keeps its place in the list, so button indexes match positions in the
            // layout.
            m_buttons.push_back(Button{0, nullptr});
            continue;
        }
        auto* action = new QAction(toolbar);
        // The image index moves on for buttons only: in a layout of 101, 0, 102 the last button
        // takes image 1.
        action->setIcon(QIcon(new ToolBarIconEngine(images[image++])));
        AfxSetActionCommand(action, id);
        // The command's string: the status prompt, "\n", the tooltip.
        CString full;
        full.LoadString(id);
        const int tab = full.Find(u'\n');
        const QString prompt = ToQString(tab < 0 ? full : full.Left(tab));
        // Without a newline the string is all prompt and the tip is empty; the prompt then serves
        // as the action's text and tooltip.
        const QString tip = ToQString(tab < 0 ? CString() : full.Mid(tab + 1));
        action->setText(tip.isEmpty() ? prompt : tip);
        if (m_dwStyle & CBRS_TOOLTIPS)
            action->setToolTip(tip.isEmpty() ? prompt : tip);
        if (m_dwStyle & CBRS_FLYBY)
            action->setStatusTip(prompt);
        // The message is posted, not sent, so the command runs after the click has been handled;
        // one that closes the frame or reloads the toolbar does not run inside the action's own
        // signal. The action is also the context object, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, action, [frame, id]() {
            if (frame && frame->GetSafeHwnd())
                ::PostMessageW(frame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        });
        toolbar->addAction(action);
        // The button widget exists only once the action has been added to the toolbar.
        if (QWidget* button = toolbar->widgetForAction(action)) {
            button->setAccessibleName(action->text());
            button->setAccessibleDescription(prompt);
            // Leaving the action's tooltip unset is not enough, since Qt then derives one from the
            // action's text; the button's own is emptied instead.
            if (!(m_dwStyle & CBRS_TOOLTIPS))
                button->setToolTip(QString());
        }
        m_buttons.push_back(Button{id, action});
    }
    return TRUE;
}

QToolBar* CToolBar::GetToolBarWidget() const
{
    return qobject_cast<QToolBar*>(m_pBarWidget);
}

QAction* CToolBar::GetButtonAction(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].action : nullptr;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[size_t(nIndex)].nID : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    // Returns the first match. Separators carry 0, so a search for 0 finds the first of them.
    for (int i = 0; i < GetCount(); ++i)
        if (m_buttons[size_t(i)].nID == nIDFind)
            return i;
    return -1;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[size_t(i)];
        // Separators have no action and no command to update.
        if (!b.action)
            continue;
        CToolCmdUI state(b.action);
        state.m_nID = b.nID;
        state.m_nIndex = UINT(i);
        state.m_pOther = this;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}
