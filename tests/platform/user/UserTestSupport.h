// Shared fixture of the window-layer tests: a window class whose procedure
// records every message, optional per-test reactions, and a loop that pumps
// the queue until a condition holds.
#pragma once

#include "QueuePump.h"
#include "UserBridge.h"
#include "windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Recorded> g_log;
// A test's own reaction to a message; a value returned ends the message there.
inline std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_react;

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_log.push_back(Recorded{hwnd, message, wParam, lParam});
    if (g_react) {
        if (std::optional<LRESULT> r = g_react(hwnd, message, wParam, lParam))
            return *r;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline const WCHAR* testClass()
{
    static const WCHAR* name = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"SlantpadTestWindow";
        RegisterClassW(&wc);
        WNDCLASSW plain{};
        plain.lpfnWndProc = RecordingProc;
        plain.lpszClassName = u"SlantpadTestPlain";
        RegisterClassW(&plain);
        return u"SlantpadTestWindow";
    }();
    return name;
}

inline std::vector<Recorded> messagesOf(UINT message)
{
    std::vector<Recorded> out;
    for (const Recorded& r : g_log) {
        if (r.message == message)
            out.push_back(r);
    }
    return out;
}

inline std::vector<UINT> messageNumbers(HWND hwnd)
{
    std::vector<UINT> out;
    for (const Recorded& r : g_log) {
        if (r.hwnd == hwnd)
            out.push_back(r.message);
    }
    return out;
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testClass();
        g_log.clear();
        g_react = nullptr;
        drainAll();
        g_log.clear();
    }

    void TearDown() override
    {
        g_react = nullptr;
        ReleaseCapture();
        ClipCursor(nullptr);
        for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
            DestroyWindow(*it);
        m_windows.clear();
        drainAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        g_log.clear();
    }

    // A top-level test window with a surface of the given client size.
    HWND makeWindow(int width = 200, int height = 100, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr,
                    int id = 0, LPCWSTR cls = nullptr)
    {
        HWND h = CreateWindowExW(0, cls ? cls : testClass(), u"test", style, 10, 10, width, height, parent,
                                 reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        if (h)
            m_windows.push_back(h);
        return h;
    }

    HWND makeChild(HWND parent, int id, int x = 0, int y = 0, int width = 50, int height = 20)
    {
        HWND h = CreateWindowExW(0, testClass(), u"child", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
        if (h)
            m_windows.push_back(h);
        return h;
    }

    // Removes whatever is queued without dispatching it.
    static void drainAll()
    {
        queuepump::Discard();
    }

    // Pumps the queue as an application's manual loop would (translating
    // and dispatching, waiting when empty) until `done` holds or the time is
    // up; a thread timer guarantees the wait ends. The time is only a bound
    // for a failing test: a loaded machine may take seconds.
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
    {
        return queuepump::PumpUntil(done, std::chrono::milliseconds(timeoutMs), {.quit = queuepump::QuitMessage::Drop});
    }

    // Dispatches everything that is queued now, WM_PAINT and timers included.
    static void dispatchPending(int limit = 1000)
    {
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop, .maxMessages = limit});
    }

    std::vector<HWND> m_windows;
};
