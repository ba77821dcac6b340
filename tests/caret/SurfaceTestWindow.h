// Test windows with a pixel surface, a client DC over them and pixel reading,
// shared by the caret and tracking tests.
#pragma once

#include "GdiSurface.h"
#include "QueuePump.h"
#include "afxwin.h"

#include <QImage>

#include <functional>
#include <vector>

namespace testwin {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message any test window's procedure receives, in order.
inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}

// Called for every message a test window receives, before the default processing.
inline std::function<void(const Received&)>& Observer()
{
    static std::function<void(const Received&)> observer;
    return observer;
}

inline LRESULT TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Received r{hwnd, message, wParam, lParam};
    Log().push_back(r);
    if (Observer()) {
        auto observer = Observer(); // may be replaced while it runs
        observer(r);
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

inline LPCWSTR ClassName()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestWndProc;
        wc.lpszClassName = u"SlantpadSurfaceTestWindow";
        return ::RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return u"SlantpadSurfaceTestWindow";
}

// A window for the length of a test, destroyed at the end unless it is
// already gone. A child when a parent is given.
class Window {
public:
    Window(int width, int height, HWND parent = nullptr)
    {
        const DWORD style = parent ? (WS_CHILD | WS_VISIBLE) : (WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        m_hwnd = ::CreateWindowExW(0, ClassName(), u"test", style, 0, 0, width, height, parent,
                                   nullptr, nullptr, nullptr);
    }
    ~Window()
    {
        if (m_hwnd && ::IsWindow(m_hwnd))
            ::DestroyWindow(m_hwnd);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hwnd() const { return m_hwnd; }
    operator HWND() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

// A client DC of a window as a CDC, released at the end.
class WindowDC : public CDC {
public:
    explicit WindowDC(HWND hwnd) : m_hwnd(hwnd) { Attach(::GetDC(hwnd)); }
    ~WindowDC() override
    {
        if (HDC hdc = Detach())
            ::ReleaseDC(m_hwnd, hdc);
    }

private:
    HWND m_hwnd;
};

inline QImage Pixels(HDC hdc)
{
    return GdiDCImage(hdc).copy().convertToFormat(QImage::Format_RGB32);
}

inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

struct Pixel {
    int x;
    int y;
};

inline std::vector<Pixel> Differences(const QImage& a, const QImage& b)
{
    std::vector<Pixel> out;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out.push_back({x, y});
    return out;
}

// A top-level window that lives for the whole test program. Windows made
// inside it never change which window is active, so nothing takes the mouse
// capture away from them while a test tracks.
inline HWND Host()
{
    static Window* host = [] {
        auto* w = new Window(400, 300);
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop, .translate = false});
        return w;
    }();
    return host->hwnd();
}

} // namespace testwin
