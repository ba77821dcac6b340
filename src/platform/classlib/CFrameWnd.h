// A frame window: a top-level window with a menu bar, accelerators, control
// bars and one view as its client. Commands reach the active view first, then
// its document, the frame and the application.
#pragma once

#include "AfxIds.h"
#include "AfxResource.h"
#include "CRect.h"
#include "CString.h"
#include "CWnd.h"

#include <memory>
#include <vector>

class CCmdUI;
class CControlBar;
class CDocument;
class CView;
struct CCreateContext;
struct CFrameWndPrivate;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // Lets the window system choose the position and size.
    static const CRect rectDefault;

    CFrameWnd();
    ~CFrameWnd() override;

    // Menu, accelerators, icon and title (the first field of string
    // nIDResource) from resource nIDResource, then the window. FALSE when the
    // window could not be made; the frame has then deleted itself.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL IsFrameWnd() const override { return TRUE; }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Menu and accelerator commands that are disabled now are dropped.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The frame's accelerators.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void PostNcDestroy() override; // frames delete themselves

    // The view.
    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // The active view as a window, whatever its class.
    CWnd* GetActivePane() const;
    virtual CDocument* GetActiveDocument();
    BOOL ShowsDocument(const CDocument* pDoc);
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // The initial update of the views (WM_INITIALUPDATE), then the frame shown.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    // Puts the view over the whole client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);

    // The caption: "<document title> - <title>" with FWS_ADDTOTITLE.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = CString(lpszTitle); }

    // Control bars.
    void EnableDocking(DWORD dwDockStyle);
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    CControlBar* GetControlBar(UINT nID) const;
    // The status bar's message pane.
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // The status prompt of a command: its string up to the "\n".
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    // The status bar shows its idle text again.
    void ShowIdleMessage();

    // The menu bar and its popups, updated from the commands' handlers.
    void UpdateMenuBar();
    const AFX_ACCELTABLE* GetAccelTable() const { return m_pAccelTable; }

    // Every frame that exists now.
    static const std::vector<CFrameWnd*>& GetAllFrames();
    void ForgetDocument(const CDocument* pDoc);

    // Message and command handlers.
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    BOOL m_bAutoMenuEnable = TRUE; // disable menu items nobody handles
    UINT m_nIDHelp = 0;
    DWORD m_dwFrameStyle = 0;      // FWS_ bits

    // The Qt side (for the class library only).
    CFrameWndPrivate* GetPrivate() const { return m_pPrivate.get(); }

protected:
    friend class CControlBar;
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    BOOL TranslateFrameAccelerator(MSG* pMsg);

    CString m_strTitle;
    const AFX_ACCELTABLE* m_pAccelTable = nullptr;
    HWND m_hWndViewActive = nullptr;
    CDocument* m_pDocument = nullptr; // from the creation context, for views without a document of their own
    std::vector<CControlBar*> m_listControlBars;
    bool m_bDestroying = false;
    std::unique_ptr<CFrameWndPrivate> m_pPrivate;

    DECLARE_MESSAGE_MAP()
};
