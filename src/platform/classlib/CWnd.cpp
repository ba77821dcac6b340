/*
 * Ties CWnd objects to window handles and turns window messages into calls on those objects.
 * CreateEx arms a per-thread hook, AfxWndProc binds the waiting object to the first unknown handle
 * it sees, and later messages find the object through the handle map. From there AfxCallWndProc
 * records the message and calls WindowProc, which tries the message map first and the default
 * processing second. WM_NCDESTROY ends the cycle: the object is detached and then PostNcDestroy
 * runs, where it may delete itself. Permanent objects own their map entry, while temporary
 * wrappers made by FromHandle live only until the temporary map is emptied. Most remaining methods
 * pass m_hWnd on to the platform function of the same name.
 */
#include "CWnd.h"

#include "CDC.h"
#include "CHandleMap.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace {

constexpr const WCHAR* kDefaultClass = u"AfxWnd";

// The object CreateEx is creating a window for, bound by AfxWndProc to the
// first handle it sees without an object; `bound` tells CreateEx which one.
struct CreationHook {
    // The object still waiting for a handle; null once it has been bound.
    CWnd* wnd = nullptr;
    HWND bound = nullptr;
};
// Kept per thread, so that a window being created on one thread cannot pick up an object waiting
// on another.
thread_local CreationHook t_hook;

// The messages being handled on this thread, innermost first.
struct CurrentMessage {
    MSG msg;
    CurrentMessage* outer;
};
thread_local CurrentMessage* t_current = nullptr;

// Pushes a message onto the thread's chain for the length of a block and pops it on the way out,
// also when an exception passes. The chain points into this object's own member, so it must stay
// on the stack where it was made and cannot be copied.
class CurrentMessageScope {
public:
    CurrentMessageScope(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
        : m_frame{MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}}, t_current}
    {
        t_current = &m_frame;
    }
    ~CurrentMessageScope() { t_current = m_frame.outer; }
    CurrentMessageScope(const CurrentMessageScope&) = delete;
    CurrentMessageScope& operator=(const CurrentMessageScope&) = delete;

private:
    CurrentMessage m_frame;
};

// A local static exists from its first use, so a class can be registered even while global objects
// are still being constructed.
std::set<std::u16string>& ownClassNames()
{
    static std::set<std::u16string> names;
    return names;
}

void reportException(UINT message, const char* what)
{
    qWarning("slantpad: exception while handling message 0x%04x: %s", message, what);
}

void sendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    // A snapshot: a child that the message destroys or creates must not
    // derail the walk, and each child present now gets the message once.
    std::vector<HWND> children;
    for (HWND child = ::GetTopWindow(parent); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children) {
        // The message sent to an earlier sibling may have destroyed this one.
        if (!::IsWindow(child))
            continue;
        // Permanent objects are called directly, bypassing the window's procedure. A child without
        // such an object gets nothing itself, but with bDeep its own children are still visited.
        if (bOnlyPerm) {
            if (CWnd* wnd = CWnd::FromHandlePermanent(child))
                AfxCallWndProc(wnd, child, message, wParam, lParam);
        } else {
            ::SendMessageW(child, message, wParam, lParam);
        }
        // Checked again because the child may have been destroyed by the message it just handled.
        if (bDeep && ::IsWindow(child))
            sendToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
    }
}

CHandleMap& windowMap()
{
    return AfxMapHWND();
}

} // namespace

// Never freed: permanent windows may outlive static destruction (a global
// application object's frame), and their destructors still look here.
CHandleMap& AfxMapHWND()
{
    static CHandleMap* map = [] {
        // The first callback makes the temporary wrapper for a handle that has no object. The
        // second clears the wrapper's handle, and with a null m_hWnd the destructor leaves the
        // window alone.
        auto* m = new CHandleMap(
            [](void* handle) -> CObject* {
                auto* wnd = new CWnd;
                wnd->m_hWnd = static_cast<HWND>(handle);
                return wnd;
            },
            [](CObject* object) { static_cast<CWnd*>(object)->m_hWnd = nullptr; });
        // Registration lets the application's idle step empty this map of its temporaries.
        AfxRegisterTempMap(m);
        return m;
    }();
    return *map;
}

BOOL AfxRegisterClassName(LPCTSTR className)
{
    if (!className)
        className = kDefaultClass;
    std::set<std::u16string>& names = ownClassNames();
    // Registering a name twice fails on the platform, so names registered here before are answered
    // from the set.
    if (names.count(className))
        return TRUE;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &AfxWndProc;
    wc.lpszClassName = className;
    if (!::RegisterClassW(&wc))
        return FALSE;
    names.insert(className);
    return TRUE;
}

// Runs one message through the object with the message recorded for GetCurrentMessage and Default.
// Exceptions stop here and give a result of 0, because they must not travel through the platform's
// own calls. A handler may delete wnd, so after WindowProc the object is touched only if the map
// still binds it to hwnd; that test compares pointers without reading the object.
LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    {
        CurrentMessageScope scope(hwnd, message, wParam, lParam);
        try {
            result = wnd->WindowProc(message, wParam, lParam);
        } catch (const std::exception& e) {
            reportException(message, e.what());
            result = 0;
        } catch (...) {
            reportException(message, "unknown exception");
            result = 0;
        }
    }
    // The handle is gone after the default processing of WM_NCDESTROY: unbind
    // the object, then let it go (PostNcDestroy may delete it).
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // Detached first, since PostNcDestroy may delete the object and the destructor should then
        // find no window left to destroy.
        wnd->Detach();
        try {
            wnd->PostNcDestroy();
        } catch (const std::exception& e) {
            reportException(message, e.what());
        } catch (...) {
            reportException(message, "unknown exception");
        }
    }
    return result;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        // Known handles go straight to their object. An unknown one takes the object waiting in
        // the hook, if there is one, and otherwise gets the platform's default processing.
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (!wnd && t_hook.wnd) {
            wnd = t_hook.wnd;
            // Emptied before the message is dispatched. If the handler of this first message
            // brings up further windows, they must not be bound to the same object.
            t_hook.wnd = nullptr;
            t_hook.bound = hwnd;
            wnd->Attach(hwnd);
        }
        if (!wnd)
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        return AfxCallWndProc(wnd, hwnd, message, wParam, lParam);
    } catch (const std::exception& e) {
        reportException(message, e.what());
    } catch (...) {
        reportException(message, "unknown exception");
    }
    return 0;
}

// ---- handles and objects ----

CWnd::~CWnd()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Only CWnd's own behaviour is left at this point, so the window's
        // last messages go through CWnd's map and PostNcDestroy does nothing.
        if (::IsWindow(m_hWnd))
            ::DestroyWindow(m_hWnd);
        // Normally WM_NCDESTROY has already detached the object by now. This covers a window that
        // was gone before or never sent that message, so that the map keeps no pointer to a dead
        // object.
        if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
            Detach();
    }
    m_hWnd = nullptr;
}

// Gives the permanent object or, failing that, a temporary wrapper of plain CWnd type. The wrapper
// is for immediate use: do not store it, and do not cast it to a derived class.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd || !::IsWindow(hwnd))
        return nullptr;
    return static_cast<CWnd*>(windowMap().FromHandle(hwnd));
}

// Looks up without ever creating a wrapper, so null means that no CWnd object has been attached to
// this handle.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    return static_cast<CWnd*>(windowMap().LookupPermanent(hwnd));
}

void CWnd::DeleteTempMap()
{
    windowMap().DeleteTemp();
}

// Keeps the pairing one to one: it refuses a null handle, an object that already has a window, and
// a handle that already has a permanent object.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    windowMap().SetPermanent(hwnd, this);
    m_hWnd = hwnd;
    return TRUE;
}

// Breaks the pairing and returns the handle; the window itself lives on. The map entry is removed
// only if it names this object, so a temporary wrapper cannot unbind the real owner.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd && FromHandlePermanent(hwnd) == this)
        windowMap().RemoveHandle(hwnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!::IsWindow(hwnd) || !Attach(hwnd))
        return FALSE;
    // Attach had to come first: once the procedure is switched, AfxWndProc must be able to find
    // the object.
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If the window already used AfxWndProc, keeping it as the previous procedure would make
    // DefWindowProc call back into this object without end. Null selects the platform's default
    // instead.
    m_pfnSuper = old == &AfxWndProc ? nullptr : old;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    // The procedure is restored before Detach, which clears both members needed here.
    if (m_hWnd && m_pfnSuper)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    return Detach();
}

// ---- creation and destruction ----

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT nID, CCreateContext* context)
{
    // The rectangle holds corners while CreateEx takes a size: (10, 20, 110, 70) becomes position
    // 10, 20 with width 100 and height 50. For a child window the menu argument carries the
    // control ID.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(UINT_PTR(nID)), context);
}

// Creates the window and binds it to this object. When it returns FALSE for an object that had no
// window before, PostNcDestroy has run once, either here or through WM_NCDESTROY. An object that
// deletes itself there must not be touched after such a failure.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
        return FALSE; // already has a window; this object is in use, so no PostNcDestroy

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = nullptr;
    cs.hMenu = idOrMenu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // An override of PreCreateWindow may leave the class empty, so the default is applied again.
    if (!cs.lpszClass)
        cs.lpszClass = kDefaultClass;
    // The result is not needed: a name that cannot be registered may already exist with a
    // procedure of its own, and if it does not exist, the creation below fails.
    AfxRegisterClassName(cs.lpszClass);

    // Creation can nest. When a frame creates a child while handling its own WM_CREATE, the
    // child's CreateEx replaces the hook. Restoring the saved copy gives the frame its recorded
    // handle back; without it the frame would seem never to have been bound.
    const CreationHook saved = t_hook;
    t_hook = CreationHook{this, nullptr};
    HWND hwnd = nullptr;
    try {
        hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx,
                                 cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    } catch (...) {
        t_hook = saved;
        throw;
    }
    // Must be read before the outer hook is put back.
    const HWND bound = t_hook.bound;
    t_hook = saved;

    if (hwnd) {
        // A class with a procedure of its own never reached AfxWndProc: route
        // the window through this object from now on.
        if (!bound)
            SubclassWindow(hwnd);
        return TRUE;
    }
    // No message ever reached the object, so no WM_NCDESTROY will release it and that step has to
    // happen here. If it was bound and the map no longer holds it, the release has already taken
    // place.
    if (!bound) {
        PostNcDestroy();
    } else if (FromHandlePermanent(bound) == this) {
        // Creation failed after binding but the window never reported its end.
        Detach();
        PostNcDestroy();
    }
    return FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = kDefaultClass;
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // After ::DestroyWindow a permanent object may have deleted itself in
    // PostNcDestroy: nothing of it is touched again.
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PostNcDestroy()
{
}

// ---- message handling ----

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Default processing runs only for messages the map did not take. A mapped handler that still
    // wants it must call Default itself.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT local = 0;
    // Lets callers that do not care about the result pass null.
    if (!result)
        result = &local;
    // Commands are routed by their ID through OnCommand; other messages are looked up by number in
    // the message map.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message);
    if (!entry)
        return FALSE;
    const AFX_MSGCALL call{message, wParam, lParam, 0, nullptr};
    *result = entry->pfn(this, call);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the ID and the high word the notification code: with a control in lParam,
    // 0x03000065 means ID 101 and code 768. Without a control the high word is ignored, so the 1
    // an accelerator puts there does no harm.
    const UINT nID = LOWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    // Menus and accelerators are commands; a control's notification code
    // travels as is (a button's click is 0, the same as a command).
    const int nCode = control ? int(HIWORD(wParam)) : CN_COMMAND;
    if (nID == 0)
        return FALSE;
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG* msg)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    // A subclassed window keeps its original behaviour by passing unhandled messages to the
    // procedure it had before.
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message being handled with its original parameters, so changes a handler made to its
// own arguments have no effect here. Outside message handling there is nothing to repeat and the
// result is 0.
LRESULT CWnd::Default()
{
    const MSG* msg = GetCurrentMessage();
    if (!msg)
        return 0;
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

const MSG* CWnd::GetCurrentMessage()
{
    return t_current ? &t_current->msg : nullptr;
}

// Asks the message's own window first and then each parent, until one takes the message. Windows
// without a permanent object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* msg)
{
    if (!msg)
        return FALSE;
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        // Tested after the window has had its turn, so hWndStop itself is included. With a null
        // hWndStop the walk goes on until there are no more parents.
        if (hwnd == hWndStop)
            break;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    // Without this test a null handle would make GetTopWindow list the desktop's windows, and the
    // message would go to them.
    if (m_hWnd)
        sendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

// ---- painting, visibility, geometry ----

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, rect, bErase);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    ::ValidateRect(m_hWnd, rect);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL bErase)
{
    return ::GetUpdateRect(m_hWnd, rect, bErase);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    ::ScrollWindow(m_hWnd, dx, dy, scrollRect, clipRect);
}

// Each call needs a matching ReleaseDC on the same window.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    return ::ReleaseDC(m_hWnd, dc->m_hDC);
}

BOOL CWnd::ShowWindow(int cmd)
{
    return ::ShowWindow(m_hWnd, cmd);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect)
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!m_hWnd)
        return;
    CRect window;
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.Width();
    const int height = window.Height();

    // A child is positioned in its parent's client coordinates, so it is centred in the client
    // area and needs no screen limits. A 200 by 100 child in an 800 by 600 area lands at 300, 250.
    if (GetStyle() & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        CRect area;
        if (!parent || !::GetClientRect(parent, &area))
            return;
        ::MoveWindow(m_hWnd, area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2,
                     width, height, TRUE);
        return;
    }

    const CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    CRect area = screen;
    // Without a usable owner the area remains the whole screen.
    HWND owner = alternateOwner ? alternateOwner->GetSafeHwnd() : ::GetParent(m_hWnd);
    if (owner && ::IsWindow(owner))
        ::GetWindowRect(owner, &area);
    int x = area.left + (area.Width() - width) / 2;
    int y = area.top + (area.Height() - height) / 2;
    // Keep the window on the screen when the owner is near an edge.
    if (!screen.IsRectEmpty()) {
        // On a screen 1920 wide, a window of width 400 wanted at 1700 is moved back to 1520. The
        // left and top limits are applied last, so a window larger than the screen still shows its
        // upper left corner.
        x = std::max<int>(screen.left, std::min<int>(x, screen.right - width));
        y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - height));
    }
    ::MoveWindow(m_hWnd, x, y, width, height, TRUE);
}

// Returns the window that had the focus before, or null. Like the other getters built on
// FromHandle, it may return a temporary wrapper.
CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_hWnd)
        return nullptr;
    HWND top = m_hWnd;
    for (HWND parent = ::GetParent(top); parent; parent = ::GetParent(parent))
        top = parent;
    return FromHandle(top);
}

BOOL CWnd::IsFrameWnd() const
{
    return FALSE;
}

// Starts at the parent, so a frame never finds itself. Only permanent objects are asked, because a
// temporary wrapper is a plain CWnd and would deny being a frame.
CFrameWnd* CWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    for (HWND parent = ::GetParent(m_hWnd); parent; parent = ::GetParent(parent)) {
        CWnd* wnd = FromHandlePermanent(parent);
        // CFrameWnd derives from CWnd alone, so both share one address.
        if (wnd && wnd->IsFrameWnd())
            return reinterpret_cast<CFrameWnd*>(wnd);
    }
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT relation) const
{
    return FromHandle(::GetWindow(m_hWnd, relation));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return wnd && ::IsChild(m_hWnd, wnd->m_hWnd);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd ? DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)) : 0;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd ? DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)) : 0;
}

// Bits are removed first and added second, so a bit named in both ends up set: style 3 with remove
// 2 and add 4 becomes 5. FALSE also means that the style already had the wanted value.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add)
{
    if (!m_hWnd)
        return FALSE;
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(changed));
    return TRUE;
}

void CWnd::GetClientRect(LPRECT rect) const
{
    // On failure the rectangle is zeroed, so callers never work with uninitialised values.
    if (rect && !::GetClientRect(m_hWnd, rect))
        *rect = RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    if (rect && !::GetWindowRect(m_hWnd, rect))
        *rect = RECT{0, 0, 0, 0};
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    if (point)
        ::ClientToScreen(m_hWnd, point);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    if (!rect)
        return;
    // The two corners are converted separately, since the platform call works on one point at a
    // time.
    POINT tl{rect->left, rect->top}, br{rect->right, rect->bottom};
    ::ClientToScreen(m_hWnd, &tl);
    ::ClientToScreen(m_hWnd, &br);
    *rect = RECT{tl.x, tl.y, br.x, br.y};
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    if (point)
        ::ScreenToClient(m_hWnd, point);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (!rect)
        return;
    POINT tl{rect->left, rect->top}, br{rect->right, rect->bottom};
    ::ScreenToClient(m_hWnd, &tl);
    ::ScreenToClient(m_hWnd, &br);
    *rect = RECT{tl.x, tl.y, br.x, br.y};
}

// ---- text ----

void CWnd::SetWindowText(LPCTSTR text)
{
    ::SetWindowTextW(m_hWnd, text ? text : u"");
}

int CWnd::GetWindowTextLength() const
{
    return m_hWnd ? ::GetWindowTextLengthW(m_hWnd) : 0;
}

namespace {
CString windowText(HWND hwnd)
{
    if (!hwnd)
        return CString();
    const int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return CString();
    // One unit more than the length, because GetWindowTextW also writes a terminating zero.
    std::u16string buffer(size_t(length) + 1, u'\0');
    const int copied = ::GetWindowTextW(hwnd, buffer.data(), length + 1);
    // The text may change between the two calls, so the number of copied units decides, held
    // between 0 and the measured length.
    return CString(buffer.data(), std::max(0, std::min(copied, length)));
}
} // namespace

CString CWnd::GetWindowText() const
{
    return windowText(m_hWnd);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, id, value, bSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, id, translated, bSigned);
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    // A missing control is skipped quietly.
    if (HWND item = ::GetDlgItem(m_hWnd, id))
        ::SetWindowTextW(item, text ? text : u"");
}

CString CWnd::GetDlgItemText(int id) const
{
    // A missing control gives a null handle, for which windowText returns an empty string.
    return windowText(::GetDlgItem(m_hWnd, id));
}

// ---- timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

// ---- default handlers: the platform's default processing ----

int CWnd::OnCreate(LPCREATESTRUCT cs)
{
    // This handler and those below ignore their parameters and let Default repeat the current
    // message. An override may therefore call its base version only while that same message is
    // being handled.
    return int(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    Default(); // AfxCallWndProc unbinds the object afterwards
}

void CWnd::OnPaint()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC* dc)
{
    // The result matters here: it tells the platform whether the background has been erased.
    return BOOL(Default());
}

void CWnd::OnSize(UINT type, int cx, int cy)
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR id)
{
    Default();
}

void CWnd::OnSetFocus(CWnd* oldWnd)
{
    Default();
}

void CWnd::OnKillFocus(CWnd* newWnd)
{
    Default();
}

void CWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    Default();
}

void CWnd::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    Default();
}

void CWnd::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    Default();
}

void CWnd::OnMouseMove(UINT flags, CPoint point)
{
    Default();
}

void CWnd::OnLButtonDown(UINT flags, CPoint point)
{
    Default();
}

void CWnd::OnLButtonUp(UINT flags, CPoint point)
{
    Default();
}

void CWnd::OnRButtonDown(UINT flags, CPoint point)
{
    Default();
}

BOOL CWnd::OnMouseWheel(UINT flags, short zDelta, CPoint point)
{
    // An override that passes a changed zDelta or point to this version does not alter the default
    // processing, which sees the values first sent.
    return BOOL(Default());
}
