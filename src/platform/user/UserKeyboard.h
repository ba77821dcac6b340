// Keys: Qt key events as the platform's key messages, the characters a key
// gives, and the keyboard state that GetKeyState reports.
#pragma once

#include "winuser.h"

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

} // namespace UserKeyboard
