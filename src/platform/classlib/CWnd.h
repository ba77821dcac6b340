// A window object: owns one platform window and receives its messages through
// its message map.
#pragma once

#include "CCmdTarget.h"
#include "CPoint.h"
#include "CRect.h"
#include "CString.h"
#include "winuser.h"

class CDC;
struct CCreateContext;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override; // destroys a window it still owns

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The permanent object of a window, else a temporary one (freed with the
    // temporary maps); null for a null or dead handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hwnd);
    HWND Detach();

    // Creation: the window gets this object's window procedure before WM_CREATE.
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
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void SetWindowText(LPCTSTR text);
    CString GetWindowText() const;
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
