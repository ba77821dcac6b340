// The thread wakes with the X display, on Qt's own connection.
#include "UserPresent.h"

#include <QGuiApplication>

#ifdef SLANTPAD_HAVE_XCB
#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace UserPresent {

#ifdef SLANTPAD_HAVE_XCB

void wakeWithDisplay(QObject* owner)
{
    // One watch for the one display connection there is.
    static bool watching = false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (watching || !c)
        return;
    // Edge-triggered, so that bytes Qt's reader has not yet taken do not keep
    // this thread spinning: one wake per arrival.
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLET;
    ev.data.fd = xcb_get_file_descriptor(c);
    if (epoll_ctl(ep, EPOLL_CTL_ADD, ev.data.fd, &ev) != 0) {
        close(ep);
        return;
    }
    watching = true;
    auto* notifier = new QSocketNotifier(ep, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [ep] {
        epoll_event events[4];
        while (epoll_wait(ep, events, 4, 0) > 0) {
        }
    });
    QObject::connect(notifier, &QObject::destroyed, [ep] {
        close(ep);
        watching = false;
    });
}

#else

void wakeWithDisplay(QObject*) {}

#endif

} // namespace UserPresent
