// Message maps of windows: dispatch by entry kind, the base-map chain,
// unhandled messages, Default() and exceptions thrown by handlers.
#include "CDC.h"
#include "CWnd.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEST_VALUE = WM_USER + 1;
constexpr UINT WM_TEST_DEFAULT = WM_USER + 2;
constexpr UINT WM_TEST_THROW = WM_USER + 3;
constexpr UINT WM_TEST_UNMAPPED = WM_USER + 4;
constexpr UINT WM_TEST_NESTED = WM_USER + 5;
// The range that follows includes both ends, 32810 to 32812, so 32813 is the first identifier
// without a handler. This single command lies outside it, which keeps the two entry kinds from
// answering for each other.
constexpr UINT ID_TEST_COMMAND = 32800;
constexpr UINT ID_TEST_RANGE_FIRST = 32810;
constexpr UINT ID_TEST_RANGE_LAST = 32812;

// A client DC of a window for the length of a scope.
struct CClientDCHolder {
    // Both initialisers read the parameter, not the member of the same name, so their order does
    // not matter.
    explicit CClientDCHolder(HWND hwnd) : hwnd(hwnd), hdc(::GetDC(hwnd)) {}
    // A DC must be released for the window it was taken from, which is why the handle is stored
    // beside it.
    ~CClientDCHolder() { ::ReleaseDC(hwnd, hdc); }
    HWND hwnd;
    HDC hdc;
};

struct DefCall {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records what reaches the default processing, then does it.
class RecordingWnd : public CWnd {
public:
    std::vector<DefCall> defCalls;
    // Both unhandled messages and a handler's call to Default() or to a base handler come through
    // this override, so defCalls shows every route to the platform. The entry is made before the
    // base call, while the handle is still the one the message came with.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        defCalls.push_back({m_hWnd, message, wParam, lParam});
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Looks through everything since the last clear, creation messages included. Tests that need
    // an exact count clear defCalls first and check its size.
    bool sawDefault(UINT message) const
    {
        for (const DefCall& c : defCalls)
            if (c.message == message)
                return true;
        return false;
    }
    BOOL CreateTopLevel(LPCTSTR className = nullptr)
    {
        return CreateEx(0, className, u"test", WS_OVERLAPPED, 0, 0, 160, 120, nullptr, nullptr);
    }
};

class BaseWnd : public RecordingWnd {
public:
    int baseDowns = 0;
    CPoint lastPoint;
    UINT lastFlags = 0;
    // Makes no base call, so a handled click leaves no trace in defCalls.
    void OnLButtonDown(UINT flags, CPoint point)
    {
        ++baseDowns;
        lastFlags = flags;
        lastPoint = point;
    }
    DECLARE_MESSAGE_MAP()
};

// Names CWnd as the base map although the class derives from RecordingWnd, because RecordingWnd
// declares no map of its own. The other direct children of RecordingWnd do the same.
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Maps no mouse entry of its own: WM_LBUTTONDOWN must be found in BaseWnd's map.
class ChainedWnd : public BaseWnd {
public:
    int creates = 0;
    HWND hwndAtCreate = nullptr;
    // Points into memory owned by the creation call and valid only while WM_CREATE is handled.
    // Tests may compare it with null later but must not follow it.
    LPCREATESTRUCT createStruct = nullptr;
    int commands = 0;
    std::vector<UINT> rangeIds;
    WPARAM valueW = 0;
    LPARAM valueL = 0;
    // Starts at -1 so that the platform's answer of 0 can be told from a handler that never ran.
    LRESULT defaultResult = -1;
    int OnCreate(LPCREATESTRUCT cs)
    {
        ++creates;
        hwndAtCreate = m_hWnd;
        createStruct = cs;
        return CWnd::OnCreate(cs);
    }
    void OnTestCommand() { ++commands; }
    void OnTestRange(UINT id) { rangeIds.push_back(id); }
    // Returns the sum so that one result checks both arguments as well as the way back: 40 and 2
    // give 42.
    LRESULT OnTestValue(WPARAM w, LPARAM l)
    {
        valueW = w;
        valueL = l;
        return LRESULT(w + l);
    }
    // Default() takes no arguments and runs the default processing for the message now being
    // handled. Its result is stored and a different value returned, so the sender's 7 cannot be
    // mistaken for the default's 0.
    LRESULT OnTestDefault(WPARAM, LPARAM)
    {
        defaultResult = Default();
        return 7;
    }
    LRESULT OnTestThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChainedWnd, BaseWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TEST_COMMAND, &ChainedWnd::OnTestCommand)
    ON_COMMAND_RANGE(ID_TEST_RANGE_FIRST, ID_TEST_RANGE_LAST, &ChainedWnd::OnTestRange)
    ON_MESSAGE(WM_TEST_VALUE, &ChainedWnd::OnTestValue)
    ON_MESSAGE(WM_TEST_DEFAULT, &ChainedWnd::OnTestDefault)
    ON_MESSAGE(WM_TEST_THROW, &ChainedWnd::OnTestThrow)
END_MESSAGE_MAP()

// Its own OnLButtonDown hides BaseWnd's; its entry comes first in the chain.
class OverridingWnd : public BaseWnd {
public:
    int ownDowns = 0;
    // The map search ends at the first matching entry, so BaseWnd's handler runs only because it
    // is called here. If the chain went on by itself, baseDowns would become 2.
    void OnLButtonDown(UINT flags, CPoint point)
    {
        ++ownDowns;
        BaseWnd::OnLButtonDown(flags, point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OverridingWnd, BaseWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST(CWndMessageMap, CreateHandlerRunsWithTheHandleAlreadyBound)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    EXPECT_EQ(wnd.creates, 1);
    EXPECT_NE(wnd.hwndAtCreate, nullptr);
    EXPECT_EQ(wnd.hwndAtCreate, wnd.GetSafeHwnd());
    ASSERT_NE(wnd.createStruct, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.GetSafeHwnd()), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.GetSafeHwnd()), &wnd);
    // OnCreate's base call is the platform's default processing.
    EXPECT_TRUE(wnd.sawDefault(WM_CREATE));
}

TEST(CWndMessageMap, WindowMessageEntriesUnpackTheirArguments)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // As a 16-bit word -5 is 0xFFFB. The coordinate has to be read back as signed, or x would
    // arrive as 65531. The result is 0 because the handler returns nothing.
    EXPECT_EQ(wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(WORD(-5), 7)), 0);
    EXPECT_EQ(wnd.baseDowns, 1); // from BaseWnd's map, through the chain
    EXPECT_EQ(wnd.lastFlags, UINT(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(wnd.lastPoint, CPoint(-5, 7));
    // The entry was found one map further up, which still counts as handled.
    EXPECT_FALSE(wnd.sawDefault(WM_LBUTTONDOWN));

    EXPECT_EQ(wnd.SendMessage(WM_TEST_VALUE, 40, 2), 42);
    EXPECT_EQ(wnd.valueW, WPARAM(40));
    EXPECT_EQ(wnd.valueL, LPARAM(2));
}

TEST(CWndMessageMap, DerivedEntryWinsOverTheBaseEntry)
{
    OverridingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"o", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    EXPECT_EQ(wnd.ownDowns, 1);
    EXPECT_EQ(wnd.baseDowns, 1); // once, through the explicit base call only
    EXPECT_EQ(wnd.lastPoint, CPoint(3, 4));
}

// One WM_COMMAND and its expected effects. In the table, result is 1 where a handler took the
// command and 0 where it went on to the default processing, so result and reachesDefault are
// opposites.
struct CommandCase {
    const char* name;
    WPARAM wParam;
    bool fromControl;
    int commands;
    std::vector<UINT> rangeIds;
    LRESULT result;
    bool reachesDefault;
};

TEST(CWndMessageMap, CommandsReachTheirEntries)
{
    // The low word of wParam is the identifier and the high word a notification code. Code 1
    // without a control handle still runs the handler, while 0x0300 from a control does not, so a
    // nonzero code only rules the handler out when lParam names a control.
    const CommandCase cases[] = {
        {"menu command", MAKEWPARAM(ID_TEST_COMMAND, 0), false, 1, {}, 1, false},
        {"accelerator", MAKEWPARAM(ID_TEST_COMMAND, 1), false, 1, {}, 1, false},
        {"button click", MAKEWPARAM(ID_TEST_COMMAND, 0), true, 1, {}, 1, false},
        {"other control notification", MAKEWPARAM(ID_TEST_COMMAND, 0x0300), true, 0, {}, 0, true},
        {"first of range", MAKEWPARAM(ID_TEST_RANGE_FIRST, 0), false, 0, {ID_TEST_RANGE_FIRST}, 1, false},
        {"last of range", MAKEWPARAM(ID_TEST_RANGE_LAST, 0), false, 0, {ID_TEST_RANGE_LAST}, 1, false},
        {"past the range", MAKEWPARAM(ID_TEST_RANGE_LAST + 1, 0), false, 0, {}, 0, true},
        {"identifier 0", MAKEWPARAM(0, 0), false, 0, {}, 0, true},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case starts the counters and the list of default calls empty, so
        // no case sees the effects of another.
        ChainedWnd wnd;
        ASSERT_TRUE(wnd.CreateTopLevel());
        // Exists in all cases, but only those marked fromControl pass its handle. Declared after
        // wnd, it is destroyed first, before its parent.
        CWnd control;
        ASSERT_TRUE(control.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 10, 10), &wnd, ID_TEST_COMMAND));
        const LPARAM lParam = c.fromControl ? reinterpret_cast<LPARAM>(control.GetSafeHwnd()) : 0;
        EXPECT_EQ(wnd.SendMessage(WM_COMMAND, c.wParam, lParam), c.result);
        EXPECT_EQ(wnd.commands, c.commands);
        EXPECT_EQ(wnd.rangeIds, c.rangeIds);
        EXPECT_EQ(wnd.sawDefault(WM_COMMAND), c.reachesDefault);
    }
}

TEST(CWndMessageMap, UnmappedMessagesGoToTheDefaultProcessing)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // Creation alone has already sent messages to the default processing; without this the count
    // of one below would fail.
    wnd.defCalls.clear();
    wnd.SendMessage(WM_TEST_UNMAPPED, 11, 22);
    ASSERT_EQ(wnd.defCalls.size(), 1u);
    EXPECT_EQ(wnd.defCalls[0].hwnd, wnd.GetSafeHwnd());
    EXPECT_EQ(wnd.defCalls[0].message, WM_TEST_UNMAPPED);
    EXPECT_EQ(wnd.defCalls[0].wParam, WPARAM(11));
    EXPECT_EQ(wnd.defCalls[0].lParam, LPARAM(22));
}

TEST(CWndMessageMap, DefaultProcessesTheMessageBeingHandled)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    wnd.defCalls.clear();
    EXPECT_EQ(wnd.SendMessage(WM_TEST_DEFAULT, 5, 6), 7);
    ASSERT_EQ(wnd.defCalls.size(), 1u);
    EXPECT_EQ(wnd.defCalls[0].message, WM_TEST_DEFAULT);
    EXPECT_EQ(wnd.defCalls[0].wParam, WPARAM(5));
    EXPECT_EQ(wnd.defCalls[0].lParam, LPARAM(6));
    // Read from the member because SendMessage returned the handler's own 7.
    EXPECT_EQ(wnd.defaultResult, 0); // the platform's default for an unknown message
    // The current message exists only while a handler runs; once the outermost dispatch has
    // returned there is none.
    EXPECT_EQ(CWnd::GetCurrentMessage(), nullptr);
}

// Default() after a nested message to another window still means the outer message.
class NestingWnd : public RecordingWnd {
public:
    CWnd* other = nullptr;
    // The nested SendMessage runs to its end before the next line and makes its own message
    // current in the meantime. The outer message must be current again afterwards, since both
    // GetCurrentMessage and Default() read that shared state. With other left null the nesting is
    // skipped.
    LRESULT OnNested(WPARAM w, LPARAM l)
    {
        if (other)
            other->SendMessage(WM_TEST_DEFAULT, 100, 200);
        const MSG* current = GetCurrentMessage();
        if (current) {
            seenHwnd = current->hwnd;
            seenMessage = current->message;
        }
        return Default();
    }
    HWND seenHwnd = nullptr;
    UINT seenMessage = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NestingWnd, CWnd)
    ON_MESSAGE(WM_TEST_NESTED, &NestingWnd::OnNested)
END_MESSAGE_MAP()

TEST(CWndMessageMap, DefaultAfterANestedMessageUsesTheOuterMessage)
{
    ChainedWnd inner;
    ASSERT_TRUE(inner.CreateTopLevel());
    NestingWnd outer;
    ASSERT_TRUE(outer.CreateEx(0, nullptr, u"n", WS_OVERLAPPED, 0, 0, 40, 40, nullptr, nullptr));
    // Set after creation, and both records are cleared next, so that each window's list holds just
    // the one default call the test provokes.
    outer.other = &inner;
    inner.defCalls.clear();
    outer.defCalls.clear();
    outer.SendMessage(WM_TEST_NESTED, 1, 2);
    ASSERT_EQ(inner.defCalls.size(), 1u);
    // The inner window's handler calls Default() itself, so its list proves that the nested
    // message really was current for a while.
    EXPECT_EQ(inner.defCalls[0].message, WM_TEST_DEFAULT);
    EXPECT_EQ(inner.defCalls[0].wParam, WPARAM(100));
    // If the outer message were not restored, this entry would carry the nested message with 100
    // and 200 in place of 1 and 2.
    ASSERT_EQ(outer.defCalls.size(), 1u);
    EXPECT_EQ(outer.defCalls[0].message, WM_TEST_NESTED);
    EXPECT_EQ(outer.defCalls[0].wParam, WPARAM(1));
    EXPECT_EQ(outer.defCalls[0].lParam, LPARAM(2));
    EXPECT_EQ(outer.seenHwnd, outer.GetSafeHwnd());
    EXPECT_EQ(outer.seenMessage, WM_TEST_NESTED);
}

TEST(CWndMessageMap, ExceptionFromAHandlerStopsAtTheWindowProcedure)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    // Starts at -1 so that the 0 checked below must have come from SendMessage returning normally.
    LRESULT result = -1;
    EXPECT_NO_THROW(result = wnd.SendMessage(WM_TEST_THROW, 0, 0));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CWnd::GetCurrentMessage(), nullptr);
    // The window keeps working afterwards.
    EXPECT_TRUE(::IsWindow(wnd.GetSafeHwnd()));
    // A second message checks that the exception left the dispatch state usable: 1 and 1 give 2.
    EXPECT_EQ(wnd.SendMessage(WM_TEST_VALUE, 1, 1), 2);
}

TEST(CWndMessageMap, PostedMessagesArriveThroughDispatch)
{
    ChainedWnd wnd;
    ASSERT_TRUE(wnd.CreateTopLevel());
    ASSERT_TRUE(wnd.PostMessage(WM_TEST_VALUE, 9, 1));
    MSG msg{};
    bool found = false;
    // Messages for other windows, or left over from creation, may come first and are dispatched as
    // usual. The loop ends at the posted one or at an empty queue, and the flag tells the two
    // apart.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == wnd.GetSafeHwnd() && msg.message == WM_TEST_VALUE) {
            // DispatchMessageW returns what the window procedure returned, here 9 + 1.
            EXPECT_EQ(::DispatchMessageW(&msg), 10);
            found = true;
            break;
        }
        ::DispatchMessageW(&msg);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(wnd.valueW, WPARAM(9));
}

// Every window-message entry, with the arguments its handler receives.
class AllEntriesWnd : public RecordingWnd {
public:
    std::vector<std::string> calls;
    // Set by the erase handler and only meaningful while the DC it wraps is still held, so the
    // test looks at it before releasing that DC.
    CDC* eraseDC = nullptr;
    CWnd* focusOther = nullptr;
    // Each handler writes its name and arguments as one line of text, so a single string
    // comparison checks which entry ran and how every argument was unpacked.
    void note(const std::string& what) { calls.push_back(what); }
    static std::string pt(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    void OnSize(UINT type, int cx, int cy) { note("size " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy)); }
    void OnClose() { note("close"); }
    void OnTimer(UINT_PTR id) { note("timer " + std::to_string(id)); }
    void OnSetFocus(CWnd* old) { focusOther = old; note("setfocus"); }
    void OnKillFocus(CWnd* next) { focusOther = next; note("killfocus"); }
    void OnKeyDown(UINT c, UINT rep, UINT flags) { note("keydown " + std::to_string(c) + " " + std::to_string(rep) + " " + std::to_string(flags)); }
    void OnKeyUp(UINT c, UINT rep, UINT flags) { note("keyup " + std::to_string(c) + " " + std::to_string(rep) + " " + std::to_string(flags)); }
    void OnChar(UINT c, UINT rep, UINT flags) { note("char " + std::to_string(c) + " " + std::to_string(rep) + " " + std::to_string(flags)); }
    void OnMouseMove(UINT flags, CPoint p) { note("move " + std::to_string(flags) + " " + pt(p)); }
    void OnLButtonUp(UINT flags, CPoint p) { note("lup " + std::to_string(flags) + " " + pt(p)); }
    void OnRButtonDown(UINT flags, CPoint p) { note("rdown " + std::to_string(flags) + " " + pt(p)); }
    // The handler's TRUE becomes the message result, which is why the wheel row of the table
    // expects 1 where the others expect 0.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint p)
    {
        note("wheel " + std::to_string(flags) + " " + std::to_string(delta) + " " + pt(p));
        return TRUE;
    }
    // Keeps the pointer so the test can compare its handle with the one it sent. Returning TRUE
    // says that the background is done, and the sender gets 1.
    BOOL OnEraseBkgnd(CDC* dc)
    {
        eraseDC = dc;
        note("erase");
        return TRUE;
    }
    // Notes the call first and then passes it on, unlike the other handlers here, which make no
    // base call.
    void OnDestroy() { note("destroy"); CWnd::OnDestroy(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AllEntriesWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(CWndMessageMap, EveryWindowMessageEntryUnpacksItsArguments)
{
    AllEntriesWnd wnd, other;
    ASSERT_TRUE(wnd.CreateTopLevel());
    ASSERT_TRUE(other.CreateTopLevel());
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* expected;
        LRESULT result;
    };
    // Values are chosen to catch wrong unpacking. Timer 88888 does not fit in 16 bits. The key-up
    // flags are the high word of lParam, 0xC14B or 49483, beside a repeat count of 1. The
    // button-up point and the wheel delta are negative words that must stay signed: -3, -4 and
    // -120.
    const Case cases[] = {
        {WM_SIZE, 0, MAKELPARAM(300, 200), "size 0 300x200", 0},
        {WM_CLOSE, 0, 0, "close", 0},
        {WM_TIMER, 88888, 0, "timer 88888", 0},
        {WM_KEYDOWN, VK_ESCAPE, MAKELPARAM(1, 0x0001), "keydown 27 1 1", 0},
        {WM_KEYUP, VK_LEFT, LPARAM(0xC14B0001u), "keyup 37 1 49483", 0},
        {WM_CHAR, 'a', MAKELPARAM(2, 0x1E), "char 97 2 30", 0},
        {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 20), "move 1 10,20", 0},
        {WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(WORD(-3), WORD(-4)), "lup 8 -3,-4", 0},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8), "rdown 2 7,8", 0},
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WORD(-120)), MAKELPARAM(500, 400), "wheel 4 -120 500,400", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both lists are emptied for each case, since creation and the case before have left
        // entries in them.
        wnd.calls.clear();
        wnd.defCalls.clear();
        EXPECT_EQ(wnd.SendMessage(c.message, c.wParam, c.lParam), c.result);
        ASSERT_EQ(wnd.calls.size(), 1u);
        EXPECT_EQ(wnd.calls[0], c.expected);
        EXPECT_TRUE(wnd.defCalls.empty()); // handled, so no default processing
    }
    // Handle arguments become window and DC objects.
    wnd.SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(other.GetSafeHwnd()), 0);
    // The handle belongs to a window with a permanent object, so the handler receives that very
    // object and no temporary wrapper.
    EXPECT_EQ(wnd.focusOther, &other);
    wnd.SendMessage(WM_KILLFOCUS, 0, 0);
    // The pointer was set to the other window just before, so null shows that the handler ran and
    // that handle 0 became a null pointer.
    EXPECT_EQ(wnd.focusOther, nullptr);
    {
        // The DC must stay held until the checks on eraseDC are done, and the scope then releases
        // it before the window is destroyed.
        CClientDCHolder holder(wnd.GetSafeHwnd());
        EXPECT_EQ(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(holder.hdc), 0), 1);
        ASSERT_NE(wnd.eraseDC, nullptr);
        EXPECT_EQ(wnd.eraseDC->GetSafeHdc(), holder.hdc);
    }
    wnd.calls.clear();
    wnd.DestroyWindow();
    // The whole list is compared, so this also shows that destruction reached none of the other
    // handlers.
    EXPECT_EQ(wnd.calls, std::vector<std::string>{"destroy"});
}

// A window that makes its child while it is being created, as frames make their views.
class ParentWnd : public RecordingWnd {
public:
    // As a member it is destroyed before the CWnd part of the parent, so the child's window goes
    // first even without an explicit DestroyWindow.
    RecordingWnd child;
    BOOL childCreated = FALSE;
    // The base call comes first, and a failure there ends the creation before a child is made. A
    // child that cannot be created makes the parent's creation fail too.
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CWnd::OnCreate(cs) == -1)
            return -1;
        // This starts a second creation while the parent's own is still running. The parent's
        // creation parameter is handed on, as a frame does for its view.
        childCreated = child.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 20, 20), this, 0xE900,
                                    static_cast<CCreateContext*>(cs->lpCreateParams));
        return childCreated ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class ContextChildWnd : public RecordingWnd {
public:
    void* params = nullptr;
    int OnCreate(LPCREATESTRUCT cs)
    {
        // Copied during the message, because the structure is gone after creation. Only the
        // pointer is kept, and what it points to is never read.
        params = cs->lpCreateParams;
        return CWnd::OnCreate(cs);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ContextChildWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(CWndMessageMap, WindowsCreatedInsideCreationBindToTheirOwnObjects)
{
    ParentWnd parent;
    // Serves only as a unique address to recognise; its value does not matter.
    int marker = 0;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, &marker));
    ASSERT_TRUE(parent.childCreated);
    // With one creation running inside another, each new handle must be tied to the object that
    // asked for it. A mix-up would bind both handles to one object or swap them, which these three
    // checks would reveal.
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.GetSafeHwnd()), &parent);
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.child.GetSafeHwnd()), &parent.child);
    EXPECT_NE(parent.child.GetSafeHwnd(), parent.GetSafeHwnd());
    EXPECT_TRUE(parent.child.sawDefault(WM_CREATE)); // no entry of its own: the default ran
    EXPECT_EQ(parent.child.GetParent(), &parent);
    EXPECT_EQ(parent.child.GetDlgCtrlID(), 0xE900);

    // The creation parameter reaches OnCreate.
    ContextChildWnd child;
    // The marker is no real creation context. The cast is usable here because the handler stores
    // the pointer without following it.
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 5, 5), &parent, 9,
                             reinterpret_cast<CCreateContext*>(&marker)));
    EXPECT_EQ(child.params, &marker);
}

// PreTranslateMessage walks from the message's window up to the stop window.
class TranslatingWnd : public CWnd {
public:
    // Left at 0 in the leaf, which therefore takes neither of the two messages used in the test
    // and passes them upwards.
    UINT consumes = 0;
    int offered = 0;
    // Counts each offer before deciding, so offered shows how far a walk came even when the
    // message was refused.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        ++offered;
        return msg->message == consumes;
    }
};

TEST(CWndMessageMap, PreTranslateTreeStopsAtTheFirstTaker)
{
    TranslatingWnd top, middle, leaf;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr));
    ASSERT_TRUE(middle.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 50, 50), &top, 1));
    ASSERT_TRUE(leaf.Create(nullptr, u"", WS_VISIBLE, CRect(0, 0, 20, 20), &middle, 2));
    top.consumes = WM_KEYDOWN;
    middle.consumes = WM_CHAR;

    MSG msg{leaf.GetSafeHwnd(), WM_CHAR, 'a', 0, 0, {0, 0}};
    // The leaf refuses WM_CHAR and the middle window takes it, so the walk ends before the top
    // window is asked.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.GetSafeHwnd(), &msg));
    EXPECT_EQ(leaf.offered, 1);
    EXPECT_EQ(middle.offered, 1);
    EXPECT_EQ(top.offered, 0);

    msg.message = WM_KEYDOWN;
    // Neither lower window takes WM_KEYDOWN, so the walk goes all the way up. The counts are now 2
    // for the leaf, 2 for the middle window and 1 for the top.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(top.GetSafeHwnd(), &msg));
    EXPECT_EQ(top.offered, 1);

    // The stop window is the last one asked.
    msg.message = WM_KEYDOWN;
    // The top window would take this message, but the walk stops at the middle one and nobody
    // below accepts it, hence FALSE.
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(middle.GetSafeHwnd(), &msg));
    EXPECT_EQ(top.offered, 1);
    // One offer from each of the three walks, the last one showing that the stop window itself is
    // still asked.
    EXPECT_EQ(middle.offered, 3);
}

} // namespace
