// The UI thread's message queue: posted messages, WM_QUIT, WM_PAINT and
// timers, the waits of manual loops and the drainer that serves Qt's event
// loop.
#pragma once

#include "winuser.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <string>

namespace UserQueue {

// What travels with a posted message besides MSG: the text of a key-down
// (for TranslateMessage) and the strings of an input-method composition
// (put into the window's input context when the message is taken).
struct Extra {
    bool hasKeyText = false;
    std::u16string keyText;
    bool hasIme = false;
    std::u16string imeComposition;
    std::u16string imeResult;
    int imeCursor = 0;
};

BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const Extra* extra = nullptr,
          bool atFront = false);
// Posts a message that only the main loop takes: no loop running inside it
// now (a menu's, a dialog's, a tracking loop) sees it, so it is handled once
// they have all ended. Without a main loop it is an ordinary post.
BOOL postToMainLoop(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Replaces the parameters of a queued message of the same window and number,
// or posts a new one (for WM_SIZE during resizes).
void postCoalesced(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Qt resized a shown window from its event loop: the sizes this queued for
// the window and its children, and their paints, are what a drain would
// handle next, so they are handled now, before Qt repaints the window at its
// new size, which then shows them at once. False when they stay queued: a
// handler or a manual loop is under way, or other messages come first.
bool handleResizeNow(HWND hwnd);
// Takes a posted message of one window and number, without letting Qt
// deliver anything first.
bool takePosted(HWND hwnd, UINT message, MSG* out);
// Drops everything queued for a dying window, its timers included.
void forgetWindow(HWND hwnd);
// Something may have become available (a window got invalid): wake a drainer.
void wake();
// The pointer's position on the screen as the last mouse event reported it;
// messages are stamped with it. Asking the window system instead would cost
// a round trip per message.
void noteCursor(const QPoint& global);

// Calls a window procedure with the window kept alive during the call.
LRESULT callProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The text recorded with the key-down `msg` when it was taken, if it was.
bool keyTextOf(const MSG& msg, std::u16string* text);

// Runs Qt's event loop, draining the queue, until WM_QUIT.
int runLoop(std::function<bool(MSG*)> preTranslate, std::function<bool(long)> idle);

} // namespace UserQueue
