// Qt input on a window's widget as the platform's messages: mouse, keys,
// characters, focus, capture.
#include "UserKeyboard.h"
#include "UserTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QCursor>
#include <QWindow>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWheelEvent>

#include <algorithm>
#include <set>

namespace {

// What reaches a widget after the application's filters have had their say.
// Context menus stop here: a scroll bar's would run a loop of its own.
class EventRecorder : public QObject {
public:
    // Qt runs the application's filters before those of the object itself, so an event swallowed
    // there leaves no trace in seen. The recorder doesn't own the watched widget, and its filter
    // goes away when it is destroyed.
    explicit EventRecorder(QObject* watched) { watched->installEventFilter(this); }
    std::set<QEvent::Type> seen;

protected:
    // Returning true ends the delivery, so a context menu is recorded but not acted on; other
    // events go on to the widget.
    bool eventFilter(QObject*, QEvent* e) override
    {
        seen.insert(e->type());
        return e->type() == QEvent::ContextMenu;
    }
};

using InputTest = UserTest;

// The native virtual key and native modifiers are passed as 0, so the code under test has to work
// from the Qt key, the modifiers, the text and the scan code.
void sendKey(HWND h, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text = {},
             quint32 scan = 0, bool autoRepeat = false)
{
    QKeyEvent e(type, key, mods, scan, 0, 0, text, autoRepeat);
    QCoreApplication::sendEvent(UserWindowWidget(h), &e);
}

// As in Qt's own events, button is the one that changed and buttons the state afterwards: a press
// lists its button among them, a release no longer does. The global position is derived from the
// widget, so the two agree.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// A null filter takes the next message of whichever window. On an empty queue the test is marked
// as failed but goes on, so the checks after it may fail too.
MSG take(HWND filter = nullptr)
{
    MSG m{};
    EXPECT_TRUE(PeekMessageW(&m, filter, 0, 0, PM_REMOVE)) << "a message was expected";
    return m;
}

// One row of the key table: the Qt key as it is sent, and the message, key code and extended flag
// expected from it.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers mods;
    // UTF-8, converted before it is sent; empty for keys that type nothing.
    const char* text;
    UINT vk;
    // Expected in bit 24 of lParam, which tells apart keys sharing a virtual key code, such as the
    // two Enter keys.
    bool extended;
    UINT message;
};

class KeyTableTest : public UserTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, KeyPressBecomesAKeyDownWithItsVirtualKeyCode)
{
    const KeyCase c = GetParam();
    HWND h = makeWindow();
    drainAll();
    // The scan code 38 is the same for each row and has to come back in bits 16 to 23 of lParam.
    sendKey(h, QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text), 38);
    const MSG m = take();
    EXPECT_EQ(m.hwnd, h);
    EXPECT_EQ(m.message, c.message) << std::hex << c.key;
    EXPECT_EQ(m.wParam, WPARAM(c.vk)) << std::hex << c.key;
    EXPECT_EQ(LOWORD(m.lParam), 1) << "repeat count";
    EXPECT_EQ((m.lParam >> 16) & 0xFF, 38) << "scan code";
    EXPECT_EQ(((m.lParam >> 24) & 1) != 0, c.extended) << std::hex << c.key;
    // Bit 30 says whether the key was down before, bit 31 whether it is being released; a first
    // press has both clear.
    EXPECT_EQ((m.lParam >> 30) & 3, 0) << "fresh press, key was up";
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

// Several rows differ in one respect only. Left is extended as an arrow key and not on the keypad,
// while Enter is extended on the keypad and Return is not. A period gives VK_DECIMAL or
// VK_OEM_PERIOD depending on the keypad modifier. Shifted characters map back to their key, so "%"
// gives '5' and "?" gives VK_OEM_2. F10, Alt and keys pressed with Alt arrive as WM_SYSKEYDOWN.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTableTest,
    ::testing::Values(
        KeyCase{Qt::Key_A, kNone, "a", 'A', false, WM_KEYDOWN}, KeyCase{Qt::Key_Z, Qt::ShiftModifier, "Z", 'Z', false, WM_KEYDOWN},
        KeyCase{Qt::Key_5, kNone, "5", '5', false, WM_KEYDOWN},
        KeyCase{Qt::Key_Percent, Qt::ShiftModifier, "%", '5', false, WM_KEYDOWN},
        KeyCase{Qt::Key_Space, kNone, " ", VK_SPACE, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Left, kNone, "", VK_LEFT, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Up, kNone, "", VK_UP, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Right, kNone, "", VK_RIGHT, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Down, kNone, "", VK_DOWN, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Left, kPad, "", VK_LEFT, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Home, kNone, "", VK_HOME, true, WM_KEYDOWN},
        KeyCase{Qt::Key_End, kNone, "", VK_END, true, WM_KEYDOWN},
        KeyCase{Qt::Key_PageUp, kNone, "", VK_PRIOR, true, WM_KEYDOWN},
        KeyCase{Qt::Key_PageDown, kNone, "", VK_NEXT, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Insert, kNone, "", VK_INSERT, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Delete, kNone, "\x7f", VK_DELETE, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Backspace, kNone, "\b", VK_BACK, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Tab, kNone, "\t", VK_TAB, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Return, kNone, "\r", VK_RETURN, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Enter, kPad, "\r", VK_RETURN, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Escape, kNone, "\x1b", VK_ESCAPE, false, WM_KEYDOWN},
        KeyCase{Qt::Key_F1, kNone, "", VK_F1, false, WM_KEYDOWN},
        KeyCase{Qt::Key_F12, kNone, "", VK_F12, false, WM_KEYDOWN},
        KeyCase{Qt::Key_F10, kNone, "", VK_F10, false, WM_SYSKEYDOWN},
        KeyCase{Qt::Key_Shift, Qt::ShiftModifier, "", VK_SHIFT, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Control, Qt::ControlModifier, "", VK_CONTROL, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Alt, Qt::AltModifier, "", VK_MENU, false, WM_SYSKEYDOWN},
        KeyCase{Qt::Key_X, Qt::AltModifier, "x", 'X', false, WM_SYSKEYDOWN},
        KeyCase{Qt::Key_CapsLock, kNone, "", VK_CAPITAL, false, WM_KEYDOWN},
        KeyCase{Qt::Key_NumLock, kNone, "", VK_NUMLOCK, true, WM_KEYDOWN},
        KeyCase{Qt::Key_ScrollLock, kNone, "", VK_SCROLL, false, WM_KEYDOWN},
        KeyCase{Qt::Key_7, kPad, "7", VK_NUMPAD0 + 7, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Asterisk, kPad, "*", VK_MULTIPLY, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Plus, kPad, "+", VK_ADD, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Minus, kPad, "-", VK_SUBTRACT, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Period, kPad, ".", VK_DECIMAL, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Slash, kPad, "/", VK_DIVIDE, true, WM_KEYDOWN},
        KeyCase{Qt::Key_Semicolon, kNone, ";", VK_OEM_1, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Equal, kNone, "=", VK_OEM_PLUS, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Comma, kNone, ",", VK_OEM_COMMA, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Underscore, Qt::ShiftModifier, "_", VK_OEM_MINUS, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Period, kNone, ".", VK_OEM_PERIOD, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Question, Qt::ShiftModifier, "?", VK_OEM_2, false, WM_KEYDOWN},
        KeyCase{Qt::Key_QuoteLeft, kNone, "`", VK_OEM_3, false, WM_KEYDOWN},
        KeyCase{Qt::Key_BracketLeft, kNone, "[", VK_OEM_4, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Backslash, kNone, "\\", VK_OEM_5, false, WM_KEYDOWN},
        KeyCase{Qt::Key_BraceRight, Qt::ShiftModifier, "}", VK_OEM_6, false, WM_KEYDOWN},
        KeyCase{Qt::Key_Apostrophe, kNone, "'", VK_OEM_7, false, WM_KEYDOWN}));

// The flags sit in the top bits of lParam, so each check shifts them down and masks them, which
// also removes the copies of the sign bit.
TEST_F(InputTest, KeyUpAndAutoRepeatFlags)
{
    HWND h = makeWindow();
    drainAll();
    sendKey(h, QEvent::KeyPress, Qt::Key_A, kNone, "a", 38, true);
    MSG m = take();
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ((m.lParam >> 30) & 1, 1) << "auto-repeat: the key was already down";
    EXPECT_EQ((m.lParam >> 31) & 1, 0);
    sendKey(h, QEvent::KeyRelease, Qt::Key_A, kNone, "a", 38);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_KEYUP));
    EXPECT_EQ(m.wParam, WPARAM('A'));
    // A release sets both bits, previously down and now going up, which reads as 3.
    EXPECT_EQ((m.lParam >> 30) & 3, 3);
    EXPECT_EQ(LOWORD(m.lParam), 1);
    sendKey(h, QEvent::KeyRelease, Qt::Key_X, Qt::AltModifier, "x");
    EXPECT_EQ(take().message, UINT(WM_SYSKEYUP));
}

// One row of the character table: the key as it is sent and what TranslateMessage should make of
// it.
struct CharCase {
    int key;
    Qt::KeyboardModifiers mods;
    const char* text;
    // One UTF-16 unit for each message expected; empty when the key gives no character, and then
    // charMessage is not compared with anything.
    std::u16string chars;
    UINT charMessage;
};

class CharTableTest : public UserTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(CharTableTest, TranslateMessagePostsTheKeysCharactersRightAfterIt)
{
    const CharCase c = GetParam();
    HWND h = makeWindow();
    drainAll();
    sendKey(h, QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
    // This marker stands in the queue before the key is translated. Characters appended at the end
    // would come out behind it and be missed by the loop below.
    PostMessageW(h, WM_USER, 0, 0); // queued behind the key
    MSG down = take();
    ASSERT_TRUE(down.message == WM_KEYDOWN || down.message == WM_SYSKEYDOWN);
    // The result says that a key message was handled, not that a character came of it: it is true
    // as well for the rows whose chars are empty.
    EXPECT_TRUE(TranslateMessage(&down));
    std::u16string got;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_USER) {
        EXPECT_EQ(m.message, c.charMessage);
        EXPECT_EQ(m.hwnd, h);
        // Each character carries the lParam of the key press it came from.
        EXPECT_EQ(m.lParam, down.lParam);
        got.push_back(char16_t(m.wParam));
    }
    EXPECT_EQ(m.message, UINT(WM_USER)) << "the characters came before what was already queued";
    EXPECT_EQ(got, c.chars);
}

// With Ctrl a letter becomes its control code, 'A' & 0x1F = 1, whether Qt's text is the plain "a"
// or already the control character, as for Z. Ctrl+1 and Delete give nothing although they have a
// text. U+1F600 lies outside the basic plane and needs two units, so it arrives as two WM_CHAR
// messages.
INSTANTIATE_TEST_SUITE_P(
    Chars, CharTableTest,
    ::testing::Values(CharCase{Qt::Key_A, kNone, "a", u"a", WM_CHAR},
                      CharCase{Qt::Key_A, Qt::ShiftModifier, "A", u"A", WM_CHAR},
                      CharCase{Qt::Key_Return, kNone, "\r", u"\r", WM_CHAR},
                      CharCase{Qt::Key_Enter, kPad, "\r", u"\r", WM_CHAR},
                      CharCase{Qt::Key_Backspace, kNone, "\b", u"\b", WM_CHAR},
                      CharCase{Qt::Key_Escape, kNone, "\x1b", u"\x1b", WM_CHAR},
                      CharCase{Qt::Key_Tab, kNone, "\t", u"\t", WM_CHAR},
                      CharCase{Qt::Key_A, Qt::ControlModifier, "a", u"\x01", WM_CHAR},
                      CharCase{Qt::Key_Z, Qt::ControlModifier, "\x1a", u"\x1a", WM_CHAR},
                      CharCase{Qt::Key_1, Qt::ControlModifier, "1", u"", WM_CHAR},
                      CharCase{Qt::Key_Delete, kNone, "\x7f", u"", WM_CHAR},
                      CharCase{Qt::Key_Left, kNone, "", u"", WM_CHAR},
                      CharCase{Qt::Key_Eacute, kNone, "\xc3\xa9", u"\u00e9", WM_CHAR},
                      CharCase{Qt::Key_unknown, kNone, "\xf0\x9f\x98\x80", u"\U0001F600", WM_CHAR},
                      CharCase{Qt::Key_F, Qt::AltModifier, "f", u"f", WM_SYSCHAR}));

// There is no Qt event behind these messages and so no text to look up: the character has to be
// worked out from the virtual key code. With Shift up, 'A' gives a lower-case "a".
TEST_F(InputTest, KeyDownPostedByHandStillGivesItsCharacter)
{
    HWND h = makeWindow();
    drainAll();
    const std::pair<WPARAM, char16_t> cases[] = {{'A', u'a'}, {'7', u'7'}, {VK_SPACE, u' '}, {VK_RETURN, u'\r'},
                                                 {VK_BACK, 0x08}, {VK_OEM_COMMA, u','}};
    for (auto [vk, ch] : cases) {
        MSG down{h, WM_KEYDOWN, vk, 1, 0, {0, 0}};
        TranslateMessage(&down);
        const MSG m = take();
        EXPECT_EQ(m.message, UINT(WM_CHAR)) << vk;
        EXPECT_EQ(m.wParam, WPARAM(ch)) << vk;
    }
    // An arrow key has no character, so the queue stays empty.
    MSG left{h, WM_KEYDOWN, VK_LEFT, 1, 0, {0, 0}};
    TranslateMessage(&left);
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

// GetKeyState returns a signed value whose top bit means down, so a pressed key reads as negative;
// the lowest bit is the toggle state of a lock key.
TEST_F(InputTest, KeyStateFollowsTheKeyMessagesTaken)
{
    HWND h = makeWindow();
    drainAll();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    sendKey(h, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // The state moves when the message is taken, not when Qt delivers the event, so a program sees
    // the keys as they were at the message it is handling.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not taken from the queue yet";
    take();
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    sendKey(h, QEvent::KeyRelease, Qt::Key_Shift, kNone);
    take();
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // The lock may be on or off when the test starts, so the toggle bit is compared with its
    // earlier value and not with a fixed one.
    const int before = GetKeyState(VK_SCROLL) & 1;
    sendKey(h, QEvent::KeyPress, Qt::Key_ScrollLock, kNone);
    sendKey(h, QEvent::KeyRelease, Qt::Key_ScrollLock, kNone);
    take();
    take();
    // Under xcb an event sent within the program doesn't reach the display's indicator, so the bit
    // must stay; on other platforms the press itself flips it.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        EXPECT_EQ(GetKeyState(VK_SCROLL) & 1, before) << "the display's own indicator, not a made-up event, counts";
    else
        EXPECT_NE(GetKeyState(VK_SCROLL) & 1, before) << "a lock key press toggles its state";
}

// A real key press through xdotool changes the display's lock, and GetKeyState has to show it
// without a key message being taken first.
TEST_F(InputTest, LockStateOnX11IsTheDisplaysIndicator)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";
    const int before = GetKeyState(VK_CAPITAL) & 1;
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Caps_Lock"}), 0);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before);
    // The second press checks the way back and also leaves the display's Caps Lock as it was
    // found.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Caps_Lock"}), 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before);
}

// Wayland key events carry the compositor's modifier mask as it stood before
// their own key, depressed modifiers included: Lock is bit 1, Mod2 (Num Lock)
// bit 4.
TEST(CarriedLocks, FollowTheMaskTheKeyEventsCarry)
{
    // The masks are built from the bit numbers, giving 2 for Lock and 16 for Mod2.
    constexpr quint32 kLock = 1u << 1, kMod2 = 1u << 4;
    // One key event, by its mask, key and kind, followed by the lock states expected after it.
    struct Step {
        quint32 mods;
        int key;
        bool press;
        bool repeat;
        bool caps;
        bool num;
        const char* what;
    };
    // The steps form one sequence, each building on the state left by the one before, so their
    // order matters. At the Num Lock press the mask still has Mod2 set, so the state before it is
    // on and the press turns it off. Its release carries Mod2 as well, which must not turn it on
    // again.
    const Step steps[] = {
        {kMod2, Qt::Key_A, true, false, false, true, "Num Lock on before start: the first key shows it"},
        {kMod2, Qt::Key_A, false, false, false, true, "its release"},
        {kMod2, Qt::Key_NumLock, true, false, false, false, "a Num Lock press turns it off, not on"},
        {kMod2, Qt::Key_NumLock, false, false, false, false, "its release still has Mod2 down"},
        {0, Qt::Key_B, true, false, false, false, "the next key agrees"},
        {0, Qt::Key_CapsLock, true, false, true, false, "Caps Lock on"},
        {kLock, Qt::Key_CapsLock, true, true, true, false, "a repeated press toggles nothing"},
        {kLock, Qt::Key_C, true, false, true, false, "a key while Caps Lock is held"},
        {kLock, Qt::Key_CapsLock, false, false, true, false, "Caps Lock released"},
        {kLock, Qt::Key_CapsLock, true, false, false, false, "Caps Lock off"},
        {kLock, Qt::Key_D, true, false, false, false, "held: Lock shows as pressed, the state is off"},
        {kLock, Qt::Key_CapsLock, false, false, false, false, "released"},
        {kLock | kMod2, Qt::Key_E, true, false, true, true, "both turned on in another program"},
    };
    UserKeyboard::CarriedLocks locks;
    EXPECT_FALSE(locks.known) << "nothing known before the first key";
    for (const Step& st : steps) {
        // The result is fed back in because the mask alone is ambiguous. With kLock set, key C
        // leaves Caps Lock on and key D leaves it off; what differs is the earlier Caps Lock
        // presses.
        locks = UserKeyboard::locksAfter(locks, st.mods, st.key, st.press, st.repeat);
        EXPECT_TRUE(locks.known) << st.what;
        EXPECT_EQ(locks.caps, st.caps) << st.what;
        EXPECT_EQ(locks.num, st.num) << st.what;
    }
    // A lock key's release alone tells nothing.
    const UserKeyboard::CarriedLocks none =
        UserKeyboard::locksAfter(UserKeyboard::CarriedLocks{}, kMod2, Qt::Key_NumLock, false, false);
    // At a release the mask may show the lock key itself being held, so Mod2 here doesn't tell
    // whether Num Lock is on, and the state stays unknown.
    EXPECT_FALSE(none.known);
}

// One window gets nearly all of the events in turn, and each resulting message is taken before the
// next event is sent, so a stray extra message would show up at the following take.
TEST_F(InputTest, MouseButtonsMovesAndWheelBecomeMessagesInClientCoordinates)
{
    HWND h = makeWindow(200, 100);
    // The second window's class lacks CS_DBLCLKS, which the double-click check below relies on.
    HWND plain = makeWindow(200, 100, WS_OVERLAPPEDWINDOW, nullptr, 0, u"SlantpadTestPlain");
    drainAll();
    QWidget* w = UserWindowWidget(h);
    sendMouse(w, QEvent::MouseButtonPress, {15, 25}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    MSG m = take();
    EXPECT_EQ(m.message, UINT(WM_LBUTTONDOWN));
    EXPECT_EQ(m.wParam, WPARAM(MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(GET_X_LPARAM(m.lParam), 15);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), 25);
    EXPECT_EQ(QPoint(m.pt.x, m.pt.y), w->mapToGlobal(QPoint(15, 25))) << "stamped with the pointer on the screen";
    // Mouse buttons have a key state too, and it follows the messages taken, as with keys.
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);

    sendMouse(w, QEvent::MouseMove, {40, 30}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(m.wParam, WPARAM(MK_LBUTTON | MK_RBUTTON | MK_SHIFT));

    sendMouse(w, QEvent::MouseButtonRelease, {16, 26}, Qt::LeftButton, Qt::NoButton);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_LBUTTONUP));
    // The button just released is no longer part of the state, and no modifier is held, so nothing
    // is left in wParam.
    EXPECT_EQ(m.wParam, 0u);

    sendMouse(w, QEvent::MouseButtonDblClick, {16, 26}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(take().message, UINT(WM_LBUTTONDBLCLK));
    sendMouse(UserWindowWidget(plain), QEvent::MouseButtonDblClick, {16, 26}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(take().message, UINT(WM_LBUTTONDOWN)) << "without CS_DBLCLKS a double click is a press";

    sendMouse(w, QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(take().message, UINT(WM_RBUTTONDOWN));
    sendMouse(w, QEvent::MouseButtonPress, {1, 2}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(take().message, UINT(WM_MBUTTONDOWN));

    const QPoint global = w->mapToGlobal(QPoint(5, 6));
    // An angle of 120 is one notch of a common wheel both in Qt and in WM_MOUSEWHEEL, so the value
    // passes unchanged; negative turns towards the user.
    QWheelEvent wheel(QPointF(5, 6), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_MOUSEWHEEL));
    // The distance is signed: without the cast to short, -120 would read as 65416.
    EXPECT_EQ(short(HIWORD(m.wParam)), -120);
    EXPECT_EQ(LOWORD(m.wParam), MK_SHIFT);
    EXPECT_EQ(GET_X_LPARAM(m.lParam), global.x()) << "wheel positions are on the screen";
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), global.y());

    // A posted message has no position of its own, so its pt shows the pointer as the queue
    // remembers it.
    PostMessageW(h, WM_USER, 0, 0);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_USER));
    EXPECT_EQ(QPoint(m.pt.x, m.pt.y), global) << "where the last mouse event left the pointer";
}

// The events go to one widget, and the messages must name the window holding the capture, with
// positions converted to its client area.
TEST_F(InputTest, CapturedMouseGoesToTheHolderWithSignedCoordinates)
{
    HWND a = makeWindow(200, 100);
    HWND b = makeWindow(200, 100);
    // The windows are set apart so that the same point has different coordinates in each; at the
    // same place a missing conversion would go unnoticed.
    MoveWindow(b, 400, 300, 200, 100, FALSE);
    MoveWindow(a, 100, 100, 200, 100, FALSE);
    drainAll();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(GetCapture(), a);
    QWidget* wb = UserWindowWidget(b);
    sendMouse(wb, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
    MSG m = take();
    EXPECT_EQ(m.hwnd, a);
    // Going through the screen position keeps the expectation right wherever the windows really
    // end up.
    QPoint expected = UserWindowWidget(a)->mapFromGlobal(wb->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(GET_X_LPARAM(m.lParam), expected.x());
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), expected.y());

    // A point left of and above the holder arrives negative.
    QWidget* wa = UserWindowWidget(a);
    QMouseEvent outside(QEvent::MouseMove, QPointF(-30, -40), QPointF(wa->mapToGlobal(QPoint(-30, -40))),
                        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(wa, &outside);
    m = take();
    // GET_X_LPARAM extends the sign of the low word; LOWORD would give 65506 for -30.
    EXPECT_EQ(GET_X_LPARAM(m.lParam), -30);
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), -40);
}

// The notices are read from g_log without taking anything from the queue: SetCapture and
// ReleaseCapture call the losing window's procedure directly.
TEST_F(InputTest, CaptureChangesAreReportedToTheLoser)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    SetCapture(a);
    g_log.clear();
    EXPECT_EQ(SetCapture(b), a);
    auto changed = messagesOf(WM_CAPTURECHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].hwnd, a);
    // The loser is told who holds the capture now, and a plain release further down passes 0.
    EXPECT_EQ(changed[0].lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    changed = messagesOf(WM_CAPTURECHANGED);
    // The log was not cleared in between, so the first entry is still a's and the second is b's.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].hwnd, b);
    EXPECT_EQ(changed[1].lParam, 0);
}

// Unlike an explicit SetCapture or ReleaseCapture, losing the capture this way puts its messages
// in the queue, so they are taken from there, with the cancel ahead of the change.
TEST_F(InputTest, DeactivationTakesTheCaptureAwayWithCancelMode)
{
    HWND a = makeWindow();
    drainAll();
    SetCapture(a);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The signal is emitted by hand, which gives the same notice without really switching to
    // another program.
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG m = take();
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.message, UINT(WM_CANCELMODE));
    m = take();
    EXPECT_EQ(m.message, UINT(WM_CAPTURECHANGED));
    EXPECT_EQ(m.lParam, 0);
    // The application object outlives this test, so the active state is announced again for those
    // that follow.
    emit app->applicationStateChanged(Qt::ApplicationActive);
}

// Here one window is deactivated while the application itself stays active. Window b goes first,
// to show that just the holder's own deactivation counts.
TEST_F(InputTest, DeactivatingTheHoldersWindowTakesTheCaptureAway)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    SetCapture(a);
    QEvent other(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(UserWindowWidget(b), &other);
    EXPECT_EQ(GetCapture(), a) << "another window's deactivation changes nothing";
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(UserWindowWidget(a), &deactivate);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG m;
    bool cancelled = false;
    // Other messages for a may be queued as well, so its whole share is searched instead of
    // expecting the cancel first.
    while (PeekMessageW(&m, a, 0, 0, PM_REMOVE))
        cancelled = cancelled || m.message == WM_CANCELMODE;
    EXPECT_TRUE(cancelled);
}

// The program's own bars around a captured view: what the pointer does over
// them goes to the view, in the view's coordinates, and the bars never see it.
struct BarCase {
    // Used in the failure messages and, with its spaces replaced, in the names of the tests.
    const char* name;
    // Makes the widget the pointer is over, shown in the frame's top 40 pixels.
    std::function<QWidget*(QWidget* frame)> make;
    // Whether it reacted to a press and release of the left button.
    std::function<bool(QWidget* bar)> reacted;
};

// GoogleTest finds this by the type of its argument and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds a frame with a bar of the program's own along the top and a window of the platform below
// it. The tests differ in whether the view holds the capture and in how the input is delivered.
class CapturedBarTest : public UserTest, public ::testing::WithParamInterface<BarCase> {
protected:
    HWND frame = nullptr;
    HWND view = nullptr;
    QWidget* bar = nullptr;

    void SetUp() override
    {
        // The base class prepares first, since the windows are made right after it.
        UserTest::SetUp();
        frame = makeWindow(300, 200);
        // The view starts at 60, below the 40 pixels of the bar, so points on the bar lie outside
        // it and above.
        view = makeChild(frame, 1, 0, 60, 300, 140);
        // The frame's widget becomes the Qt parent of the bar and thereby its owner, so the
        // fixture deletes nothing.
        bar = GetParam().make(UserWindowWidget(frame));
        drainAll();
    }

    // Press and release fall on the same point, which is what buttons and menu items need to count
    // a click.
    void clickBar(QPoint at)
    {
        sendMouse(bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(bar, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
};

TEST_P(CapturedBarTest, MouseOverABarGoesToTheHolder)
{
    const QPoint at(6, 5);
    SetCapture(view);
    clickBar(at);
    // Asked before a message is taken: the bar must have missed the click while it was being
    // delivered.
    EXPECT_FALSE(GetParam().reacted(bar)) << GetParam().name << " saw the click";
    // The top of the push button is at 0 and that of the view at 60, so a click at y 5 is expected
    // 55 pixels above the view, as -55.
    const QPoint expected = UserWindowWidget(view)->mapFromGlobal(bar->mapToGlobal(at));
    for (UINT message : {UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)}) {
        const MSG m = take();
        EXPECT_EQ(m.hwnd, view) << GetParam().name;
        EXPECT_EQ(m.message, message) << GetParam().name;
        EXPECT_EQ(GET_X_LPARAM(m.lParam), expected.x());
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), expected.y()) << "above the view: negative";
    }
    sendMouse(bar, QEvent::MouseMove, {40, 20}, Qt::NoButton, Qt::NoButton);
    MSG m = take();
    EXPECT_EQ(m.hwnd, view);
    EXPECT_EQ(m.message, UINT(WM_MOUSEMOVE));

    const QPoint global = bar->mapToGlobal(QPoint(5, 6));
    QWheelEvent wheel(QPointF(5, 6), QPointF(global), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &wheel);
    m = take();
    EXPECT_EQ(m.hwnd, view);
    EXPECT_EQ(m.message, UINT(WM_MOUSEWHEEL));
    EXPECT_EQ(short(HIWORD(m.wParam)), 120);
    // The wheel keeps its screen position under capture too; the holder changes nothing about
    // that.
    EXPECT_EQ(GET_X_LPARAM(m.lParam), global.x());
}

// The counterpart of the test above: it proves that this very click does make the bar react, so
// that the absence of a reaction under capture means something.
TEST_P(CapturedBarTest, WithoutCaptureTheBarGetsItsClick)
{
    clickBar({6, 5});
    EXPECT_TRUE(GetParam().reacted(bar)) << GetParam().name;
    MSG m;
    // The range covers the mouse messages alone, since the view may have others waiting.
    EXPECT_FALSE(PeekMessageW(&m, view, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
}

// A widget's own answers to the pointer: highlighting, tips, context menus.
void sendPointerReactions(QWidget* w, QPoint at)
{
    const QPointF global(w->mapToGlobal(at));
    QEnterEvent enter{QPointF(at), QPointF(at), global};
    QCoreApplication::sendEvent(w, &enter);
    // The old position of (-1, -1) lies outside the widget, as it does when the pointer has just
    // come in.
    QHoverEvent hover(QEvent::HoverEnter, QPointF(at), global, QPointF(-1, -1));
    QCoreApplication::sendEvent(w, &hover);
    QHelpEvent tip(QEvent::ToolTip, at, global.toPoint());
    QCoreApplication::sendEvent(w, &tip);
    // A context menu can be asked for by mouse or by keyboard, and both kinds are sent because
    // both would open a menu over the bar.
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, at, global.toPoint());
    QCoreApplication::sendEvent(w, &byMouse);
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, at, global.toPoint());
    QCoreApplication::sendEvent(w, &byKey);
}

const std::set<QEvent::Type> kPointerReactions{QEvent::Enter, QEvent::HoverEnter, QEvent::ToolTip,
                                               QEvent::ContextMenu};

// The same events are sent twice, with the capture and without, so the second half shows that the
// recorder does see them when nothing holds them back.
TEST_P(CapturedBarTest, NoBarAnswersThePointerWhileAWindowHoldsTheCapture)
{
    const QPoint at(6, 5);
    EventRecorder recorder(bar);
    SetCapture(view);
    sendPointerReactions(bar, at);
    EXPECT_TRUE(recorder.seen.empty()) << GetParam().name << " saw " << recorder.seen.size() << " kinds";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opens";
    ReleaseCapture();
    sendPointerReactions(bar, at);
    for (QEvent::Type type : kPointerReactions)
        EXPECT_TRUE(recorder.seen.count(type)) << GetParam().name << " gets event " << int(type) << " again";
    // Still no menu, this time because the recorder swallows the ContextMenu event after noting
    // it.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Input as the window system delivers it: to the Qt window, which would pass
// it to the widget under the pointer.
TEST_P(CapturedBarTest, InputOnTheQtWindowGoesToTheHolderBeforeAnyWidgetSeesIt)
{
    // The Qt window behind a top-level widget is created when it is shown, so windowHandle() could
    // be null before this.
    ShowWindow(frame, SW_SHOW);
    QWidget* top = UserWindowWidget(frame)->window();
    QWindow* window = top->windowHandle();
    ASSERT_NE(window, nullptr);
    drainAll();
    // Events on the Qt window use the coordinates of the top-level widget, so the point on the bar
    // is converted first.
    const QPoint at = bar->mapTo(top, QPoint(6, 5));
    const QPointF global(top->mapToGlobal(at));
    auto sendToWindow = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(at), global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &e);
    };
    EventRecorder recorder(bar);
    // The keyboard's request goes to the focus widget or the top-level widget and not to whatever
    // lies under the pointer, so a recorder on the bar alone could miss it.
    EventRecorder frameRecorder(top);
    auto menuKey = [&] {
        // What the Menu key becomes: a context menu asked of the Qt window.
        QContextMenuEvent e(QContextMenuEvent::Keyboard, at, global.toPoint());
        QCoreApplication::sendEvent(window, &e);
    };
    SetCapture(view);
    // This is checked before the mouse events, so nothing else can account for what the frame's
    // recorder holds.
    menuKey();
    EXPECT_FALSE(frameRecorder.seen.count(QEvent::ContextMenu)) << "no context menu from the keyboard";
    sendToWindow(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    sendToWindow(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    sendToWindow(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    QWheelEvent wheel(QPointF(at), global, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_TRUE(recorder.seen.empty()) << GetParam().name << " saw " << recorder.seen.size() << " kinds";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu opens";
    // The view's coordinates come from the same screen position that the events carry.
    const QPoint expected = UserWindowWidget(view)->mapFromGlobal(global.toPoint());
    for (UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_RBUTTONDOWN), UINT(WM_RBUTTONUP), UINT(WM_MOUSEWHEEL)}) {
        const MSG m = take();
        EXPECT_EQ(m.hwnd, view) << GetParam().name;
        EXPECT_EQ(m.message, message) << GetParam().name;
        // The position of a wheel message is on the screen, so it is not compared with the client
        // position; its distance is checked instead.
        if (message != WM_MOUSEWHEEL) {
            EXPECT_EQ(GET_X_LPARAM(m.lParam), expected.x());
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), expected.y());
        } else {
            EXPECT_EQ(short(HIWORD(m.wParam)), -120);
        }
    }
    ReleaseCapture();
    // Clears what the release and the earlier events left behind before the part without a capture
    // begins.
    drainAll();
    sendToWindow(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    sendToWindow(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(recorder.seen.count(QEvent::MouseButtonPress)) << "without the capture the " << GetParam().name
                                                                << " gets its press";
    menuKey();
    // Which recorder sees it depends on where the focus is, so either will do.
    EXPECT_TRUE(frameRecorder.seen.count(QEvent::ContextMenu) || recorder.seen.count(QEvent::ContextMenu))
        << "and the Menu key asks the focus widget for a context menu";
    drainAll();
}

// Each row makes its widget and says how to tell that it was used. The outcome is kept on the
// widget, as a property or as its value, so rows and tests share no state.
INSTANTIATE_TEST_SUITE_P(
    Bars, CapturedBarTest,
    ::testing::Values(
        BarCase{"push button",
                [](QWidget* frame) {
                    auto* b = new QPushButton("b", frame);
                    b->setGeometry(0, 0, 300, 40);
                    b->show();
                    // The button is also the context of the connection, so the connection ends
                    // with it.
                    QObject::connect(b, &QPushButton::clicked, b, [b] { b->setProperty("clicked", true); });
                    return b;
                },
                [](QWidget* bar) { return bar->property("clicked").toBool(); }},
        BarCase{"menu bar",
                [](QWidget* frame) {
                    // An item without a menu, so that no pop-up opens.
                    auto* m = new QMenuBar(frame);
                    QAction* a = m->addAction("&Go");
                    QObject::connect(a, &QAction::triggered, m, [m] { m->setProperty("clicked", true); });
                    m->setGeometry(0, 0, 300, 40);
                    m->show();
                    return m;
                },
                [](QWidget* bar) { return bar->property("clicked").toBool(); }},
        BarCase{"tool bar button",
                [](QWidget* frame) -> QWidget* {
                    auto* t = new QToolBar(frame);
                    QAction* a = t->addAction("n");
                    t->setGeometry(0, 0, 300, 40);
                    t->show();
                    // The pointer has to be over the button that the tool bar made for the action,
                    // not over the bar, so the button is what is returned and clicked.
                    QWidget* button = t->widgetForAction(a);
                    QObject::connect(a, &QAction::triggered, button,
                                     [button] { button->setProperty("clicked", true); });
                    return button;
                },
                [](QWidget* bar) { return bar->property("clicked").toBool(); }},
        BarCase{"scroll bar",
                [](QWidget* frame) -> QWidget* {
                    auto* b = new QScrollBar(Qt::Horizontal, frame);
                    b->setRange(0, 100);
                    // A value in the middle leaves room to move either way, so a click before or
                    // after the handle changes it.
                    b->setValue(50);
                    b->setGeometry(0, 0, 300, 40);
                    b->show();
                    return b;
                },
                [](QWidget* bar) { return static_cast<QScrollBar*>(bar)->value() != 50; }}),
    [](const ::testing::TestParamInfo<BarCase>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so "push button"
        // becomes "push_button".
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// The view holds the capture but the close request goes to its frame. The view must be told to
// cancel before the frame sees WM_CLOSE, or the program would be asked about closing in the middle
// of a drag.
TEST_F(InputTest, ACloseRequestOnTheHoldersFrameEndsTheCaptureFirst)
{
    HWND frame = makeWindow(300, 200);
    HWND view = makeChild(frame, 1, 0, 0, 300, 200);
    drainAll();
    SetCapture(view);
    QCloseEvent close;
    QCoreApplication::sendEvent(UserWindowWidget(frame)->window(), &close);
    // A close event starts out accepted, so this shows that its handling refused it and left the
    // window open.
    EXPECT_FALSE(close.isAccepted()) << "the program decides about closing";
    EXPECT_EQ(GetCapture(), nullptr);
    std::vector<std::pair<HWND, UINT>> order;
    MSG m;
    // Messages of other kinds are skipped, which leaves the order of these three across both
    // windows to compare.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_CANCELMODE || m.message == WM_CAPTURECHANGED || m.message == WM_CLOSE)
            order.emplace_back(m.hwnd, m.message);
    const std::vector<std::pair<HWND, UINT>> expected{
        {view, WM_CANCELMODE}, {view, WM_CAPTURECHANGED}, {frame, WM_CLOSE}};
    EXPECT_EQ(order, expected);
}

TEST_F(InputTest, ClipCursorKeepsThePointerInsideUntilFreed)
{
    // The pointer starts outside the rectangle, so ClipCursor has to move it at once and not just
    // limit later moves.
    QCursor::setPos(500, 400);
    RECT clip{10, 20, 100, 120};
    ASSERT_TRUE(ClipCursor(&clip));
    QPoint p = QCursor::pos();
    // The right and bottom edges are exclusive: x runs from 10 to 99 and y from 20 to 119.
    EXPECT_TRUE(p.x() >= 10 && p.x() < 100 && p.y() >= 20 && p.y() < 120) << p.x() << "," << p.y();
    POINT q;
    GetCursorPos(&q);
    EXPECT_EQ(q.x, p.x());
    EXPECT_EQ(q.y, p.y());
    ClipCursor(nullptr);
    // The same position as at the start can be reached again, which it could not be while the
    // rectangle applied.
    QCursor::setPos(500, 400);
    EXPECT_EQ(QCursor::pos(), QPoint(500, 400));
}

TEST_F(InputTest, DestroyedHolderReleasesTheCapture)
{
    HWND a = makeWindow();
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
    HWND b = makeWindow();
    // SetCapture returns the previous holder; a handle left from the destroyed window would come
    // out here.
    EXPECT_EQ(SetCapture(b), nullptr) << "no dead previous holder is reported";
}

// The line edit stands for another widget of the program that has the keyboard. Under capture it
// must get neither the shortcut nor the typed key.
TEST_F(InputTest, WhileCapturedShortcutsAreRefusedAndKeysGoToTheWindow)
{
    HWND a = makeWindow();
    auto* edit = new QLineEdit(UserWindowWidget(a));
    drainAll();
    // Qt sends ShortcutOverride before it tries a shortcut; accepting it claims the key for the
    // widget and keeps the shortcut from firing.
    QKeyEvent probe(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier, "s");
    // Starting out refused, the event can be found accepted later only if something on its way
    // accepted it.
    probe.ignore();
    QCoreApplication::sendEvent(UserWindowWidget(a), &probe);
    EXPECT_FALSE(probe.isAccepted()) << "without capture, shortcuts work as usual";

    SetCapture(a);
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier, "s");
    over.ignore();
    QCoreApplication::sendEvent(edit, &over);
    EXPECT_TRUE(over.isAccepted()) << "a captured program lets no shortcut fire";

    // Alt is sent as a key of its own and arrives as a system key. The X after it carries no Alt
    // modifier, so it is an ordinary WM_KEYDOWN.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(edit, &alt);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, kNone, "x");
    QCoreApplication::sendEvent(edit, &x);
    EXPECT_TRUE(edit->text().isEmpty()) << "keys do not reach other widgets";
    MSG m = take();
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(m.message, UINT(WM_SYSKEYDOWN));
    EXPECT_EQ(m.wParam, WPARAM(VK_MENU));
    m = take();
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(m.wParam, WPARAM('X'));
}

// SetFocus calls the window procedures directly, so the messages are read from g_log and not from
// the queue.
TEST_F(InputTest, SetFocusSendsKillAndSetFocus)
{
    HWND a = makeWindow();
    HWND b = makeWindow();
    drainAll();
    // With no window focused at the start, the first SetFocus has nobody to send WM_KILLFOCUS to.
    // That leaves three messages: set for a, then kill for a and set for b.
    SetFocus(nullptr);
    g_log.clear();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), a);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    std::vector<Recorded> focus;
    for (const Recorded& r : g_log) {
        if (r.message == WM_SETFOCUS || r.message == WM_KILLFOCUS)
            focus.push_back(r);
    }
    ASSERT_EQ(focus.size(), 3u);
    EXPECT_EQ(focus[0].hwnd, a);
    EXPECT_EQ(focus[0].message, UINT(WM_SETFOCUS));
    EXPECT_EQ(focus[1].hwnd, a);
    EXPECT_EQ(focus[1].message, UINT(WM_KILLFOCUS));
    // Each side learns of the other through wParam: the loser gets the new window and the winner
    // the old one.
    EXPECT_EQ(focus[1].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(focus[2].hwnd, b);
    EXPECT_EQ(focus[2].message, UINT(WM_SETFOCUS));
    EXPECT_EQ(focus[2].wParam, reinterpret_cast<WPARAM>(a));
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr) << "focus does not stay on a dead window";
}

// A focus change that comes from Qt reaches the window through the queue, unlike one made with
// SetFocus.
TEST_F(InputTest, QtFocusEventsArePostedAsFocusMessages)
{
    HWND a = makeWindow();
    drainAll();
    SetFocus(nullptr);
    // SetFocus above may leave messages of its own, which would be taken in place of the one
    // expected.
    drainAll();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(UserWindowWidget(a), &in);
    MSG m = take();
    EXPECT_EQ(m.message, UINT(WM_SETFOCUS));
    EXPECT_EQ(m.hwnd, a);
    EXPECT_EQ(GetFocus(), a);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(UserWindowWidget(a), &out);
    m = take();
    EXPECT_EQ(m.message, UINT(WM_KILLFOCUS));
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, CloseRequestFromTheWindowSystemBecomesWmClose)
{
    HWND a = makeWindow();
    ShowWindow(a, SW_SHOW);
    drainAll();
    // Closing the QWindow takes the same path as a request from the window system, and it exists
    // because the window was shown above.
    QWindow* native = UserWindowWidget(a)->windowHandle();
    ASSERT_NE(native, nullptr);
    native->close(); // as the title bar's close button does
    EXPECT_TRUE(UserWindowWidget(a)->isVisible()) << "Qt does not close the window itself";
    EXPECT_TRUE(IsWindow(a));
    MSG m;
    bool sawClose = false;
    // Messages queued by showing the window may come first. The loop ends at WM_CLOSE because
    // dispatching it destroys the window whose messages are being read.
    while (PeekMessageW(&m, a, 0, 0, PM_REMOVE)) {
        if (m.message == WM_CLOSE) {
            sawClose = true;
            DispatchMessageW(&m);
            break;
        }
    }
    EXPECT_TRUE(sawClose);
    EXPECT_FALSE(IsWindow(a)) << "the default procedure destroys on WM_CLOSE";
}

} // namespace
