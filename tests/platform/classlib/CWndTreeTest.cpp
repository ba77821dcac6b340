// Messages to a window's descendants, and the window wrappers that read and
// change the tree: text, items, focus, geometry.
#include "CWnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Checks which windows SendMessageToDescendants reaches, also when a handler destroys part of the
// tree in mid-walk, and that the CWnd wrappers agree with the window state they set. Windows with
// an object count the broadcast through CountingWnd's message map, bare windows through rawProc,
// and both write to the one map behind received(), keyed by handle. A test builds a Tree, clears
// the map, broadcasts from top and compares the counts with Tree::all or a shorter set. The
// wrapper tests use plain CWnd objects and no counts.
constexpr UINT WM_TEST_BROADCAST = WM_USER + 40;

std::map<HWND, int>& received()
{
    // One map for the whole program, so counts outlive a tree and must be cleared before each
    // broadcast. Reading a missing key with [] inserts a zero entry, which would spoil a later
    // comparison of the whole map.
    static std::map<HWND, int> counts;
    return counts;
}

// A window object that counts the broadcast and may act on it.
class CountingWnd : public CWnd {
public:
    // Runs inside the message handler, so it can destroy windows while the sender is still walking
    // the tree. Left empty, the window just counts.
    std::function<void()> onBroadcast;
    LRESULT OnBroadcast(WPARAM, LPARAM)
    {
        // Counted before the callback runs, since that may destroy this very window and m_hWnd
        // would then no longer be the key the test expects.
        ++received()[m_hWnd];
        if (onBroadcast)
            onBroadcast();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CountingWnd, CWnd)
    ON_MESSAGE(WM_TEST_BROADCAST, &CountingWnd::OnBroadcast)
END_MESSAGE_MAP()

// Windows without a window object count the broadcast in their own procedure.
LRESULT rawProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TEST_BROADCAST) {
        ++received()[hwnd];
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

const WCHAR* rawClass()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &rawProc;
        wc.lpszClassName = u"SlantpadTestTreeRaw";
        return ::RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return u"SlantpadTestTreeRaw";
}

// For a child window the menu argument carries the control id. No CWnd is attached, so onlyPerm
// must pass these windows over.
HWND createRaw(HWND parent, int id)
{
    return ::CreateWindowExW(0, rawClass(), u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

// top
//   a (object)      -> a1 (object) -> a1x (no object)
//   b (no object)   -> b1 (object), b2 (no object)
//   c (object)
struct Tree {
    CountingWnd top, a, a1, b1, c;
    HWND a1x = nullptr, b = nullptr, b2 = nullptr;

    // Parents come before their children, as each child needs the parent's handle. The checks are
    // EXPECT_ because ASSERT_ cannot be used in a constructor; building goes on after a failure.
    Tree()
    {
        received().clear();
        EXPECT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr));
        EXPECT_TRUE(a.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
        EXPECT_TRUE(a1.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 20, 20), &a, 11));
        a1x = createRaw(a1.GetSafeHwnd(), 111);
        b = createRaw(top.GetSafeHwnd(), 2);
        EXPECT_TRUE(b1.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, b,
                                reinterpret_cast<HMENU>(INT_PTR(21))));
        b2 = createRaw(b, 22);
        EXPECT_TRUE(c.Create(nullptr, u"", WS_VISIBLE, CRect(60, 0, 90, 30), &top, 3));
    }
    // Expected counts for a broadcast from top, which is itself left out. Deep gives seven
    // windows, or four with onlyPerm; direct children alone give three, or two with onlyPerm.
    std::map<HWND, int> all(bool deep, bool onlyPerm) const
    {
        std::map<HWND, int> m;
        m[a.GetSafeHwnd()] = 1;
        m[c.GetSafeHwnd()] = 1;
        if (!onlyPerm)
            m[b] = 1;
        if (deep) {
            m[a1.GetSafeHwnd()] = 1;
            // b1 is expected even where onlyPerm leaves b out: a window without an object is not
            // counted, but its children are still visited.
            m[b1.GetSafeHwnd()] = 1;
            if (!onlyPerm) {
                m[a1x] = 1;
                m[b2] = 1;
            }
        }
        return m;
    }
};

TEST(CWndDescendants, EachDescendantReceivesTheMessageOnce)
{
    struct Case {
        BOOL deep;
        BOOL onlyPerm;
    };
    for (const Case c : {Case{TRUE, FALSE}, Case{FALSE, FALSE}, Case{TRUE, TRUE}, Case{FALSE, TRUE}}) {
        SCOPED_TRACE(testing::Message() << "deep " << c.deep << " onlyPerm " << c.onlyPerm);
        Tree tree;
        received().clear();
        tree.top.SendMessageToDescendants(WM_TEST_BROADCAST, 1, 0, c.deep, c.onlyPerm);
        EXPECT_EQ(received(), tree.all(c.deep, c.onlyPerm));
    }
}

TEST(CWndDescendants, ChildDestroyedByTheMessage)
{
    Tree tree;
    const HWND a = tree.a.GetSafeHwnd(), a1 = tree.a1.GetSafeHwnd();
    // a stays in the expected map since it counted the message before destroying itself; its two
    // descendants are removed, which leaves five of the seven.
    std::map<HWND, int> expected = tree.all(true, false);
    expected.erase(a1); // gone with a before its turn
    expected.erase(tree.a1x);
    tree.a.onBroadcast = [&tree] { tree.a.DestroyWindow(); };
    received().clear();
    tree.top.SendMessageToDescendants(WM_TEST_BROADCAST, 0, 0, TRUE, FALSE);
    EXPECT_FALSE(::IsWindow(a));
    EXPECT_EQ(received(), expected);
}

TEST(CWndDescendants, LaterSiblingDestroyedByTheMessage)
{
    Tree tree;
    const HWND b = tree.b, c = tree.c.GetSafeHwnd();
    // c is still ahead in the walk when a's handler destroys it, so a handle noted before that
    // moment is dead by the time its turn comes.
    tree.a.onBroadcast = [&tree] { tree.c.DestroyWindow(); };
    received().clear();
    tree.top.SendMessageToDescendants(WM_TEST_BROADCAST, 0, 0, TRUE, FALSE);
    EXPECT_FALSE(::IsWindow(c));
    EXPECT_EQ(received().count(c), 0u);
    EXPECT_EQ(received()[b], 1);
    EXPECT_EQ(received()[tree.b2], 1);
}

TEST(CWndDescendants, TheWholeTreeDestroyedByTheMessage)
{
    Tree tree;
    const HWND a = tree.a.GetSafeHwnd(), a1 = tree.a1.GetSafeHwnd();
    // a1 lies two levels down, so the window that started the broadcast dies while the walk is
    // still inside a's children.
    tree.a1.onBroadcast = [&tree] { tree.top.DestroyWindow(); };
    received().clear();
    tree.top.SendMessageToDescendants(WM_TEST_BROADCAST, 0, 0, TRUE, FALSE);
    EXPECT_EQ(tree.top.GetSafeHwnd(), nullptr);
    // a and a1 got it; everything after them died first.
    const std::map<HWND, int> expected{{a, 1}, {a1, 1}};
    EXPECT_EQ(received(), expected);
}

TEST(CWndDescendants, NoChildrenNoWindow)
{
    CountingWnd lone;
    received().clear();
    lone.SendMessageToDescendants(WM_TEST_BROADCAST); // no window: nothing happens
    ASSERT_TRUE(lone.CreateEx(0, nullptr, u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    lone.SendMessageToDescendants(WM_TEST_BROADCAST);
    EXPECT_TRUE(received().empty()); // the window itself is not a descendant
}

TEST(CWndWrappers, TextOfTheWindowAndItsItems)
{
    CWnd top, edit;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"标题", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(edit.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 40, 12), &top, 1003));
    EXPECT_EQ(top.GetWindowText(), CString(u"标题"));
    top.SetWindowText(u"Slantpad");
    EXPECT_EQ(top.GetWindowText(), CString(u"Slantpad"));
    EXPECT_EQ(top.GetWindowTextLength(), 8);
    top.SetWindowText(u"");
    EXPECT_EQ(top.GetWindowText(), CString());

    top.SetDlgItemText(1003, u"abc");
    EXPECT_EQ(top.GetDlgItemText(1003), CString(u"abc"));
    EXPECT_EQ(edit.GetWindowText(), CString(u"abc"));
    EXPECT_EQ(top.GetDlgItemText(999), CString()); // no such item

    // Zero is among the values because only ok tells a real 0 from a failed read. UINT(-30) is
    // 4294967266, and the signed flag makes both calls treat it as -30.
    for (int value : {45, 0, -30}) {
        top.SetDlgItemInt(1003, UINT(value), TRUE);
        BOOL ok = FALSE;
        EXPECT_EQ(int(top.GetDlgItemInt(1003, &ok, TRUE)), value);
        EXPECT_TRUE(ok);
    }
    top.SetDlgItemInt(1003, UINT(-30), TRUE);
    EXPECT_EQ(edit.GetWindowText(), CString(u"-30"));
}

TEST(CWndWrappers, GeometryAndCoordinates)
{
    CWnd top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"", WS_OVERLAPPED, 10, 10, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(child.Create(nullptr, u"", WS_VISIBLE, CRect(20, 30, 120, 90), &top, 5));
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 100, 60));

    CPoint p(3, 4);
    child.ClientToScreen(&p);
    // The child's client origin is at (20, 30) in top, so (3, 4) becomes (23, 34) there. Going
    // through top avoids having to know the size of its frame.
    CPoint viaTop(23, 34);
    top.ClientToScreen(&viaTop);
    EXPECT_EQ(p, viaTop);
    child.ScreenToClient(&p);
    EXPECT_EQ(p, CPoint(3, 4));

    CRect r(1, 2, 11, 12);
    child.ClientToScreen(&r);
    EXPECT_EQ(r.Width(), 10);
    EXPECT_EQ(r.Height(), 10);
    child.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(1, 2, 11, 12));

    child.MoveWindow(CRect(0, 0, 50, 40));
    child.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 50, 40));

    // Centred in the parent's client area.
    CRect parentClient;
    top.GetClientRect(&parentClient);
    child.CenterWindow();
    CRect placed;
    child.GetWindowRect(&placed);
    // GetWindowRect gives screen coordinates, while the expected centre is worked out in top's
    // client area.
    top.ScreenToClient(&placed);
    EXPECT_EQ(placed.left, (parentClient.Width() - 50) / 2);
    EXPECT_EQ(placed.top, (parentClient.Height() - 40) / 2);
}

TEST(CWndWrappers, StyleVisibilityAndEnabling)
{
    CWnd top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(child.Create(nullptr, u"", 0, CRect(0, 0, 10, 10), &top, 1));
    EXPECT_FALSE(child.GetStyle() & WS_VISIBLE);
    // top has to be shown too, since IsWindowVisible is true only when every ancestor is visible.
    top.ShowWindow(SW_SHOW);
    child.ShowWindow(SW_SHOW);
    EXPECT_TRUE(child.IsWindowVisible());
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.IsWindowVisible());

    EXPECT_TRUE(child.IsWindowEnabled());
    child.EnableWindow(FALSE);
    EXPECT_FALSE(child.IsWindowEnabled());
    child.EnableWindow(TRUE);
    EXPECT_TRUE(child.IsWindowEnabled());

    // ModifyStyle takes the bits to remove, then those to add, and returns nonzero only if the
    // style changed.
    EXPECT_TRUE(child.ModifyStyle(0, WS_TABSTOP));
    EXPECT_TRUE(child.GetStyle() & WS_TABSTOP);
    EXPECT_FALSE(child.ModifyStyle(0, WS_TABSTOP)); // already there
    EXPECT_TRUE(child.ModifyStyle(WS_TABSTOP, 0));
    EXPECT_FALSE(child.GetStyle() & WS_TABSTOP);
}

TEST(CWndWrappers, FocusAndCapture)
{
    CWnd top, first, second;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(first.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
    ASSERT_TRUE(second.Create(nullptr, u"", WS_VISIBLE, CRect(10, 0, 20, 10), &top, 2));
    first.SetFocus();
    // Compared by address: the wrapper must hand back the very object that created the window, not
    // a temporary one.
    EXPECT_EQ(CWnd::GetFocus(), &first);
    EXPECT_EQ(second.SetFocus(), &first); // the window that had it
    EXPECT_EQ(CWnd::GetFocus(), &second);

    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    EXPECT_EQ(first.SetCapture(), nullptr);
    EXPECT_EQ(CWnd::GetCapture(), &first);
    ::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

} // namespace
