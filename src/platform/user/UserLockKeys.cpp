// Lock-key toggles as the display server knows them. Kept apart because the
// X11 headers define names that clash with Qt's.
#include "UserKeyboard.h"

#include <QGuiApplication>

#ifdef SLANTPAD_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

namespace UserKeyboard {

#ifdef SLANTPAD_HAVE_X11
namespace {

// Qt's own connection: opening a second one costs a connection set-up on the
// server in the middle of start-up. Our own only where Qt offers none.
Display* lockDisplay()
{
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (Display* display = x11->display())
            return display;
    static Display* own = XOpenDisplay(nullptr);
    return own;
}

} // namespace
#endif

bool realLockState(UINT vk, bool* on)
{
#ifdef SLANTPAD_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    Display* display = lockDisplay();
    if (!display)
        return false;
    // Looked up once and together: each lookup on its own is a round trip.
    static Display* atomsOf = nullptr;
    static Atom atoms[3] = {0, 0, 0};
    if (atomsOf != display) {
        char* names[3] = {const_cast<char*>("Caps Lock"), const_cast<char*>("Num Lock"),
                          const_cast<char*>("Scroll Lock")};
        // A name the server does not know comes back as None (0), the others
        // all the same.
        XInternAtoms(display, names, 3, True, atoms);
        atomsOf = display;
    }
    const int i = vk == VK_CAPITAL ? 0 : vk == VK_NUMLOCK ? 1 : 2;
    const Atom atom = atoms[i];
    if (atom == 0)
        return false;
    int state = 0;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    *on = state != 0;
    return true;
#else
    (void)vk;
    (void)on;
    return false;
#endif
}

} // namespace UserKeyboard
