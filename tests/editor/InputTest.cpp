// Key and input-method input through the real tracking loop, with messages
// posted to the window's queue.
#include "EditorFixture.h"

#include "UserBridge.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWidget>

namespace {

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam = 0)
{
    ASSERT_TRUE(PostMessageW(hwnd, message, wParam, lParam));
}

// Only the key-down is posted: the loop's TranslateMessage adds the
// character of keys that have one (Enter 0x0D, Backspace 0x08, letters).
void KeyDown(HWND hwnd, UINT vk)
{
    Post(hwnd, WM_KEYDOWN, vk, 1);
}

void Char(HWND hwnd, WCHAR unit)
{
    Post(hwnd, WM_CHAR, unit, 1);
}

void Escape(HWND hwnd)
{
    KeyDown(hwnd, VK_ESCAPE);
}

// What a committed input-method result does: the window's widget receives it
// and the platform posts WM_IME_COMPOSITION with the result in the context.
void Commit(HWND hwnd, const QString& text)
{
    QWidget* widget = UserWindowWidget(hwnd);
    ASSERT_NE(widget, nullptr);
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

void Preedit(HWND hwnd, const QString& text)
{
    QWidget* widget = UserWindowWidget(hwnd);
    ASSERT_NE(widget, nullptr);
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(widget, &event);
}

class InputTest : public EditorTest {
protected:
    int Track(CRotatedTextTool& tool, int x = 100, int y = 100)
    {
        return tool.Track(m_dc.get(), MK_LBUTTON, x, y, false);
    }
};

TEST_F(InputTest, EnterAndBackspaceActOnceForKeyDownAndCharacter)
{
    CRotatedTextTool tool(&m_view);
    Char(m_hwnd, u'a');
    Char(m_hwnd, u'b');
    KeyDown(m_hwnd, VK_RETURN);
    Char(m_hwnd, u'c');
    Char(m_hwnd, u'd');
    KeyDown(m_hwnd, VK_BACK);
    KeyDown(m_hwnd, VK_DELETE);
    Escape(m_hwnd);
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(Lines(tool), (std::vector<std::u16string>{u"ab", u"c"}));
    EXPECT_EQ(tool.m_nCaretLine, 1);
    EXPECT_EQ(tool.m_nCaretColumn, 1);
}

TEST_F(InputTest, OnlyPrintableAsciiIsTyped)
{
    CRotatedTextTool tool(&m_view);
    for (WCHAR unit : {WCHAR(0x09), WCHAR(0x7F), WCHAR(0x80), WCHAR(0xE9), WCHAR(0x4E2D), WCHAR(0x1F),
                       WCHAR(0x0A), WCHAR(0x1B), WCHAR(0xD83D)})
        Char(m_hwnd, unit);
    Char(m_hwnd, u' ');
    Char(m_hwnd, u'~');
    Char(m_hwnd, u'x');
    Escape(m_hwnd);
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u" ~x"});
}

TEST_F(InputTest, ArrowKeysMoveTheCaretOnePerKeyDown)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"abcd"));
    // A repeat count of 5 still moves one step.
    Post(m_hwnd, WM_KEYDOWN, VK_LEFT, 5);
    KeyDown(m_hwnd, VK_LEFT);
    Post(m_hwnd, WM_KEYUP, VK_LEFT, 0xC0000001);
    KeyDown(m_hwnd, VK_F10);
    Post(m_hwnd, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
    Post(m_hwnd, WM_SYSCHAR, u'f', 0x20000001);
    Escape(m_hwnd);
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(tool.m_nCaretColumn, 2);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"abcd"});
}

TEST_F(InputTest, InputMethodResultIsInsertedOnce)
{
    CRotatedTextTool tool(&m_view);
    Char(m_hwnd, u'x');
    Commit(m_hwnd, QStringLiteral("ab"));
    // Runs after the characters that the default handling posts for "ab".
    g_onUserMessage = [](HWND hwnd) {
        Char(hwnd, u'y');           // still ignored: the flag is set
        KeyDown(hwnd, u'Z');        // any key-down clears it; its 'z' is typed
        Escape(hwnd);
    };
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"xabz"});
    EXPECT_EQ(tool.m_bImeResult, 0);
}

TEST_F(InputTest, InputMethodResultOutsideAsciiIsInsertedWhole)
{
    CRotatedTextTool tool(&m_view);
    Commit(m_hwnd, QString::fromUtf16(u"你好\U0001F600"));
    g_onUserMessage = [](HWND hwnd) { Escape(hwnd); };
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"你好\U0001F600"});
    EXPECT_EQ(tool.m_nCaretColumn, 4);
}

TEST_F(InputTest, CompositionWithoutResultClearsTheFlag)
{
    CRotatedTextTool tool(&m_view);
    Commit(m_hwnd, QStringLiteral("ab"));
    g_onUserMessage = [](HWND hwnd) {
        Preedit(hwnd, QStringLiteral("ni"));
        g_onUserMessage = [](HWND h) {
            Char(h, u'q');
            Escape(h);
        };
    };
    EXPECT_EQ(Track(tool), -1);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"abq"});
}

TEST_F(InputTest, FlagSurvivesIntoTheNextTracking)
{
    CRotatedTextTool tool(&m_view);
    Commit(m_hwnd, QStringLiteral("ab"));
    g_onUserMessage = [](HWND hwnd) { PostMessageW(hwnd, WM_CANCELMODE, 0, 0); };
    EXPECT_EQ(Track(tool), -2);
    EXPECT_EQ(tool.m_bImeResult, 1);
    Char(m_hwnd, u'c');
    KeyDown(m_hwnd, u'D');
    Escape(m_hwnd);
    EXPECT_EQ(Track(tool, 300, 300), -1);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"abd"});
}

TEST_F(InputTest, MouseNeitherEndsTrackingNorMovesTheCaret)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"abc"));
    Post(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 300));
    Post(m_hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 450));
    Post(m_hwnd, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(400, 450));
    Post(m_hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    Post(m_hwnd, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
    Post(m_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(10, 10));
    Post(m_hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(10, 10));
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    bool ran = false;
    POINT during{INT_MIN, INT_MIN};
    g_onUserMessage = [&](HWND) {
        ran = true;
        during = CaretPos();
        Escape(m_hwnd);
    };
    EXPECT_EQ(Track(tool, 120, 130), -1);
    EXPECT_TRUE(ran);
    // The caret was started at the anchor and no mouse message moved it.
    EXPECT_EQ(during.x, 120);
    EXPECT_EQ(during.y, 130);
    EXPECT_EQ(tool.m_nCaretColumn, 3);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"abc"});
}

TEST_F(InputTest, EscapeRendersOnceMoreThenStopsTheCaret)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"Text"));
    tool.NewLine();
    tool.InsertText(CString(u"block"));
    ASSERT_EQ(tool.m_bFirstRender, 1);
    const QImage before = Snapshot();
    Escape(m_hwnd);
    EXPECT_EQ(Track(tool, 300, 400), -1);
    EXPECT_EQ(tool.m_bFirstRender, 0);
    const CRect frame = tool.m_rcBackground;
    EXPECT_TRUE(frame.PtInRect(CPoint(305, 405)));
    const QImage after = Snapshot();
    EXPECT_EQ(after.pixel(frame.left, (frame.top + frame.bottom) / 2), kInvertedSilverRgb);
    EXPECT_NE(before.pixel(frame.left, (frame.top + frame.bottom) / 2), after.pixel(frame.left, (frame.top + frame.bottom) / 2));
    const CRotatedCaret* caret = FindRotatedCaret(m_hwnd);
    ASSERT_NE(caret, nullptr);
    EXPECT_EQ(caret->m_bHidden, 1);
    // No placement happened at the end: the caret is still at the anchor.
    EXPECT_EQ(caret->m_ptPos.x, 300);
    EXPECT_EQ(caret->m_ptPos.y, 400);
    EXPECT_EQ(tool.m_pDC, nullptr);
}

TEST_F(InputTest, BackspaceAtStartRendersAndLeavesCaret)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"ab"));
    tool.m_nCaretColumn = 0;
    KeyDown(m_hwnd, VK_BACK);
    bool ran = false;
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    g_onUserMessage = [&](HWND) {
        ran = true;
        // Rendered although nothing changed.
        EXPECT_EQ(tool.m_bFirstRender, 0);
        EXPECT_EQ(tool.m_nCaretColumn, 0);
        Escape(m_hwnd);
    };
    EXPECT_EQ(Track(tool, 200, 200), -1);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u"ab"});
}

TEST_F(InputTest, ArrowKeyRendersNothing)
{
    CRotatedTextTool tool(&m_view);
    tool.InsertText(CString(u"ab"));
    KeyDown(m_hwnd, VK_LEFT);
    bool ran = false;
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    const QImage before = Snapshot();
    g_onUserMessage = [&](HWND) {
        ran = true;
        EXPECT_EQ(tool.m_bFirstRender, 1);
        EXPECT_EQ(tool.m_nCaretColumn, 1);
        EXPECT_EQ(Snapshot() == before, true);
        Escape(m_hwnd);
    };
    EXPECT_EQ(Track(tool, 200, 200), -1);
    EXPECT_TRUE(ran);
}

// A view without a window has no input context: its size query gives no
// result, which counts as an empty one.
TEST_F(InputTest, CompositionWithoutContextInsertsNothing)
{
    CWnd windowless;
    CRotatedTextTool tool(&windowless);
    tool.m_bImeResult = 1;
    MSG msg{};
    msg.hwnd = nullptr;
    msg.message = WM_IME_COMPOSITION;
    msg.lParam = GCS_RESULTSTR;
    EXPECT_EQ(tool.OnOtherMessage(&msg), 0);
    EXPECT_EQ(tool.m_bImeResult, 0);
    EXPECT_EQ(Lines(tool), std::vector<std::u16string>{u""});
    EXPECT_EQ(tool.m_nCaretColumn, 0);
}

TEST_F(InputTest, OtherMessagesAreDispatched)
{
    CRotatedTextTool tool(&m_view);
    bool ran = false;
    g_onUserMessage = [&](HWND) { ran = true; };
    MSG msg{};
    msg.hwnd = m_hwnd;
    msg.message = WM_USER;
    EXPECT_EQ(tool.OnOtherMessage(&msg), 0);
    EXPECT_TRUE(ran);
}

// A dispatched message may destroy the tool and its window while it tracks:
// nothing of the tool is touched after that (checked by the sanitizer build).
TEST_F(InputTest, ToolDestroyedDuringDispatchIsNotTouchedAgain)
{
    for (bool duringComposition : {false, true}) {
        auto* tool = new CRotatedTextTool(&m_view);
        auto destroy = [&tool](HWND) {
            delete tool;
            tool = nullptr;
        };
        Char(m_hwnd, u'a');
        if (duringComposition) {
            // Gone while the composition message, whose result was just
            // inserted and rendered, is being dispatched.
            Commit(m_hwnd, QStringLiteral("bc"));
            g_onComposition = destroy;
        } else {
            PostMessageW(m_hwnd, WM_USER, 0, 0);
            g_onUserMessage = destroy;
        }
        Char(m_hwnd, u'z');
        bool destroyed = false;
        EXPECT_EQ(tool->Track(m_dc.get(), MK_LBUTTON, 100, 100, false, &destroyed), -2);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(tool, nullptr);
        EXPECT_EQ(FindRotatedCaret(m_hwnd), nullptr);
        DrainQueue();
    }
}

// The window goes with the tool, as when the main window is closed while the
// user edits.
TEST_F(InputTest, ToolAndWindowDestroyedDuringDispatch)
{
    auto* tool = new CRotatedTextTool(&m_view);
    Char(m_hwnd, u'a');
    PostMessageW(m_hwnd, WM_USER, 0, 0);
    g_onUserMessage = [&](HWND hwnd) {
        delete tool;
        tool = nullptr;
        m_view.Detach();
        DestroyWindow(hwnd);
    };
    bool destroyed = false;
    EXPECT_EQ(tool->Track(m_dc.get(), MK_LBUTTON, 100, 100, false, &destroyed), -2);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsWindow(m_hwnd));
}

} // namespace
