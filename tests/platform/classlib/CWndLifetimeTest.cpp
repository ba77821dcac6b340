// Window objects and their handles: creation order, refusal, destruction,
// self-deleting objects, temporary objects and subclassing.
#include "CHandleMap.h"
#include "CWnd.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Offsets from WM_USER stay in the range left to window classes, clear of the system's own
// messages.
constexpr UINT WM_TEST_DESTROY_SELF = WM_USER + 20;
constexpr UINT WM_TEST_PING = WM_USER + 21;

// Logs every message with the handle the object had when it arrived.
class LoggingWnd : public CWnd {
public:
    struct Entry {
        UINT message;
        HWND hwnd;
    };
    std::vector<Entry> log;
    int postNcDestroys = 0;
    int createResult = 0;
    BOOL allowCreate = TRUE;
    DWORD addStyle = 0;
    // Starts as a non-null marker, so a null value afterwards proves that PostNcDestroy ran and
    // found the handle already cleared.
    HWND hwndAtPostNcDestroy = reinterpret_cast<HWND>(1);

    // The entry is written before the message is forwarded, because processing can change m_hWnd:
    // after WM_NCDESTROY the object no longer has a handle to log.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        log.push_back({message, m_hWnd});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The extra style goes in before the base class sees the structure. With allowCreate FALSE the
    // && stops early, so the base is not called and creation is refused.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.style |= LONG(addStyle);
        return allowCreate && CWnd::PreCreateWindow(cs);
    }
    void PostNcDestroy() override
    {
        ++postNcDestroys;
        hwndAtPostNcDestroy = m_hWnd;
    }
    // A refusal by the base wins. Otherwise createResult decides, where -1 makes the window's
    // creation fail after the window already exists.
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CWnd::OnCreate(cs) == -1)
            return -1;
        return createResult;
    }
    std::vector<UINT> messages() const
    {
        std::vector<UINT> m;
        for (const Entry& e : log)
            m.push_back(e.message);
        return m;
    }
    // Gives the position of the first matching entry, or -1 when the message never came. The tests
    // compare two positions to prove order, so they first assert that both are at least 0.
    int indexOf(UINT message) const
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].message == message)
                return int(i);
        return -1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LoggingWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

BOOL createTop(CWnd& wnd, LPCTSTR className = nullptr)
{
    return wnd.CreateEx(0, className, u"t", WS_OVERLAPPED, 0, 0, 120, 90, nullptr, nullptr);
}

TEST(CWndLifetime, CreateAndDestroyInOrder)
{
    LoggingWnd wnd;
    ASSERT_TRUE(createTop(wnd));
    // Kept in a local because the object loses its handle on destruction, and the checks on the
    // dead handle below still need it.
    const HWND hwnd = wnd.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    // The object is bound from the very first message on.
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ(wnd.log.front().hwnd, hwnd);
    const int ncCreate = wnd.indexOf(WM_NCCREATE);
    const int create = wnd.indexOf(WM_CREATE);
    ASSERT_GE(ncCreate, 0);
    ASSERT_GE(create, 0);
    EXPECT_LT(ncCreate, create);
    EXPECT_EQ(wnd.postNcDestroys, 0);

    // Drops the creation messages so that the positions found below belong to the destruction
    // alone.
    wnd.log.clear();
    EXPECT_TRUE(wnd.DestroyWindow());
    const int destroy = wnd.indexOf(WM_DESTROY);
    const int ncDestroy = wnd.indexOf(WM_NCDESTROY);
    ASSERT_GE(destroy, 0);
    ASSERT_GE(ncDestroy, 0);
    EXPECT_LT(destroy, ncDestroy);
    EXPECT_EQ(wnd.log[size_t(ncDestroy)].hwnd, hwnd); // still bound while WM_NCDESTROY is handled
    EXPECT_EQ(wnd.postNcDestroys, 1);
    EXPECT_EQ(wnd.hwndAtPostNcDestroy, nullptr);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    // FromHandle would make a temporary object for a live foreign window, so null here shows that
    // a dead handle gets no wrapper either.
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    EXPECT_FALSE(wnd.DestroyWindow()); // nothing left to destroy
    EXPECT_EQ(wnd.postNcDestroys, 1);
}

TEST(CWndLifetime, CreateRefusedByOnCreate)
{
    LoggingWnd wnd;
    // This refusal comes late: WM_CREATE has been delivered to a real window, which must then be
    // destroyed again. The object still gets its one PostNcDestroy call.
    wnd.createResult = -1;
    EXPECT_FALSE(createTop(wnd));
    EXPECT_GE(wnd.indexOf(WM_CREATE), 0);
    EXPECT_EQ(wnd.postNcDestroys, 1);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    ASSERT_FALSE(wnd.log.empty());
    // The object's own handle is null by now, so the log is the only place left that remembers
    // which window was made.
    EXPECT_FALSE(::IsWindow(wnd.log.front().hwnd));
}

TEST(CWndLifetime, CreateRefusedByPreCreateWindow)
{
    LoggingWnd wnd;
    wnd.allowCreate = FALSE;
    EXPECT_FALSE(createTop(wnd));
    EXPECT_TRUE(wnd.log.empty()); // no window was made
    // PostNcDestroy is expected even though no window, and so no WM_NCDESTROY, ever existed.
    // Objects that delete themselves there depend on this call to be freed after a failed
    // creation.
    EXPECT_EQ(wnd.postNcDestroys, 1);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

TEST(CWndLifetime, PreCreateWindowChangesTheStyle)
{
    LoggingWnd wnd;
    // Must be set before creation, since PreCreateWindow reads it while the window is being made.
    wnd.addStyle = WS_DISABLED;
    ASSERT_TRUE(createTop(wnd));
    EXPECT_TRUE(wnd.GetStyle() & WS_DISABLED);
    EXPECT_FALSE(wnd.IsWindowEnabled());
}

TEST(CWndLifetime, AnyClassNameIsRegisteredOnDemand)
{
    LoggingWnd wnd;
    // The test registers no class of this name, so success means that creation did it.
    ASSERT_TRUE(createTop(wnd, u"SlantpadTestFrameOrView"));
    EXPECT_GE(wnd.indexOf(WM_CREATE), 0);
    LoggingWnd second; // the name is known now; a second window uses it too
    ASSERT_TRUE(createTop(second, u"SlantpadTestFrameOrView"));
    EXPECT_GE(second.indexOf(WM_CREATE), 0);
}

TEST(CWndLifetime, DestructorDestroysTheWindow)
{
    // Declared outside the inner scope so that the handle can still be checked once the object's
    // destructor has run.
    HWND hwnd = nullptr;
    {
        LoggingWnd wnd;
        ASSERT_TRUE(createTop(wnd));
        hwnd = wnd.GetSafeHwnd();
        ASSERT_TRUE(::IsWindow(hwnd));
    }
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST(CWndLifetime, ChildrenGoWithTheirParent)
{
    LoggingWnd parent, child;
    ASSERT_TRUE(createTop(parent));
    // WS_CHILD is not passed, yet the next check finds it, so Create adds the style itself. The
    // rectangle is given by its edges, which makes the child 30 by 20.
    ASSERT_TRUE(child.Create(nullptr, u"c", WS_VISIBLE, CRect(1, 2, 31, 22), &parent, 7));
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 7);
    EXPECT_EQ(parent.GetDlgItem(7), &child);
    EXPECT_EQ(child.GetTopLevelParent(), &parent);
    EXPECT_TRUE(parent.IsChild(&child));
    // Destroying the parent takes the child's window along. Each object is told exactly once, and
    // both stay valid because they live on the stack.
    parent.DestroyWindow();
    EXPECT_EQ(child.postNcDestroys, 1);
    EXPECT_EQ(child.GetSafeHwnd(), nullptr);
    EXPECT_EQ(parent.postNcDestroys, 1);
}

// OnClose's base call is the platform's default, which destroys the window.
class ClosingWnd : public LoggingWnd {
public:
    int closes = 0;
    bool veto = false;
    // Without the veto the window is already destroyed when the base call returns. The object
    // survives, because LoggingWnd's PostNcDestroy only records and does not delete.
    void OnClose()
    {
        ++closes;
        if (!veto)
            CWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClosingWnd, LoggingWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

TEST(CWndLifetime, DefaultInsideAHandlerRunsThePlatformsProcessing)
{
    ClosingWnd kept;
    ASSERT_TRUE(createTop(kept));
    kept.veto = true;
    kept.SendMessage(WM_CLOSE);
    EXPECT_EQ(kept.closes, 1);
    EXPECT_TRUE(::IsWindow(kept.GetSafeHwnd())); // the handler kept it

    ClosingWnd closed;
    ASSERT_TRUE(createTop(closed));
    const HWND hwnd = closed.GetSafeHwnd();
    // Posting only queues the message, so nothing happens until the loop below dispatches it. The
    // first half of the test uses SendMessage, which runs the handler at once.
    ASSERT_TRUE(closed.PostMessage(WM_CLOSE));
    MSG msg{};
    // Ends when the window is gone or the queue is empty. PeekMessageW does not wait, so a close
    // that fails to destroy the window shows up as a failed check and not as a hang. The null
    // filter also takes messages meant for other windows of this thread.
    while (::IsWindow(hwnd) && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_EQ(closed.closes, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(closed.postNcDestroys, 1);
    EXPECT_EQ(closed.GetSafeHwnd(), nullptr);
    // Its destroy messages came from inside the close handler's default processing.
    EXPECT_GE(closed.indexOf(WM_NCDESTROY), 0);
}

// Deletes itself after its window is gone, as views and frames do.
class SelfDeletingWnd : public CWnd {
public:
    // The counter belongs to the test and must outlive the object, since the destructor writes
    // through this pointer.
    explicit SelfDeletingWnd(int* deletions) : m_deletions(deletions) {}
    ~SelfDeletingWnd() override { ++*m_deletions; }
    // Objects of this class must come from new, and nobody may use the pointer once the window has
    // been destroyed or its creation has failed.
    void PostNcDestroy() override { delete this; }
    // DestroyWindow sends WM_NCDESTROY, which leads to PostNcDestroy and so to the delete, all
    // before it returns here. The handler therefore finishes inside an object that no longer
    // exists and must not touch a member.
    LRESULT OnDestroySelf(WPARAM, LPARAM)
    {
        DestroyWindow();
        return 5; // only the stack is used from here on
    }
    LRESULT OnPing(WPARAM w, LPARAM) { return LRESULT(w) * 2; }
    DECLARE_MESSAGE_MAP()

private:
    int* m_deletions;
};

BEGIN_MESSAGE_MAP(SelfDeletingWnd, CWnd)
    ON_MESSAGE(WM_TEST_DESTROY_SELF, &SelfDeletingWnd::OnDestroySelf)
    ON_MESSAGE(WM_TEST_PING, &SelfDeletingWnd::OnPing)
END_MESSAGE_MAP()

TEST(CWndLifetime, HandlerThatDestroysItsOwnWindow)
{
    int deletions = 0;
    // No delete follows in the test: the object frees itself when its window goes, and a second
    // delete would free it twice.
    auto* wnd = new SelfDeletingWnd(&deletions);
    ASSERT_TRUE(createTop(*wnd));
    const HWND hwnd = wnd->GetSafeHwnd();
    EXPECT_EQ(::SendMessageW(hwnd, WM_TEST_PING, 4, 0), 8);
    // The 5 has to travel back through the dispatch code after the object was deleted, so that
    // code must not read the object once a handler returns.
    EXPECT_EQ(::SendMessageW(hwnd, WM_TEST_DESTROY_SELF, 0, 0), 5);
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    // Messages for the dead handle reach nobody.
    EXPECT_EQ(::SendMessageW(hwnd, WM_TEST_PING, 4, 0), 0);
    EXPECT_EQ(deletions, 1);
}

TEST(CWndLifetime, FailedCreationFreesASelfDeletingObjectOnce)
{
    int deletions = 0;
    // Refuses before any window exists, so no WM_NCDESTROY can trigger the delete. The object is
    // freed only if the failure path itself calls PostNcDestroy.
    class Refusing : public SelfDeletingWnd {
    public:
        using SelfDeletingWnd::SelfDeletingWnd;
        BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
    };
    auto* wnd = new Refusing(&deletions);
    EXPECT_FALSE(createTop(*wnd));
    EXPECT_EQ(deletions, 1);
}

// A window of a class with its own procedure, outside the class library.
std::map<HWND, std::vector<UINT>>& rawLog()
{
    // Shared by all raw windows and kept for the whole run. Tests clear a handle's entry before
    // they count, because creation messages are logged as well.
    static std::map<HWND, std::vector<UINT>> log;
    return log;
}

// Answers the ping with 1000 plus wParam, a value the default procedure would not give. A result
// such as 1003 for 3 therefore proves that the message arrived here.
LRESULT rawProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    rawLog()[hwnd].push_back(message);
    if (message == WM_TEST_PING)
        return 1000 + LRESULT(wParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

const WCHAR* rawClass()
{
    // A function-local static is initialised once, so the class is registered on the first call
    // only; registering the same name again would fail. The check below repeats on each call, so
    // every test that depends on a failed registration reports it.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &rawProc;
        wc.lpszClassName = u"SlantpadTestRawWindow";
        return ::RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return u"SlantpadTestRawWindow";
}

// For a child window the menu parameter carries the control identifier, hence the cast. For a
// top-level window it would be taken as a menu handle, so id should stay 0 when there is no
// parent.
HWND createRaw(HWND parent = nullptr, int id = 0)
{
    return ::CreateWindowExW(0, rawClass(), u"raw", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPED, 0, 0, 30, 30,
                             parent, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

TEST(CWndLifetime, TemporaryObjectsLiveUntilTheMapsAreUnlocked)
{
    const HWND raw = createRaw();
    ASSERT_TRUE(::IsWindow(raw));
    // Locked twice to show that locks are counted: the first unlock leaves one in place and frees
    // nothing, the second releases the temporary objects. After that temp dangles and is used only
    // as a value to compare with.
    AfxLockTempMaps();
    AfxLockTempMaps();
    CWnd* temp = CWnd::FromHandle(raw);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetSafeHwnd(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    EXPECT_EQ(CWnd::FromHandle(raw), temp); // the same object while it lives
    EXPECT_EQ(AfxMapHWND().LookupTemporary(raw), temp);
    // Messages sent through a temporary object reach the window's own procedure.
    EXPECT_EQ(temp->SendMessage(WM_TEST_PING, 3, 0), 1003);

    EXPECT_FALSE(AfxUnlockTempMaps(TRUE)); // still locked once
    EXPECT_EQ(AfxMapHWND().LookupTemporary(raw), temp);
    EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
    EXPECT_EQ(AfxMapHWND().LookupTemporary(raw), nullptr);
    // Freeing the wrapper leaves the window alone.
    EXPECT_TRUE(::IsWindow(raw));
    ::DestroyWindow(raw);
}

TEST(CWndLifetime, FromHandleOfNullOrDeadHandles)
{
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(nullptr), nullptr);
    const HWND raw = createRaw();
    ::DestroyWindow(raw);
    EXPECT_EQ(CWnd::FromHandle(raw), nullptr);
}

TEST(CWndLifetime, SubclassedWindowKeepsItsOwnProcedureAsDefault)
{
    const HWND raw = createRaw();
    LoggingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(raw));
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), &wnd);
    // Forgets what creation and subclassing logged, so that the comparison below sees only the
    // ping.
    rawLog()[raw].clear();
    // Not in the object's map: the window's former procedure answers.
    EXPECT_EQ(::SendMessageW(raw, WM_TEST_PING, 7, 0), 1007);
    EXPECT_GE(wnd.indexOf(WM_TEST_PING), 0);
    // Exactly one entry: the object passed the message on once, neither swallowing nor repeating
    // it.
    EXPECT_EQ(rawLog()[raw], std::vector<UINT>{WM_TEST_PING});

    EXPECT_EQ(wnd.UnsubclassWindow(), raw);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    wnd.log.clear();
    EXPECT_EQ(::SendMessageW(raw, WM_TEST_PING, 8, 0), 1008);
    EXPECT_TRUE(wnd.log.empty());
    ::DestroyWindow(raw);
}

TEST(CWndLifetime, CreateWithAForeignClassRoutesThroughTheObjectAfterwards)
{
    LoggingWnd wnd;
    // The class brings its own procedure, so the object has to be put in front of it during
    // creation. The ping then passes through both: the object logs it, and rawProc answers 1 with
    // 1001.
    ASSERT_TRUE(createTop(wnd, rawClass()));
    const HWND hwnd = wnd.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &wnd);
    rawLog()[hwnd].clear();
    EXPECT_EQ(wnd.SendMessage(WM_TEST_PING, 1, 0), 1001);
    EXPECT_GE(wnd.indexOf(WM_TEST_PING), 0);
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.postNcDestroys, 1);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

TEST(CWndLifetime, AttachAndDetach)
{
    const HWND raw = createRaw();
    CWnd wnd;
    EXPECT_FALSE(wnd.Attach(nullptr));
    ASSERT_TRUE(wnd.Attach(raw));
    EXPECT_EQ(CWnd::FromHandle(raw), &wnd);
    CWnd other;
    EXPECT_FALSE(other.Attach(raw)); // a handle has one permanent object
    // After this the object no longer owns the window, so its destructor will not destroy it. That
    // is why the test ends with an explicit DestroyWindow.
    EXPECT_EQ(wnd.Detach(), raw);
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
    EXPECT_TRUE(::IsWindow(raw)); // detaching leaves the window
    ::DestroyWindow(raw);
}

} // namespace
