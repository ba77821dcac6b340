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
Display* lockDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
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
    static Atom atoms[3] = {0, 0, 0}; // looked up once: each lookup is a round trip
    static const char* const names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    const int i = vk == VK_CAPITAL ? 0 : vk == VK_NUMLOCK ? 1 : 2;
    if (atoms[i] == 0)
        atoms[i] = XInternAtom(display, names[i], True);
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
