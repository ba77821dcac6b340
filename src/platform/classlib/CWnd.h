// A window object: owns one platform window and receives its messages through
// its message map.
#pragma once

#include "CCmdTarget.h"
#include "CPoint.h"
#include "CRect.h"
#include "CString.h"
#include "winuser.h"

class CDC;
class CFrameWnd;
class CHandleMap;
struct CCreateContext;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    HWND m_hWnd = nullptr;
    // The procedure a subclassed window had before; DefWindowProc calls it.
    WNDPROC m_pfnSuper = nullptr;

    CWnd() = default;
    ~CWnd() override; // destroys a window it still owns

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The permanent object of a window, else a temporary one (freed with the
    // temporary maps); null for a null or dead handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    static void DeleteTempMap();
    // Attach binds a handle to this object without touching the window's
    // procedure: messages reach the object when that procedure is AfxWndProc
    // (a class named through AfxRegisterClassName).
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes an existing window's messages through this object; the window's
    // own procedure becomes the default processing.
    BOOL SubclassWindow(HWND hwnd);
    HWND UnsubclassWindow();

    // Creation: the window gets this object's window procedure before WM_CREATE.
    // Any class name is accepted; the class library's procedure is registered
    // under names it has not seen ("AfxWnd" for none). When creation fails,
    // PostNcDestroy has run once (self-deleting objects are gone).
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT nID, CCreateContext* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called after WM_NCDESTROY, when the window is gone; the default does nothing.
    virtual void PostNcDestroy();

    // Message handling: WindowProc runs OnWndMsg, then DefWindowProc for
    // messages the map does not handle.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled now.
    LRESULT Default();
    // The message the thread is handling now (the innermost one), or null.
    static const MSG* GetCurrentMessage();
    // PreTranslateMessage of the window of msg and its parents, up to and
    // including hWndStop; TRUE as soon as one of them consumes the message.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* msg);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends to every descendant, at all depths when bDeep, including windows
    // without a permanent object unless bOnlyPerm.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE, BOOL bOnlyPerm = FALSE);

    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetCapture();
    CWnd* SetCapture();
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    // The nearest enclosing frame window (frames answer IsFrameWnd), or null.
    CFrameWnd* GetParentFrame() const;
    virtual BOOL IsFrameWnd() const;
    CWnd* GetWindow(UINT relation) const;
    CWnd* GetTopWindow() const;
    BOOL IsChild(const CWnd* wnd) const;
    BOOL IsWindowEnabled() const;
    static CWnd* GetActiveWindow();
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Removes then adds style bits; TRUE when the style changed.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    // Centres the window over its parent (a child) or over alternateOwner,
    // the parent or the screen (a top-level window).
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL GetUpdateRect(LPRECT rect, BOOL bErase = FALSE);
    void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc);
    BOOL KillTimer(UINT_PTR id);
    void SetWindowText(LPCTSTR text);
    CString GetWindowText() const;
    void GetWindowText(CString& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const;
    void SetDlgItemInt(int id, UINT value, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL bSigned = TRUE) const;
    void SetDlgItemText(int id, LPCTSTR text);
    CString GetDlgItemText(int id) const;

    // Default handlers, bound by the ON_WM_ macros below.
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnNcDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnClose();
    void OnTimer(UINT_PTR id);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short zDelta, CPoint point);

    DECLARE_MESSAGE_MAP()
};

// The window procedure of every window the class library creates.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs a message through an object's WindowProc as the current message, and
// after WM_NCDESTROY detaches the object and calls its PostNcDestroy.
LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Registers the class library's window procedure under a class name unless
// that name is already registered; TRUE when the name then has that procedure.
BOOL AfxRegisterClassName(LPCTSTR className);
// The map from window handles to their objects (permanent and temporary).
CHandleMap& AfxMapHWND();

// Window-message entries for message maps. Each calls the handler of the
// class being mapped (found by name, so a derived class's own handler wins).
#define AFX_WM_ENTRY_(msg, body) \
    {UINT(msg), 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT { \
         ThisClass* self = static_cast<ThisClass*>(t); (void)self; (void)c; body }},

#define ON_WM_CREATE() AFX_WM_ENTRY_(WM_CREATE, return self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
#define ON_WM_DESTROY() AFX_WM_ENTRY_(WM_DESTROY, self->OnDestroy(); return 0;)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY_(WM_NCDESTROY, self->OnNcDestroy(); return 0;)
#define ON_WM_PAINT() AFX_WM_ENTRY_(WM_PAINT, self->OnPaint(); return 0;)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY_(WM_ERASEBKGND, return self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c.wParam)));)
#define ON_WM_SIZE() AFX_WM_ENTRY_(WM_SIZE, self->OnSize(UINT(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_CLOSE() AFX_WM_ENTRY_(WM_CLOSE, self->OnClose(); return 0;)
#define ON_WM_TIMER() AFX_WM_ENTRY_(WM_TIMER, self->OnTimer(UINT_PTR(c.wParam)); return 0;)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY_(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY_(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
#define ON_WM_KEYDOWN() AFX_WM_ENTRY_(WM_KEYDOWN, self->OnKeyDown(UINT(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_KEYUP() AFX_WM_ENTRY_(WM_KEYUP, self->OnKeyUp(UINT(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_CHAR() AFX_WM_ENTRY_(WM_CHAR, self->OnChar(UINT(c.wParam), LOWORD(c.lParam), HIWORD(c.lParam)); return 0;)
#define ON_WM_MOUSEMOVE() AFX_WM_ENTRY_(WM_MOUSEMOVE, self->OnMouseMove(UINT(c.wParam), CPoint(c.lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() AFX_WM_ENTRY_(WM_LBUTTONDOWN, self->OnLButtonDown(UINT(c.wParam), CPoint(c.lParam)); return 0;)
#define ON_WM_LBUTTONUP() AFX_WM_ENTRY_(WM_LBUTTONUP, self->OnLButtonUp(UINT(c.wParam), CPoint(c.lParam)); return 0;)
#define ON_WM_RBUTTONDOWN() AFX_WM_ENTRY_(WM_RBUTTONDOWN, self->OnRButtonDown(UINT(c.wParam), CPoint(c.lParam)); return 0;)
#define ON_WM_MOUSEWHEEL() AFX_WM_ENTRY_(WM_MOUSEWHEEL, return self->OnMouseWheel(LOWORD(c.wParam), short(HIWORD(c.wParam)), CPoint(c.lParam));)
