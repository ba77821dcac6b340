// The desktop entry a top-level window belongs to, for docks and task
// switchers that match windows to launchers by it rather than by WM_CLASS.
// Kept apart because the X11 headers define names that clash with Qt's.
#include "UserWindow.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef SLANTPAD_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace UserWindows {

void tagDesktopEntry(QWidget* topLevel)
{
#ifdef SLANTPAD_HAVE_X11
    if (!topLevel || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    if (id.isEmpty())
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    // The native window exists from here on, still unmapped, so the window
    // manager finds the properties when the window first shows.
    const Window window = Window(topLevel->winId());
    if (!window)
        return;
    static Display* atomsOf = nullptr;
    static Atom atoms[3] = {0, 0, 0};
    if (atomsOf != display) {
        char* names[3] = {const_cast<char*>("UTF8_STRING"), const_cast<char*>("_GTK_APPLICATION_ID"),
                          const_cast<char*>("_KDE_NET_WM_DESKTOP_FILE")};
        XInternAtoms(display, names, 3, False, atoms);
        atomsOf = display;
    }
    for (int i = 1; i < 3; ++i)
        XChangeProperty(display, window, atoms[i], atoms[0], 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(id.constData()), int(id.size()));
    // Qt's own requests go out on the same connection; ours go first.
    XFlush(display);
#else
    (void)topLevel;
#endif
}

} // namespace UserWindows
