/*
 * Ties each frame window to a Qt main window that carries its menus, toolbars and caption, with
 * the frame's own widget in the centre. LoadFrame reads the resources and leads through Create to
 * OnCreate, which makes the view; InitialUpdateFrame then gives the view its data and shows the
 * frame. Menu choices come back as posted WM_COMMAND messages, and OnCmdMsg offers a command to
 * the pane, the document, the frame and the application in turn. Destruction ends in
 * PostNcDestroy, which deletes the object, so a frame has to be made with new.
 */
#include "CFrameWnd.h"

#include "AfxResourceImages.h"
#include "CCmdUI.h"
#include "CControlBar.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CFrameWndPrivate.h"
#include "CStatusBar.h"
#include "CStringQt.h"
#include "CToolBar.h"
#include "CView.h"
#include "CWinApp.h"
#include "UserBridge.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStatusTipEvent>
#include <QToolBar>

#include <algorithm>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUI)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, &CFrameWnd::OnBarCheck)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
    ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, &CFrameWnd::OnUpdateKeyIndicator)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

constexpr const char* kCommandProperty = "afxCommand";
constexpr const char* kItemsProperty = "afxMenuItems";

// Built on first use, so a frame constructed during static initialisation finds it ready. The
// constructor adds a frame and the destructor takes it out, so a listed pointer belongs to an
// existing object.
std::vector<CFrameWnd*>& allFrames()
{
    static std::vector<CFrameWnd*> frames;
    return frames;
}

// A menu item being updated.
class CMenuCmdUI : public CCmdUI {
public:
    CMenuCmdUI(CFrameWnd* frame, QMenu* menu, QAction* action) : m_frame(frame), m_menu(menu), m_action(action) {}

    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        if (m_action)
            m_action->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        if (m_action) {
            // Set for an nCheck of 0 too and before setChecked, because in Qt only a checkable
            // action can be checked.
            m_action->setCheckable(true);
            m_action->setChecked(nCheck != 0);
        }
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        if (m_action)
            m_action->setText(AfxMenuText(lpszText));
    }
    BOOL SetMenuItems(UINT nFirstID, const std::vector<CString>& texts, const std::vector<CString>& prompts) override;

private:
    CFrameWnd* m_frame;
    QMenu* m_menu;
    // Null once SetMenuItems has replaced the item; the setters test it for that reason.
    QAction* m_action;
};

void connectCommand(CFrameWnd* frame, QAction* action, UINT nID)
{
    AfxSetActionCommand(action, nID);
    // The action is also the context object, so the connection ends with it. The message has 0 in
    // the high word of wParam, as for a menu, where TranslateFrameAccelerator sends 1.
    QObject::connect(action, &QAction::triggered, action, [frame, nID]() {
        // Posted, as a menu choice is: the menu has closed when it runs.
        if (frame->GetSafeHwnd())
            ::PostMessageW(frame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(WORD(nID), 0), 0);
    });
}

// Replaces a placeholder item by one item for each text, numbered from nFirstID: three texts from
// 100 give the commands 100, 101 and 102. With no texts the placeholder stays, greyed. FALSE means
// that the placeholder was replaced before.
BOOL CMenuCmdUI::SetMenuItems(UINT nFirstID, const std::vector<CString>& texts, const std::vector<CString>& prompts)
{
    if (!m_action)
        return FALSE;
    if (texts.empty()) {
        Enable(FALSE);
        return TRUE;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* item = new QAction(AfxMenuText(texts[i]), m_menu);
        const UINT nID = nFirstID + UINT(i);
        connectCommand(m_frame, item, nID);
        if (i < prompts.size())
            item->setStatusTip(ToQString(prompts[i]));
        // Inserted before the placeholder each time, so the new items stand in the order of texts
        // and at the place in the menu that the placeholder had.
        m_menu->insertAction(m_action, item);
    }
    m_menu->removeAction(m_action);
    // Out of the menu at once but deleted later, because UpdatePopup is still working on this
    // action and holds it in its list.
    m_action->deleteLater();
    m_action = nullptr;
    m_bEnableChanged = TRUE; // the new items are enabled
    return TRUE;
}

void fillMenu(CFrameWnd* frame, QMenu* menu, const std::vector<AFX_MENUITEM>& items);

// A popup whose greyed items show their prompts too when the pointer is on
// them; Qt's menus tell the status bar about enabled items only.
class AfxPopupMenu : public QMenu {
public:
    AfxPopupMenu(CFrameWnd* frame, const QString& title, QWidget* parent) : QMenu(title, parent), m_frame(frame) {}

protected:
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QMenu::mouseMoveEvent(e);
        QAction* action = actionAt(e->position().toPoint());
        // showStatusText sends a status tip event to the main window, which
        // AfxFrameMainWindow::event turns into text on the frame's status bar. Separators and
        // items that open a submenu are left out.
        if (action && !action->isEnabled() && !action->isSeparator() && !action->menu())
            action->showStatusText(AfxGetFrameMainWindow(m_frame));
    }

private:
    CFrameWnd* m_frame;
};

QMenu* addPopup(CFrameWnd* frame, QWidget* parent, const AFX_MENUITEM& popup)
{
    auto* menu = new AfxPopupMenu(frame, AfxMenuText(popup.lpszText), parent);
    // Only the address is kept, so the menu table must outlive the popup. UpdatePopup turns the
    // number back into a pointer to build the items again.
    menu->setProperty(kItemsProperty, QVariant::fromValue(quintptr(&popup.items)));
    fillMenu(frame, menu, popup.items);
    // Runs just before the popup appears, so the items show the states that hold at that moment.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [frame, menu]() {
        if (CFrameWndPrivate* p = frame->GetPrivate())
            p->UpdatePopup(frame, menu);
    });
    // Puts the idle text back in place of the prompt of the item last pointed at.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [frame]() { frame->ShowIdleMessage(); });
    return menu;
}

void fillMenu(CFrameWnd* frame, QMenu* menu, const std::vector<AFX_MENUITEM>& items)
{
    for (const AFX_MENUITEM& item : items) {
        // An item with neither text nor a popup counts as a separator too. A popup without text is
        // still added as a popup.
        if ((item.nFlags & MF_SEPARATOR) || (!item.lpszText && !(item.nFlags & MF_POPUP))) {
            menu->addSeparator();
        } else if (item.nFlags & MF_POPUP) {
            // addPopup calls back into fillMenu for the nested list, so each call handles one
            // level and the depth is that of the table.
            menu->addMenu(addPopup(frame, menu, item));
        } else {
            QAction* action = menu->addAction(AfxMenuText(item.lpszText));
            connectCommand(frame, action, item.nID);
            action->setEnabled(!(item.nFlags & (MF_GRAYED | MF_DISABLED)));
            if (item.nFlags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            CString prompt;
            frame->GetMessageString(item.nID, prompt);
            action->setStatusTip(ToQString(prompt));
        }
    }
}

} // namespace

// ---- the Qt side ----

UINT AfxActionCommand(const QAction* action)
{
    // 0 stands for no command: an action without the property gives an invalid QVariant, whose
    // toUInt is 0. UpdatePopup passes over such actions.
    return action ? action->property(kCommandProperty).toUInt() : 0;
}

void AfxSetActionCommand(QAction* action, UINT nID)
{
    action->setProperty(kCommandProperty, nID);
}

QString AfxMenuText(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

QMainWindow* AfxGetFrameMainWindow(const CFrameWnd* frame)
{
    return frame && frame->GetPrivate() ? frame->GetPrivate()->mainWindow.data() : nullptr;
}

AfxFrameMainWindow::AfxFrameMainWindow(CFrameWnd* frame) : m_pFrame(frame)
{
    // Closing must not delete the Qt window; the frame's destructor does that, after it has taken
    // the central widget out.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

bool AfxFrameMainWindow::event(QEvent* event)
{
    // Status tips are led to the class library's status bar instead of Qt's own. Returning true
    // keeps QMainWindow from handling them, and an empty tip, sent when the pointer leaves an
    // item, brings the idle text back.
    if (event->type() == QEvent::StatusTip && m_pFrame) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            m_pFrame->ShowIdleMessage();
        else
            m_pFrame->SetMessageText(FromQString(tip).GetString());
        return true;
    }
    return QMainWindow::event(event);
}

void AfxFrameMainWindow::WatchCentralWidget(QWidget* widget)
{
    // A filter sees an event before the widget does, which is what lets eventFilter place the pane
    // ahead of the frame's own size handling.
    widget->installEventFilter(this);
}

bool AfxFrameMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A pane that filled the frame's window is given its new size before the
    // toolkit paints the resized window, which it then paints once, at the new
    // size; the frame's layout, when its size message comes, finds the pane
    // in place already.
    if (event->type() == QEvent::Resize && m_pFrame && watched == centralWidget()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        CWnd* pane = m_pFrame->GetActivePane();
        QWidget* paneWidget = pane ? UserWindowWidget(pane->GetSafeHwnd()) : nullptr;
        // Only a pane that exactly covered the old size follows. When the widget grows from 800 by
        // 600 to 1000 by 700, a pane at 0, 0 with 800 by 600 gets 1000 by 700; one placed
        // differently waits for RecalcLayout.
        if (paneWidget && paneWidget->parentWidget() == watched &&
            paneWidget->geometry() == QRect(QPoint(0, 0), resize->oldSize()))
            paneWidget->setGeometry(QRect(QPoint(0, 0), resize->size()));
    }
    return QMainWindow::eventFilter(watched, event);
}

void AfxFrameMainWindow::closeEvent(QCloseEvent* event)
{
    // The frame decides: WM_CLOSE asks the document and destroys the window.
    event->ignore();
    // Posted rather than sent, because WM_CLOSE can end with the deletion of this very window,
    // which must not happen inside its own event handler.
    if (m_pFrame && m_pFrame->GetSafeHwnd())
        ::PostMessageW(m_pFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void CFrameWndPrivate::BuildMenuBar(CFrameWnd* frame, const AFX_MENU& table)
{
    AfxInstallMenuAccessibility();
    menu = &table;
    QMenuBar* bar = mainWindow->menuBar();
    // Emptied first, so that loading another menu replaces the old one instead of adding to it.
    bar->clear();
    for (const AFX_MENUITEM& item : table.items) {
        if (item.nFlags & MF_POPUP) {
            bar->addMenu(addPopup(frame, bar, item));
        } else if (item.lpszText) {
            QAction* action = bar->addAction(AfxMenuText(item.lpszText));
            connectCommand(frame, action, item.nID);
        }
    }
}

void CFrameWndPrivate::UpdatePopup(CFrameWnd* frame, QMenu* popup)
{
    // Undoes the conversion made in addPopup. A popup without the property gives null; its items
    // are then updated but not rebuilt.
    const auto* items = reinterpret_cast<const std::vector<AFX_MENUITEM>*>(popup->property(kItemsProperty).value<quintptr>());
    if (items) {
        // Rebuilt from the table, so items a handler replaced (the recent
        // files) start again from the placeholder.
        for (QAction* action : popup->actions())
            if (action->menu() && action->menu()->parent() == popup)
                action->menu()->deleteLater();
        // clear deletes the actions the popup owns, but a nested menu owns its own action and
        // would stay behind as a child, which is why the loop above hands nested menus to
        // deleteLater.
        popup->clear();
        fillMenu(frame, popup, *items);
    }
    // Taken after the rebuild and kept as a copy, since SetMenuItems may insert and remove actions
    // during the loop. Items added that way are not visited.
    const QList<QAction*> actions = popup->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        const UINT nID = AfxActionCommand(action);
        // A nested popup is skipped here, as it updates its own items when it is about to show.
        if (action->isSeparator() || action->menu() || nID == 0)
            continue;
        CMenuCmdUI state(frame, popup, action);
        state.m_nID = nID;
        state.m_nIndex = UINT(i);
        state.DoUpdate(frame, frame->m_bAutoMenuEnable);
    }
}

// ---- the frame ----

const std::vector<CFrameWnd*>& CFrameWnd::GetAllFrames()
{
    return allFrames();
}

CFrameWnd::CFrameWnd() : m_pPrivate(std::make_unique<CFrameWndPrivate>())
{
    allFrames().push_back(this);
}

CFrameWnd::~CFrameWnd()
{
    auto& frames = allFrames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    // The bars themselves are not deleted. Their pointers are cleared because toolbars docked by
    // DockControlBar are children of the main window and go with it below.
    for (CControlBar* bar : m_listControlBars) {
        bar->m_pDockSite = nullptr;
        bar->m_pBarWidget = nullptr;
    }
    m_listControlBars.clear();
    if (AfxFrameMainWindow* window = m_pPrivate->mainWindow) {
        window->DetachFrame();
        // The window layer owns the frame window's widget.
        if (QWidget* central = window->centralWidget()) {
            // As a Qt child the central widget would otherwise be deleted together with the main
            // window.
            window->takeCentralWidget();
            central->hide();
            central->setParent(nullptr);
            // A native window of its own takes over its children's (a
            // view's): Qt leaves them under the main window's otherwise, to
            // be deleted with it while their widgets live on.
            central->winId();
        }
        delete window;
    }
}

void CFrameWnd::ForgetDocument(const CDocument* pDoc)
{
    // The destructor of a document tells the whole list of frames, so a frame that holds another
    // document must keep it.
    if (m_pDocument == pDoc)
        m_pDocument = nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString full;
    if (full.LoadString(nIDResource)) {
        // The title is the part before the first newline: "Editor\nText" gives "Editor", and a
        // string without a newline is taken whole. When the string is missing, m_strTitle stays as
        // it was.
        const int end = full.Find(u'\n');
        m_strTitle = end < 0 ? full : full.Left(end);
    }
    // Made ahead of Create because the menu bar and the icon need it. Create and OnCreate make one
    // only when it is still missing.
    if (!m_pPrivate->mainWindow)
        m_pPrivate->mainWindow = new AfxFrameMainWindow(this);
    AfxFrameMainWindow* window = m_pPrivate->mainWindow;
    if (const AFX_MENU* menu = AfxFindMenu(nIDResource))
        m_pPrivate->BuildMenuBar(this, *menu);
    // The program's own icon is loaded once, before the first window.
    const AFX_ICON* first = AfxFirstIcon();
    const QIcon icon = first && first->nID == nIDResource && !QGuiApplication::windowIcon().isNull()
                           ? QGuiApplication::windowIcon()
                           : AfxLoadIcon(nIDResource);
    if (!icon.isNull())
        window->setWindowIcon(icon);
    // Null when the resource has no table; TranslateFrameAccelerator then lets the keys pass.
    m_pAccelTable = AfxFindAccelTable(nIDResource);
    return Create(nullptr, m_strTitle.GetString(), dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext)
{
    // A title already set, as by LoadFrame, is kept in preference to the window name.
    if (lpszWindowName && m_strTitle.IsEmpty())
        m_strTitle = CString(lpszWindowName);
    if (!m_pPrivate->mainWindow)
        m_pPrivate->mainWindow = new AfxFrameMainWindow(this);
    int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    if (rect.left == CW_USEDEFAULT) {
        x = y = cx = cy = CW_USEDEFAULT;
        // A size of the frame's own when the window system leaves it open.
        m_pPrivate->mainWindow->resize(800, 600);
    } else {
        m_pPrivate->mainWindow->setGeometry(x, y, cx, cy);
    }
    // Everything is set up; if this fails, PostNcDestroy has deleted the frame.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy,
                    pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr, pContext);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = u"AfxFrameOrView";
    DWORD style = DWORD(cs.style);
    // Asking for the document name in the title also puts it first. Both bits are remembered in
    // m_dwFrameStyle, because the title functions read them there and FWS_ADDTOTITLE is removed
    // from the window's style below.
    if (style & FWS_ADDTOTITLE)
        style |= FWS_PREFIXTITLE;
    m_dwFrameStyle = style & (FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    cs.style = LONG(style & ~FWS_ADDTOTITLE);
    return CWnd::PreCreateWindow(cs);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    AfxFrameMainWindow* window = m_pPrivate->mainWindow;
    if (!window)
        window = m_pPrivate->mainWindow = new AfxFrameMainWindow(this);
    if (QWidget* widget = UserWindowWidget(m_hWnd)) {
        // The frame's widget can be found only now that m_hWnd exists, so the main window receives
        // its centre here and not where it was made.
        if (window->centralWidget() != widget) {
            window->setCentralWidget(widget);
            window->WatchCentralWidget(widget);
        }
    }
    if (!m_strTitle.IsEmpty())
        window->setWindowTitle(ToQString(m_strTitle));
    // Carries the context that Create gave to CreateEx as the creation parameter; it is null for a
    // frame created without one.
    auto* context = static_cast<CCreateContext*>(lpcs ? lpcs->lpCreateParams : nullptr);
    // Stored before the view is made, so GetActiveDocument has an answer while there is no active
    // view yet.
    if (context && context->m_pCurrentDoc)
        m_pDocument = context->m_pCurrentDoc;
    if (!OnCreateClient(lpcs, context))
        return -1;
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    // Having no view class is not a failure: the frame is created without a pane. When a class is
    // given, a null view makes OnCreate return -1 and the frame's creation fails.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* object = pContext->m_pNewViewClass->CreateObject();
    if (!object)
        return nullptr;
    // The cast below is valid only for a CWnd. An object of another class has no window that could
    // delete it later, so it is deleted here.
    if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
        delete object;
        return nullptr;
    }
    auto* view = static_cast<CWnd*>(object);
    // A view that fails to be created has gone with its window.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext))
        return nullptr;
    // The first view made becomes the active one; views created later do not take its place.
    if (!m_hWndViewActive)
        m_hWndViewActive = view->GetSafeHwnd();
    return view;
}

CWnd* CFrameWnd::GetActivePane() const
{
    // The frame keeps a handle and not a pointer, so a view destroyed meanwhile is noticed by
    // IsWindow instead of being used after its end.
    if (m_hWndViewActive && ::IsWindow(m_hWndViewActive))
        return CWnd::FromHandlePermanent(m_hWndViewActive);
    return nullptr;
}

CView* CFrameWnd::GetActiveView() const
{
    CWnd* pane = GetActivePane();
    return pane && pane->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(pane) : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL)
{
    m_hWndViewActive = pViewNew ? pViewNew->GetSafeHwnd() : nullptr;
    // A hidden frame does not move the focus; InitialUpdateFrame sets it once the frame has been
    // shown.
    if (pViewNew && pViewNew->GetSafeHwnd() && IsWindowVisible())
        ::SetFocus(pViewNew->GetSafeHwnd());
}

CDocument* CFrameWnd::GetActiveDocument()
{
    // The document of the active view comes first. m_pDocument serves a frame whose pane is not a
    // view, or whose view has no document.
    if (CView* view = GetActiveView())
        if (CDocument* doc = view->GetDocument())
            return doc;
    return m_pDocument;
}

BOOL CFrameWnd::ShowsDocument(const CDocument* pDoc)
{
    // A frame that is being destroyed answers FALSE, so CDocument::GetFrames no longer picks it up
    // through this test.
    return pDoc && !m_bDestroying && m_hWnd && GetActiveDocument() == pDoc;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // An override of OnCreateClient may have made a pane without naming it active, so the child
    // with the first pane's number is taken.
    if (!GetActivePane())
        if (HWND pane = ::GetDlgItem(m_hWnd, int(AFX_IDW_PANE_FIRST)))
            m_hWndViewActive = pane;
    if (pDoc)
        m_pDocument = pDoc;
    if (bMakeVisible) {
        // Sent before the frame is shown, so the views have had their first update when they are
        // painted.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        int nCmdShow = -1;
        CWinApp* app = AfxGetApp();
        // The start-up show command is used once, by the main window: it is taken and replaced by
        // -1, so a later call falls back to the default in ActivateFrame.
        if (app && app->m_pMainWnd == this) {
            nCmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1;
        }
        ActivateFrame(nCmdShow);
        if (CWnd* pane = GetActivePane())
            if (IsWindowVisible())
                ::SetFocus(pane->GetSafeHwnd());
    }
    OnUpdateFrameTitle(TRUE);
    UpdateMenuBar();
    RecalcLayout();
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    const bool wasVisible = IsWindowVisible() != FALSE;
    // -1 asks for the default. SW_SHOW leaves a frame already on screen in its current size and
    // position, while SW_SHOWNORMAL is for one that appears now.
    if (nCmdShow == -1)
        nCmdShow = wasVisible ? SW_SHOW : SW_SHOWNORMAL;
    ShowWindow(nCmdShow);
    if (nCmdShow != SW_HIDE)
        if (AfxFrameMainWindow* window = m_pPrivate->mainWindow) {
            // A window this show has just mapped is on top already: restacking
            // it would cost the window system a configure and us its answers.
            if (wasVisible)
                window->raise();
            window->activateWindow();
        }
}

void CFrameWnd::RecalcLayout(BOOL)
{
    CWnd* pane = GetActivePane();
    if (!pane || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect current;
    pane->GetWindowRect(&current);
    // Brings both rectangles into the same coordinates. With the client area's origin at 100, 50
    // on screen, a pane from 100, 50 to 900, 650 becomes 0, 0 to 800, 600 and equals an 800 by 600
    // client area, so it is not moved.
    ScreenToClient(&current);
    if (!(current == client))
        // Without a repaint: the window layer invalidates what a larger pane
        // newly shows, and the pane's own size handling what else it changes.
        pane->MoveWindow(&client, FALSE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // Without the style, or with bAddToTitle FALSE, the null name leaves the frame's own title
    // alone in the caption.
    if ((m_dwFrameStyle & FWS_ADDTOTITLE) && bAddToTitle) {
        CDocument* doc = GetActiveDocument();
        UpdateFrameTitleForDocument(doc ? doc->GetTitle().GetString() : nullptr);
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName)
{
    CString text;
    const CString doc(lpszDocName);
    // For the document "Notes" in the frame "Editor" the prefix style gives "Notes - Editor" and
    // the other order "Editor - Notes". A null or empty name gives "Editor".
    if (doc.IsEmpty()) {
        text = m_strTitle;
    } else if (m_dwFrameStyle & FWS_PREFIXTITLE) {
        text = doc + CString(u" - ") + m_strTitle;
    } else {
        text = m_strTitle + CString(u" - ") + doc;
    }
    // Compared first, since the idle update comes through here again and again and mostly finds
    // nothing new. The window's text and the Qt title are kept separately, so each has its own
    // test.
    if (m_hWnd && GetWindowText() != text)
        SetWindowText(text.GetString());
    if (AfxFrameMainWindow* window = m_pPrivate->mainWindow)
        if (window->windowTitle() != ToQString(text))
            window->setWindowTitle(ToQString(text));
    // Screen readers name the view by its document, as the caption does.
    if (CView* view = GetActiveView())
        if (QWidget* widget = UserWindowWidget(view->GetSafeHwnd())) {
            const QString name = ToQString(doc.IsEmpty() ? m_strTitle : doc);
            if (widget->accessibleName() != name)
                widget->setAccessibleName(name);
        }
}

// ---- commands ----

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The first to return TRUE ends the route, so a handler in the view hides one for the same
    // command in the document, the frame or the application.
    CWnd* pane = GetActivePane();
    if (pane && pane->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Asked even when the view has passed it on already: a pane of another
    // class does not, and a second refusal costs nothing.
    CDocument* doc = GetActiveDocument();
    if (doc && doc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    // lParam is 0 for menus and accelerators; a notification from a control carries the control's
    // handle there and skips this check.
    if (lParam == 0 && nID != 0) {
        // A menu item or accelerator whose command has become disabled since.
        CCmdUI state;
        state.m_nID = nID;
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the command as dealt with, so a disabled command goes no further.
        if (!state.m_bEnabled)
            return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators are tried before the base class, so a key found in the table does not reach its
    // translation.
    if (pMsg && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && TranslateFrameAccelerator(pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL CFrameWnd::TranslateFrameAccelerator(MSG* pMsg)
{
    if (!m_pAccelTable || !m_hWnd)
        return FALSE;
    // GetKeyState sets the top bit while a key is down, which makes the result negative.
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // Bit 29 of lParam is set when Alt is held. It has to be tested because F10 alone also arrives
    // as WM_SYSKEYDOWN, with that bit clear.
    const bool alt = ::GetKeyState(VK_MENU) < 0 || (pMsg->message == WM_SYSKEYDOWN && (pMsg->lParam & (1 << 29)));
    for (const ACCEL& accel : m_pAccelTable->entries) {
        // Only entries given as virtual keys are compared; an entry given as a character is passed
        // over.
        if (!(accel.fVirt & FVIRTKEY) || accel.key != WORD(pMsg->wParam))
            continue;
        // The modifiers must match exactly: an entry for Ctrl+S does not answer to Ctrl+Shift+S,
        // which may have an entry of its own.
        if (bool(accel.fVirt & FCONTROL) != ctrl || bool(accel.fVirt & FSHIFT) != shift ||
            bool(accel.fVirt & FALT) != alt)
            continue;
        // The key belongs to the command: it runs only while enabled.
        CCmdUI state;
        state.m_nID = accel.cmd;
        state.DoUpdate(this, m_bAutoMenuEnable);
        if (state.m_bEnabled)
            SendMessage(WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0);
        // Returned for a disabled command as well, so its key does not reach the view as ordinary
        // input. The first matching entry decides.
        return TRUE;
    }
    return FALSE;
}

void CFrameWnd::UpdateMenuBar()
{
    AfxFrameMainWindow* window = m_pPrivate->mainWindow;
    if (!window)
        return;
    // Popups also refresh themselves when they open; this gives those on the bar their right
    // states before that.
    for (QAction* action : window->menuBar()->actions())
        if (QMenu* menu = action->menu())
            m_pPrivate->UpdatePopup(this, menu);
}

// ---- messages ----

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    // FALSE means that the user cancelled or that saving failed, and the frame stays open.
    if (doc && !doc->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        if (!doc && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE); // destroys this frame through its document
        // PostNcDestroy sets m_pMainWnd to null just before it deletes the frame, and app is a
        // local variable, so the test reads nothing from a frame that may be gone.
        if (!app->m_pMainWnd)
            return; // gone: nothing of this object is touched again
    }
    // Reached by frames other than the main window, and by a main window that closing the
    // documents has left standing, such as one without a document.
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // Set ahead of the base class's handling, so ShowsDocument answers FALSE from here on, while
    // the rest of the window is taken down.
    m_bDestroying = true;
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Only the end of the main window ends the message loop; other frames just go. It is
        // cleared before the deletion because OnClose relies on it.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // Nothing may follow this, and a caller that has destroyed the window must not use the frame
    // afterwards. This also applies when LoadFrame or Create fails.
    delete this;
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    // The frame passes the keyboard focus on to its pane, so keys typed after the frame is
    // activated reach the view.
    if (CWnd* pane = GetActivePane())
        ::SetFocus(pane->GetSafeHwnd());
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // Catches changes of title or layout that came without a message of their own. Both calls
    // compare before they set, so repeating them at idle time is cheap.
    OnUpdateFrameTitle(TRUE);
    RecalcLayout();
    return 0;
}

// ---- bars ----

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // A bar is listed once even when it is added again.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
        m_listControlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    m_listControlBars.erase(std::remove(m_listControlBars.begin(), m_listControlBars.end(), pBar),
                            m_listControlBars.end());
}

void CFrameWnd::EnableDocking(DWORD)
{
    // The dock sites are the main window's four toolbar areas; each bar says
    // which of them it may use.
    if (AfxFrameMainWindow* window = m_pPrivate->mainWindow)
        window->setDockOptions(window->dockOptions() | QMainWindow::AnimatedDocks);
}

namespace {

// The sides are tested in the order top, bottom, left, right, so a style with several of them
// takes the first: left and right together give the left area. With none of them the top area is
// used.
Qt::ToolBarArea areaForStyle(DWORD style)
{
    if (style & CBRS_ALIGN_TOP)
        return Qt::TopToolBarArea;
    if (style & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (style & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (style & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

} // namespace

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT)
{
    AfxFrameMainWindow* window = m_pPrivate->mainWindow;
    if (!pBar || !window)
        return;
    // Only a bar whose widget is a QToolBar can be docked. A bar with no widget or another kind is
    // left where it is.
    auto* toolbar = qobject_cast<QToolBar*>(pBar->GetBarWidget());
    if (!toolbar)
        return;
    DWORD align = pBar->m_dwStyle & CBRS_ALIGN_ANY;
    // When the bar's own side is not among those it may dock at, the allowed ones replace it: a
    // bar aligned to the top that allows left and right goes to the left. An m_dwDockStyle of 0
    // sets no limit.
    if (pBar->m_dwDockStyle && !(align & pBar->m_dwDockStyle))
        align = pBar->m_dwDockStyle;
    window->addToolBar(areaForStyle(align), toolbar);
    toolbar->setVisible((pBar->m_dwStyle & WS_VISIBLE) != 0);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar || !pBar->GetBarWidget())
        return;
    // The widget and the WS_VISIBLE bit change together, because DockControlBar decides by that
    // bit whether the toolbar is shown.
    pBar->GetBarWidget()->setVisible(bShow != FALSE);
    if (bShow)
        pBar->m_dwStyle |= WS_VISIBLE;
    else
        pBar->m_dwStyle &= ~WS_VISIBLE;
    RecalcLayout();
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) const
{
    // A bar without a window is skipped, as it has no control number to compare yet.
    for (CControlBar* bar : m_listControlBars)
        if (bar->GetSafeHwnd() && UINT(bar->GetDlgCtrlID()) == nID)
            return bar;
    return nullptr;
}

// The menu command and the bar share one number, so the command finds the bar it toggles. FALSE
// for a missing bar lets the command go on to other handlers.
BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    CControlBar* bar = GetControlBar(nID);
    if (!bar)
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* bar = GetControlBar(pCmdUI->m_nID);
    // Without such a bar the menu item is greyed, as OnBarCheck would have nothing to toggle.
    if (!bar) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI)
{
    int vk = 0;
    switch (pCmdUI->m_nID) {
    case ID_INDICATOR_CAPS:
        vk = VK_CAPITAL;
        break;
    case ID_INDICATOR_NUM:
        vk = VK_NUMLOCK;
        break;
    case ID_INDICATOR_SCRL:
        vk = VK_SCROLL;
        break;
    // The message map names a whole range of numbers; one without a key here keeps the state it
    // has.
    default:
        return;
    }
    // The lowest bit tells whether the key is toggled on, as its lamp shows, and not whether it is
    // held down.
    pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    // Emptied first, so that a number without a string leaves no text from an earlier use of the
    // variable.
    rMessage.Empty();
    CString full;
    if (!full.LoadString(nID))
        return;
    // Only the part before the newline is the prompt: "Saves the document\nSave" gives "Saves the
    // document".
    const int end = full.Find(u'\n');
    rMessage = end < 0 ? full : full.Left(end);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    CControlBar* bar = GetControlBar(AFX_IDW_STATUS_BAR);
    // The class is checked before the cast, since another kind of bar could carry this number.
    // Without a status bar the text is dropped. A null text clears the first pane.
    if (bar && bar->IsKindOf(RUNTIME_CLASS(CStatusBar)))
        static_cast<CStatusBar*>(bar)->SetPaneText(0, lpszText ? lpszText : u"");
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString text;
    text.LoadString(nID);
    SetMessageText(text.GetString());
}

void CFrameWnd::ShowIdleMessage()
{
    // Both a closing popup and an empty status tip lead here, so a prompt does not outlast the
    // item it describes.
    SetMessageText(AFX_IDS_IDLEMESSAGE);
}
