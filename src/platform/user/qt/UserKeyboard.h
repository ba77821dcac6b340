// Keys: Qt key events as the platform's key messages, the characters a key
// gives, and the keyboard state that GetKeyState reports.
#pragma once

#include "winuser.h"

#include <QtGlobal>

#include <string>

class QKeyEvent;

namespace UserKeyboard {

struct KeyMessage {
    UINT message = 0; // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
    WPARAM vk = 0;
    LPARAM lParam = 0;
    std::u16string chars; // what TranslateMessage posts after a key-down
};

// The virtual-key code of a Qt key event; 0 when it has none.
UINT virtualKey(const QKeyEvent* e);
// False when the event stands for no key the platform knows.
bool translate(const QKeyEvent* e, KeyMessage* out);
// The characters of a key-down that came with no text of its own (posted by
// hand), from the key and the keyboard state, on a US layout.
std::u16string charsFor(const MSG& keyDown);

// Keeps the keyboard and mouse-button state up to date with each message
// taken from the queue.
void noteMessage(const MSG& msg);
// Forgets every key held (focus left the program).
void releaseAll();

// The real state of a lock key from the display server, where it can be read.
bool realLockState(UINT vk, bool* on);

// Caps and Num Lock as a key event tells them where the display server sends
// its keyboard state with the key events only (Wayland).
struct CarriedLocks {
    bool known = false;
    bool caps = false;
    bool num = false;
    bool capsHeld = false; // its press seen, its release not yet
    bool numHeld = false;
};
// `mods` is the xkb modifier mask (depressed, latched and locked together)
// the compositor last sent, so it stands as before the event's own key.
CarriedLocks locksAfter(CarriedLocks before, quint32 mods, int qtKey, bool press, bool autoRepeat);
// Takes the lock state a key event carries, on Wayland.
void noteKeyEvent(const QKeyEvent* e);
// What noteKeyEvent learnt so far.
const CarriedLocks& carriedLocks();

} // namespace UserKeyboard
