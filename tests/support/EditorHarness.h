// The editor on a test window: a window of the offscreen platform, the view
// object over it and a client DC, set up and taken down in one way for the
// unit tests, the fuzz target and the benchmarks.
#pragma once

#include "QueuePump.h"
#include "afxwin.h"

#include <functional>
#include <memory>

constexpr COLORREF kSilver = RGB(192, 192, 192);

// What a scripted window does with WM_USER: the continuation of a scripted
// conversation with the tracking loop, run once. A composition message, after
// its default handling has posted the result as characters, posts WM_USER
// behind them and runs g_onComposition once.
extern std::function<void(HWND)> g_onUserMessage;
extern std::function<void(HWND)> g_onComposition;
LRESULT ScriptedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A window of `width` x `height` with `proc` as its procedure; null when it
// cannot be made.
HWND CreateTestWindow(int width, int height, WNDPROC proc, DWORD style = WS_POPUP | WS_VISIBLE);

// How the harness runs the queue: scripted input posts its characters
// itself, so keys are not translated, and a quit a script left is dropped.
// Paint messages are dispatched rather than dropped: they come for as long
// as a window is invalid.
constexpr queuepump::PumpOptions kScriptedQueue{.quit = queuepump::QuitMessage::Drop, .translate = false};

// Drops the scripts, then handles whatever the queue holds without them.
void DrainQueue();

class EditorWindow {
public:
    EditorWindow() = default;
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;
    ~EditorWindow() { Close(); }

    // The window, its view and its client DC; false when the window cannot be made.
    bool Open(int width, int height, WNDPROC proc = ScriptedWindowProc, DWORD style = WS_POPUP | WS_VISIBLE);
    // Drops the DC, every rotated caret, the scripts, the caret's timer and the
    // window (unless something destroyed it already), then what the queue holds.
    void Close();

    // Fills the client area in R2_COPYPEN, leaving that mode behind.
    void FillClient(COLORREF color = kSilver);
    // As Track prepares its DC.
    void PrepareForTracking();

    HWND m_hwnd = nullptr;
    CWnd m_view;
    std::unique_ptr<CClientDC> m_dc;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
