// Helpers of the view, dialog and printing tests: running code once a modal loop has started, and reading pixels.
#pragma once

#include "CClientDC.h"
#include "CWnd.h"
#include "GdiSurface.h"
#include "QueuePump.h"
#include "UserBridge.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

inline COLORREF PixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

inline COLORREF WindowPixel(CWnd* wnd, int x, int y)
{
    CClientDC dc(wnd);
    return PixelOf(GdiDCImage(dc.GetSafeHdc()), x, y);
}

// Runs `action` from the first turn of the next event loop (the modal loop
// about to start). A modal widget still open after `limitMs` is closed with
// `onTimeout`, so a broken close fails the test instead of hanging it.
class ModalDriver {
public:
    ModalDriver(std::function<void()> action, std::function<void()> onTimeout, int limitMs = 10000)
    {
        // Timers owned here, so nothing fires after the driver is gone.
        m_action.setSingleShot(true);
        QObject::connect(&m_action, &QTimer::timeout, qApp, std::move(action));
        m_action.start(0);
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, qApp, std::move(onTimeout));
        m_guard.start(limitMs);
    }

private:
    QTimer m_action;
    QTimer m_guard;
};

// Runs `body` from inside the main loop, as the program runs its commands,
// so that modal loops inside it keep draining the message queue.
inline void RunInMainLoop(std::function<void()> body)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, qApp, [&body] {
        body();
        ::PostQuitMessage(0);
    });
    start.start(0);
    UserRunMessageLoop([](MSG*) { return false; }, [](long) { return false; });
}

// Closes whatever modal widget is open; for time-out guards.
inline void CloseActiveModal()
{
    if (QWidget* w = QApplication::activeModalWidget())
        w->close();
}
