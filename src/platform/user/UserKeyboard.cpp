/*
 * Turns Qt key events into key messages with their characters, and keeps the key table behind
 * GetKeyState and GetAsyncKeyState. translate finds the virtual key, packs the message flags and
 * derives the characters; charsFor does the last step for messages that carry no text, from the
 * table instead of an event. The table in the thread state holds 0x80 for down and 1 for toggled,
 * and noteMessage must see each message taken from the queue for it to stay right. On Wayland,
 * noteKeyEvent also carries the lock states along from one key event to the next.
 */
#include "UserKeyboard.h"

#include "UserThreadState.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

constexpr UINT kVkOem8 = VK_OEM_8; // keys of other layouts that have no code of their own

// Keys on the separate navigation block carry the extended flag.
bool isNavigation(UINT vk)
{
    switch (vk) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_INSERT: case VK_DELETE:
        return true;
    default:
        return false;
    }
}

// Digits map by offset, so Key_5 gives VK_NUMPAD0 + 5. A result of 0 lets virtualKey go on to
// plainKey, which is how a keypad Home with Num Lock off becomes VK_HOME.
UINT keypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return VK_NUMPAD0 + UINT(key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Enter: case Qt::Key_Return: return VK_RETURN;
    default: return 0;
    }
}

// Qt's codes for letters and digits equal their virtual-key codes and pass unchanged; function
// keys go by offset, so Key_F5 gives VK_F1 + 4. Shifted and plain symbols of one US key share a
// code, since the message names the key and not the character.
UINT plainKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return UINT(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return UINT(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Help: return VK_HELP;
    // Shifted digits of a US layout are still the digit keys.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // The keypad's asterisk does not get here: virtualKey asks keypadKey first and has VK_MULTIPLY
    // by then.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

bool isLockKey(UINT vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// The mask keeps the index inside the table's 256 codes; the toggle bit plays no part here.
bool keyDown(UINT vk) { return (UserThread().keys[vk & 0xFF] & 0x80) != 0; }

// X11 key codes of the right-hand modifiers (evdev code + 8).
constexpr quint32 kScanRightCtrl = 105;
constexpr quint32 kScanRightAlt = 108;
constexpr quint32 kScanRightShift = 62;

// Fixes the characters of the editing keys whatever text came along, then applies Ctrl. An empty
// result means that the key gives no character.
std::u16string charsOf(UINT vk, const std::u16string& text, bool ctrl, bool alt)
{
    switch (vk) {
    case VK_DELETE: return u"";
    case VK_RETURN: return ctrl ? u"\n" : u"\r";
    case VK_BACK: return ctrl ? u"\x7f" : u"\b";
    case VK_ESCAPE: return u"\x1b";
    case VK_TAB: return ctrl ? u"" : u"\t";
    default: break;
    }
    // Ctrl with a letter gives 1 to 26, so Ctrl+C is 'C' - 'A' + 1 = 3. Other keys keep their text
    // only if all of it is control characters. Ctrl and Alt together skip this, so characters
    // typed with that pair survive.
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z')
            return std::u16string(1, char16_t(vk - 'A' + 1));
        for (char16_t c : text) {
            if (c >= 0x20)
                return u"";
        }
        return text;
    }
    return text;
}

// Index 0 is the plain character and index 1 the shifted one, as charsFor picks them; null for any
// other key.
const char16_t* oemChars(UINT vk)
{
    switch (vk) {
    case VK_OEM_1: return u";:";
    case VK_OEM_PLUS: return u"=+";
    case VK_OEM_COMMA: return u",<";
    case VK_OEM_MINUS: return u"-_";
    case VK_OEM_PERIOD: return u".>";
    case VK_OEM_2: return u"/?";
    case VK_OEM_3: return u"`~";
    case VK_OEM_4: return u"[{";
    case VK_OEM_5: return u"\\|";
    case VK_OEM_6: return u"]}";
    case VK_OEM_7: return u"'\"";
    default: return nullptr;
    }
}

} // namespace

namespace UserKeyboard {

UINT virtualKey(const QKeyEvent* e)
{
    const int key = e->key();
    // The keypad goes first because plainKey would take its digits and operators for those of the
    // main block.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (UINT vk = keypadKey(key))
            return vk;
    }
    if (UINT vk = plainKey(key))
        return vk;
    // A key without a code that still has text gets the catch-all code, so that its characters
    // reach the program; without text there is nothing to send and translate refuses the event.
    return e->text().isEmpty() ? 0 : kVkOem8;
}

bool translate(const QKeyEvent* e, KeyMessage* out)
{
    const UINT vk = virtualKey(e);
    if (!vk)
        return false;
    const bool release = e->type() == QEvent::KeyRelease;
    const Qt::KeyboardModifiers mods = e->modifiers();
    // The press of Ctrl counts as Ctrl held even if the event's modifiers do not show it yet; its
    // release goes by the modifiers alone.
    const bool ctrl = (mods & Qt::ControlModifier) || (vk == VK_CONTROL && !release);
    // The Alt key counts for its own press and release, so both become system messages when Ctrl
    // is up. AltGr's own event does not count through the modifier.
    const bool alt = ((mods & Qt::AltModifier) && e->key() != Qt::Key_AltGr) ||
                     (e->key() == Qt::Key_Alt);
    const quint32 scan = e->nativeScanCode();

    bool extended = false;
    // Navigation keys are extended off the keypad, Enter and Divide on it: the arrow block's Left
    // has the flag and the keypad's does not, while the keypad's Enter has it and the main one
    // does not.
    if (isNavigation(vk))
        extended = !(mods & Qt::KeypadModifier);
    else if (vk == VK_RETURN || vk == VK_DIVIDE)
        extended = (mods & Qt::KeypadModifier) != 0;
    else if (vk == VK_NUMLOCK || vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS || vk == VK_SNAPSHOT)
        extended = true;
    else if (vk == VK_CONTROL)
        extended = scan == kScanRightCtrl;
    else if (vk == VK_MENU)
        extended = scan == kScanRightAlt || e->key() == Qt::Key_AltGr;

    // The repeat count of 1 sits in the low word, the scan code in bits 16 to 23 and the extended
    // flag in bit 24. Right Ctrl, scan 105, thus starts as 0x01690001.
    LPARAM lp = 1 | LPARAM((scan & 0xFF) << 16);
    if (extended)
        lp |= LPARAM(1) << 24;
    // F10 is a system key even without Alt, but bit 29 is set for Alt alone. Ctrl with Alt makes
    // an ordinary key message.
    const bool system = (alt && !ctrl) || vk == VK_F10;
    if (alt && !ctrl)
        lp |= LPARAM(1) << 29;
    // Bit 30 says that the key was down before, bit 31 that it is going up. A release has both, a
    // repeat only the first, and noteMessage relies on bit 30 to tell repeats from new presses.
    if (release)
        lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    else if (e->isAutoRepeat())
        lp |= LPARAM(1) << 30;

    out->vk = vk;
    out->lParam = LPARAM(DWORD(lp)); // the flags occupy a 32-bit value
    out->message = release ? (system ? WM_SYSKEYUP : WM_KEYUP) : (system ? WM_SYSKEYDOWN : WM_KEYDOWN);
    // Clears what a reused message held, since a release sets no characters.
    out->chars.clear();
    if (!release) {
        const QString t = e->text();
        std::u16string text(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
        out->chars = charsOf(vk, text, (mods & Qt::ControlModifier) != 0, alt);
    }
    return true;
}

std::u16string charsFor(const MSG& msg)
{
    const UINT vk = UINT(msg.wParam);
    const bool ctrl = keyDown(VK_CONTROL);
    // Alt is read from the kind of message, not from the key table.
    const bool alt = msg.message == WM_SYSKEYDOWN;
    const bool shift = keyDown(VK_SHIFT);
    const bool caps = (UserThread().keys[VK_CAPITAL] & 1) != 0;
    std::u16string text;
    // Shift and Caps Lock cancel each other: either alone gives a capital, both or neither a small
    // letter.
    if (vk >= 'A' && vk <= 'Z')
        text = std::u16string(1, char16_t((shift != caps) ? vk : vk - 'A' + 'a'));
    else if (vk >= '0' && vk <= '9')
        text = std::u16string(1, shift ? u")!@#$%^&*("[vk - '0'] : char16_t(vk));
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        text = std::u16string(1, char16_t('0' + (vk - VK_NUMPAD0)));
    else if (vk == VK_SPACE)
        text = u" ";
    else if (vk == VK_MULTIPLY)
        text = u"*";
    else if (vk == VK_ADD)
        text = u"+";
    else if (vk == VK_SUBTRACT)
        text = u"-";
    else if (vk == VK_DECIMAL)
        text = u".";
    else if (vk == VK_DIVIDE)
        text = u"/";
    else if (const char16_t* oem = oemChars(vk))
        text = std::u16string(1, oem[shift ? 1 : 0]);
    // Keys that matched nothing arrive with empty text, yet Return, Backspace, Escape and Tab
    // still get their characters here.
    return charsOf(vk, text, ctrl, alt);
}

void noteMessage(const MSG& msg)
{
    auto setDown = [](UINT vk, bool down) {
        BYTE& k = UserThread().keys[vk & 0xFF];
        k = BYTE(down ? (k | 0x80) : (k & ~0x80));
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
        const UINT vk = UINT(msg.wParam) & 0xFF;
        const bool repeat = (msg.lParam & (LPARAM(1) << 30)) != 0;
        // Only a new press flips the toggle; a held key's repeats would otherwise flip it back and
        // forth.
        if (down && !repeat)
            UserThread().keys[vk] ^= 1;
        setDown(vk, down);
        const bool extended = (msg.lParam & (LPARAM(1) << 24)) != 0;
        const quint32 scan = quint32(msg.lParam >> 16) & 0xFF;
        // translate never sets the extended flag for Shift, so its side is told by the scan code.
        // Anything but 62, including 0, counts as the left one.
        if (vk == VK_SHIFT)
            setDown(scan == kScanRightShift ? VK_RSHIFT : VK_LSHIFT, down);
        else if (vk == VK_CONTROL)
            setDown(extended ? VK_RCONTROL : VK_LCONTROL, down);
        else if (vk == VK_MENU)
            setDown(extended ? VK_RMENU : VK_LMENU, down);
        break;
    }
    // The second press of a double click comes as its own message in place of a button-down, so it
    // must mark the button too.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: setDown(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: setDown(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: setDown(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: setDown(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: setDown(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: setDown(VK_MBUTTON, false); break;
    default: break;
    }
}

// Works out the new lock record without touching shared state. With Caps Lock off, its press
// arrives with the bit clear and sets caps on; letters typed while it is held keep that, and so
// does its release. The next key after that follows the mask again.
CarriedLocks locksAfter(CarriedLocks before, quint32 mods, int qtKey, bool press, bool autoRepeat)
{
    // The real modifiers come first in every xkb keymap, in X11's order:
    // Shift, Lock, Control, Mod1 to Mod5; Num Lock is bound to Mod2 in the
    // keymaps in use.
    constexpr quint32 kLock = 1u << 1;
    constexpr quint32 kMod2 = 1u << 4;
    const bool capsBit = (mods & kLock) != 0;
    const bool numBit = (mods & kMod2) != 0;
    CarriedLocks after = before;
    const bool isCaps = qtKey == Qt::Key_CapsLock;
    const bool isNum = qtKey == Qt::Key_NumLock;
    if (isCaps || isNum) {
        bool& held = isCaps ? after.capsHeld : after.numHeld;
        if (!press) {
            held = false;
            return after;
        }
        if (autoRepeat)
            return after;
        // The key's own press toggles what the mask says before it.
        held = true;
        after.known = true;
        // The pressed key's lock is the opposite of its bit; the other lock follows its own bit,
        // unless that key is held too and its state is already known.
        after.caps = isCaps ? !capsBit : (after.capsHeld && before.known ? before.caps : capsBit);
        after.num = isNum ? !numBit : (after.numHeld && before.known ? before.num : numBit);
        return after;
    }
    // While a lock key is held its modifier shows as pressed, whatever its
    // lock state: that one keeps what its press said.
    if (!after.capsHeld || !before.known)
        after.caps = capsBit;
    if (!after.numHeld || !before.known)
        after.num = numBit;
    after.known = true;
    return after;
}

void noteKeyEvent(const QKeyEvent* e)
{
    // The platform name is read once, at the first call, and kept for the life of the process.
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (!wayland || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
        return;
    UserThread().locks = locksAfter(UserThread().locks, e->nativeModifiers(), e->key(), e->type() == QEvent::KeyPress,
                           e->isAutoRepeat());
}

const CarriedLocks& carriedLocks() { return UserThread().locks; }

// Clears only the down bits, so the toggles outlast a loss of focus.
void releaseAll()
{
    for (BYTE& k : UserThread().keys)
        k = BYTE(k & ~0x80);
}

} // namespace UserKeyboard

short GetKeyState(int virtualKey)
{
    const UINT vk = UINT(virtualKey) & 0xFF;
    int state = (UserThread().keys[vk] & 0x80) ? 0x8000 : 0;
    int toggled = UserThread().keys[vk] & 1;
    if (isLockKey(vk)) {
        bool on = false;
        // A lock key's toggle comes from the display server if it can be read, then from the
        // carried record, and last from the table. The record has no Scroll Lock, so that key
        // skips it.
        const UserKeyboard::CarriedLocks& carried = UserThread().locks;
        if (UserKeyboard::realLockState(vk, &on))
            toggled = on ? 1 : 0;
        else if (carried.known && vk != VK_SCROLL)
            toggled = (vk == VK_CAPITAL ? carried.caps : carried.num) ? 1 : 0;
    }
    return short(state | toggled);
}

short GetAsyncKeyState(int virtualKey)
{
    const UINT vk = UINT(virtualKey) & 0xFF;
    bool down = keyDown(vk);
    // Without a GUI application the table alone answers. With one, the general modifiers and the
    // mouse buttons come from Qt, while other keys, the left and right modifier codes among them,
    // still use the table.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
        switch (vk) {
        case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
        case VK_CONTROL: down = mods & Qt::ControlModifier; break;
        case VK_MENU: down = mods & Qt::AltModifier; break;
        case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
        case VK_RBUTTON: down = buttons & Qt::RightButton; break;
        case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
        default: break;
        }
    }
    return short(down ? 0x8000 : 0);
}
