// Windows: creation and destruction, handles, relations, text and dialog items.
#include "UserTestSupport.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace {

using WindowTest = UserTest;

// Creation runs synchronously inside CreateWindowExW, so the log is complete by the time the call
// returns. The test pins the first three messages and checks that the create struct carries the
// caller's own pointer, width and title.
TEST_F(WindowTest, CreationSendsNcCreateCreateThenSizeWithTheCreateStruct)
{
    static int param;
    struct Seen {
        LPVOID params = nullptr;
        int cx = 0;
        std::u16string name;
    };
    // The reaction below captures nothing, so it can reach only static storage. The reset on the
    // next line keeps a repeated run in the same process from seeing the values of the run before.
    static Seen seen;
    seen = Seen{};
    g_react = [](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
            seen.params = cs->lpCreateParams;
            seen.cx = cs->cx;
            seen.name = cs->lpszName;
        }
        return std::nullopt;
    };
    HWND h = CreateWindowExW(0, testClass(), u"名字", WS_OVERLAPPEDWINDOW, 0, 0, 240, 120, nullptr, nullptr,
                             nullptr, &param);
    ASSERT_NE(h, nullptr);
    // The window is made directly, not through makeWindow, because the test passes its own
    // creation parameter; so the handle has to be added to the fixture's list by hand.
    m_windows.push_back(h);
    const std::vector<UINT> order = messageNumbers(h);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], UINT(WM_NCCREATE));
    EXPECT_EQ(order[1], UINT(WM_CREATE));
    EXPECT_EQ(order[2], UINT(WM_SIZE));
    EXPECT_EQ(seen.params, &param);
    EXPECT_EQ(seen.cx, 240);
    EXPECT_EQ(seen.name, u"名字");
    RECT rc;
    ASSERT_TRUE(GetClientRect(h, &rc));
    const Recorded size = messagesOf(WM_SIZE)[0];
    // WM_SIZE packs the client width into the low word and the height into the high word. They are
    // compared with the client rectangle, since the 240 by 120 given at creation is the outer
    // size.
    EXPECT_EQ(LOWORD(size.lParam), rc.right);
    EXPECT_EQ(HIWORD(size.lParam), rc.bottom);
    WCHAR buf[16];
    // The count returned leaves out the terminating null: two characters for this title, well
    // within the 16 units of the buffer.
    EXPECT_EQ(GetWindowTextW(h, buf, 16), 2);
    EXPECT_EQ(std::u16string(buf), u"名字");
}

TEST_F(WindowTest, CreateReturningMinusOneDestroysTheWindowAndFails)
{
    static HWND created;
    created = nullptr;
    g_react = [](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_CREATE) {
            created = h;
            // Minus one from WM_CREATE vetoes the window. The caller gets only null, so the
            // reaction has to keep the handle for the checks below.
            return -1;
        }
        return std::nullopt;
    };
    HWND h = makeWindow();
    EXPECT_EQ(h, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(IsWindow(created));
    // The log outlives the window, so a dead handle still finds its messages. WM_NCDESTROY as the
    // last one shows that a vetoed window is torn down like one destroyed normally.
    EXPECT_EQ(messageNumbers(created).back(), UINT(WM_NCDESTROY));
}

TEST_F(WindowTest, UnknownClassOrDeadParentFails)
{
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND parent = makeWindow();
    DestroyWindow(parent);
    EXPECT_EQ(CreateWindowExW(0, testClass(), u"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(WindowTest, DestroyRunsDestroyThenChildrenDepthFirstThenNcDestroy)
{
    HWND top = makeWindow();
    HWND child = makeChild(top, 1);
    HWND grandchild = makeChild(child, 2);
    HWND second = makeChild(top, 3);
    // Drops the creation messages of all four windows, so that only what the destruction sends is
    // examined.
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> seq;
    for (const Recorded& r : g_log) {
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            seq.emplace_back(r.hwnd, r.message);
    }
    // Each window gets WM_DESTROY before its children and WM_NCDESTROY after them. The first
    // child's whole subtree is finished before its sibling starts, and the top window's
    // WM_NCDESTROY closes the sequence.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY},        {child, WM_DESTROY},  {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
        {child, WM_NCDESTROY},    {second, WM_DESTROY}, {second, WM_NCDESTROY},   {top, WM_NCDESTROY},
    };
    EXPECT_EQ(seq, expected);
    for (HWND h : {top, child, grandchild, second})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(top)) << "a dead handle cannot be destroyed twice";
}

TEST_F(WindowTest, HandleIsValidDuringDestroyMessages)
{
    static std::vector<BOOL> alive;
    alive.clear();
    g_react = [](HWND h, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DESTROY || msg == WM_NCDESTROY)
            alive.push_back(IsWindow(h));
        return std::nullopt;
    };
    HWND h = makeWindow();
    DestroyWindow(h);
    // Two entries also prove that each message came exactly once. The handle may become invalid
    // only after WM_NCDESTROY has been handled, because procedures still use it there.
    EXPECT_EQ(alive, (std::vector<BOOL>{TRUE, TRUE}));
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowTest, IsWindowIsFalseForDeadAndMadeUpHandles)
{
    HWND h = makeWindow();
    EXPECT_TRUE(IsWindow(h));
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(h));
    // The values cover null, a tiny number, an arbitrary one, all bits set, and the address of
    // real memory that is no window. IsWindow has to look the value up; reading through it would
    // crash on some of these.
    for (uintptr_t v : {uintptr_t(0), uintptr_t(1), uintptr_t(0xDEADBEEF), ~uintptr_t(0),
                        reinterpret_cast<uintptr_t>(&h)})
        EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(v))) << std::hex << v;
    EXPECT_EQ(SendMessageW(h, WM_USER, 0, 0), 0);
    EXPECT_EQ(UserWindowWidget(h), nullptr);
    // Asked for right after the destruction, when a handle taken straight from a freed address
    // would be the likeliest to come back.
    HWND fresh = makeWindow();
    EXPECT_NE(fresh, h) << "handles are never reused";
}

TEST_F(WindowTest, WindowDestroyingItselfInsideItsOwnProcedureLeavesNoDanglingAccess)
{
    HWND h = makeWindow();
    HWND child = makeChild(h, 4);
    static int after;
    after = 0;
    g_react = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) {
            DestroyWindow(hwnd);
            // The handle is dead now; everything still answers safely.
            after += IsWindow(hwnd) ? 100 : 1;
            SetWindowTextW(hwnd, u"x");
            InvalidateRect(hwnd, nullptr, TRUE);
            SetTimer(hwnd, 1, 10, nullptr);
            PostMessageW(hwnd, WM_USER + 1, 0, 0);
            return 0;
        }
        return std::nullopt;
    };
    PostMessageW(h, WM_USER, 0, 0);
    // Queued behind the message that destroys the parent, so it is still pending when the child
    // dies with it.
    PostMessageW(child, WM_USER + 2, 0, 0);
    dispatchPending();
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(messagesOf(WM_USER + 1).empty());
    EXPECT_TRUE(messagesOf(WM_USER + 2).empty()) << "the child's queued message died with it";
    // WM_CLOSE through the default procedure also destroys during dispatch.
    HWND other = makeWindow();
    g_react = nullptr;
    PostMessageW(other, WM_CLOSE, 0, 0);
    dispatchPending();
    EXPECT_FALSE(IsWindow(other));
}

TEST_F(WindowTest, RelationsAndLongs)
{
    HWND top = makeWindow();
    HWND a = makeChild(top, 11);
    HWND b = makeChild(top, 12);
    HWND inner = makeChild(a, 13);
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(top), nullptr);
    // The first child made is on top and later ones go below it, so walking with GW_HWNDNEXT
    // visits siblings in order of creation: a, then b.
    EXPECT_EQ(GetTopWindow(top), a);
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(b, inner));
    EXPECT_EQ(GetDlgCtrlID(b), 12);
    EXPECT_EQ(GetDlgItem(top, 12), b);
    EXPECT_EQ(GetDlgItem(top, 13), inner) << "nested item found after the direct children";
    EXPECT_EQ(GetDlgItem(top, 99), nullptr);

    EXPECT_EQ(GetWindowLongPtrW(a, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
    // SetWindowLongPtrW returns the value it replaces: 0 for user data never set, and further down
    // 11, the id the child was created with.
    EXPECT_EQ(SetWindowLongPtrW(a, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), 1234);
    EXPECT_TRUE(GetWindowLongPtrW(a, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(SetWindowLongPtrW(a, GWLP_ID, 21), 11);
    // The lookup has to follow the changed id, not the one given at creation.
    EXPECT_EQ(GetDlgItem(top, 21), a);

    static int subclassed;
    subclassed = 0;
    // A lambda without captures converts to a plain WNDPROC. It hands every message on to
    // RecordingProc, so the log keeps working; the two counts of 1 below show that the message
    // passed through both procedures once.
    WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER + 3)
            ++subclassed;
        return CallWindowProcW(RecordingProc, h, m, w, l);
    };
    SetWindowLongPtrW(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub));
    SendMessageW(a, WM_USER + 3, 0, 0);
    EXPECT_EQ(subclassed, 1);
    EXPECT_EQ(messagesOf(WM_USER + 3).size(), 1u);
}

TEST_F(WindowTest, OwnedPopupIsATopLevelWindowThatDiesWithItsOwner)
{
    HWND owner = makeWindow();
    // The same parameter that names a child's parent names the owner here, because the style has
    // WS_POPUP and not WS_CHILD. GetParent reports the owner too, while IsChild follows only real
    // child links.
    HWND popup = makeWindow(100, 50, WS_POPUP | WS_CAPTION, owner);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetParent(popup), owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_FALSE(IsChild(owner, popup));
    EXPECT_TRUE(UserWindowWidget(popup)->isWindow());
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup));
}

// One row of the table: the item's text, whether it is read as signed, and the expected result and
// success flag. The value is unsigned like the function's return type, so -15 is expected as
// 4294967281.
struct DlgIntCase {
    const char16_t* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
};

class DlgItemIntTest : public UserTest, public ::testing::WithParamInterface<DlgIntCase> {};

TEST_P(DlgItemIntTest, ReadsTheItemTextAsTheNumberAUserTyped)
{
    const DlgIntCase c = GetParam();
    HWND dlg = makeWindow();
    HWND item = makeChild(dlg, 100);
    SetWindowTextW(item, c.text);
    // 99 is neither TRUE nor FALSE, so the check below fails if the call leaves the flag
    // untouched.
    BOOL translated = 99;
    EXPECT_EQ(GetDlgItemInt(dlg, 100, &translated, c.isSigned), c.value);
    EXPECT_EQ(translated, c.translated);
}

// Leading blanks are skipped, and reading stops at the first non-digit once there is a digit, so
// "12abc" gives 12. Signed reading accepts -2147483648 to 2147483647, and one step beyond either
// end fails. Unsigned reading refuses a minus sign and ends at 4294967295. Failure yields 0, so
// only the flag tells it from a typed zero.
INSTANTIATE_TEST_SUITE_P(Table, DlgItemIntTest,
                         ::testing::Values(DlgIntCase{u"45", TRUE, 45, TRUE}, DlgIntCase{u"-15", TRUE, UINT(-15), TRUE},
                                           DlgIntCase{u"  60", TRUE, 60, TRUE}, DlgIntCase{u"abc", TRUE, 0, FALSE},
                                           DlgIntCase{u"", TRUE, 0, FALSE},
                                           DlgIntCase{u"2147483647", TRUE, 2147483647u, TRUE},
                                           DlgIntCase{u"2147483648", TRUE, 0, FALSE},
                                           DlgIntCase{u"-2147483648", TRUE, 0x80000000u, TRUE},
                                           DlgIntCase{u"-2147483649", TRUE, 0, FALSE},
                                           DlgIntCase{u"12abc", TRUE, 12, TRUE}, DlgIntCase{u"-", TRUE, 0, FALSE},
                                           DlgIntCase{u"--5", TRUE, 0, FALSE}, DlgIntCase{u"-15", FALSE, 0, FALSE},
                                           DlgIntCase{u"4294967295", FALSE, 4294967295u, TRUE},
                                           DlgIntCase{u"4294967296", FALSE, 0, FALSE}));

TEST_F(WindowTest, SetDlgItemIntWritesSignedDecimal)
{
    HWND dlg = makeWindow();
    makeChild(dlg, 5);
    WCHAR buf[32];
    const std::pair<UINT, const char16_t*> cases[] = {{45, u"45"}, {0, u"0"}, {UINT(-30), u"-30"}};
    for (auto [value, text] : cases) {
        ASSERT_TRUE(SetDlgItemInt(dlg, 5, value, TRUE));
        GetWindowTextW(GetDlgItem(dlg, 5), buf, 32);
        EXPECT_EQ(std::u16string(buf), text);
    }
    // The same bits follow the last argument: UINT(-1) is 0xFFFFFFFF, written as 4294967295 when
    // unsigned, where signed would give -1.
    SetDlgItemInt(dlg, 5, UINT(-1), FALSE);
    GetWindowTextW(GetDlgItem(dlg, 5), buf, 32);
    EXPECT_EQ(std::u16string(buf), u"4294967295");
    EXPECT_FALSE(SetDlgItemInt(dlg, 6, 1, TRUE)) << "no such item";
}

TEST_F(WindowTest, WidgetWindowMapsTextToTheWidgetAndDiesWithIt)
{
    HWND dlg = makeWindow();
    auto* edit = new QLineEdit(UserWindowWidget(dlg));
    // Gives an existing widget a handle, where makeWindow creates both. From here handle and
    // widget must find each other in both directions.
    HWND item = UserCreateWidgetWindow(edit, testClass(), dlg, 77, WS_CHILD);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(GetDlgItem(dlg, 77), item);
    EXPECT_EQ(UserWindowWidget(item), edit);
    EXPECT_EQ(UserWidgetWindow(edit), item);
    SetDlgItemInt(dlg, 77, 45, TRUE);
    EXPECT_EQ(edit->text(), QString("45"));
    // Changes the widget without any window call, so the reads below succeed only if the text
    // comes from the widget itself and not from a copy.
    edit->setText("-30"); // the user typed
    BOOL ok = FALSE;
    EXPECT_EQ(int(GetDlgItemInt(dlg, 77, &ok, TRUE)), -30);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetWindowTextLengthW(item), 3);
    const std::vector<UINT> order = messageNumbers(item);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], UINT(WM_NCCREATE));
    EXPECT_EQ(order[1], UINT(WM_CREATE));
    // Qt takes a deleted child out of its parent, so the dialog's widget will not delete it again.
    // The handle has to go as well, though nobody calls DestroyWindow.
    delete edit;
    EXPECT_FALSE(IsWindow(item));
    EXPECT_EQ(GetDlgItem(dlg, 77), nullptr);
}

TEST_F(WindowTest, ClassRegistration)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"SlantpadTestWindow";
    // This call also makes sure the name is taken with RecordingProc, which the refusal below
    // depends on, whatever ran earlier.
    EXPECT_NE(RegisterClassW(&wc), 0) << "the same class again with the same procedure";
    wc.lpfnWndProc = DefWindowProcW;
    EXPECT_EQ(RegisterClassW(&wc), 0) << "a different procedure under a taken name";
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassW(&wc), 0);
}

TEST_F(WindowTest, TopLevelFunctionsActOnTheEmbeddingQtWindow)
{
    HWND frame = makeWindow(300, 200);
    auto host = std::make_unique<QWidget>();
    QWidget* inner = UserWindowWidget(frame);
    // From here the frame's widget is no longer a top-level one. Title and visibility calls on the
    // frame's handle must therefore reach the host around it, and the host must map back to that
    // handle.
    inner->setParent(host.get());
    SetWindowTextW(frame, u"标题");
    EXPECT_EQ(host->windowTitle(), QString::fromUtf16(u"标题"));
    ShowWindow(frame, SW_SHOW);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(UserWidgetWindow(host.get()), frame);
    ShowWindow(frame, SW_HIDE);
    EXPECT_FALSE(host->isVisible());
    DestroyWindow(frame);
    EXPECT_FALSE(IsWindow(frame));
    // Carries out deletions postponed with deleteLater while the host still exists, as no event
    // loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WindowTest, MoveWindowResizesTheClientAndSendsSize)
{
    HWND top = makeWindow();
    HWND child = makeChild(top, 1, 0, 0, 40, 30);
    // Removes the WM_SIZE sent at creation, so the single one expected below can come only from
    // the move.
    g_log.clear();
    ASSERT_TRUE(MoveWindow(child, 5, 6, 80, 70, FALSE));
    RECT rc;
    GetClientRect(child, &rc);
    EXPECT_EQ(rc.right, 80);
    EXPECT_EQ(rc.bottom, 70);
    const auto sizes = messagesOf(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u) << "sent once, synchronously";
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(80, 70));
    POINT p{0, 0};
    ClientToScreen(child, &p);
    POINT q{0, 0};
    ClientToScreen(top, &q);
    // Subtracting the parent's client origin gives the position within the parent, 5 and 6,
    // wherever the top window lies on the screen.
    EXPECT_EQ(p.x - q.x, 5);
    EXPECT_EQ(p.y - q.y, 6);
    // The point still holds screen coordinates, so converting it back must return the client
    // origin it started from.
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

} // namespace
