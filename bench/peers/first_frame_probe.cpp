// Times a program's first frame from outside, on the X display it runs on.
//
// Usage: first_frame_probe R G B
// Connects, prints "ready", reads a process id from standard input, then
// polls the viewable top-level windows of that process until a 4 x 4 block
// at the centre of one of them has the colour R G B, and prints two
// CLOCK_MONOTONIC times in nanoseconds: when the window was first seen mapped
// and when it showed that colour (or "timeout"). A block
// rather than one pixel, because the unpainted window shows the root's
// weave, in which single pixels of any grey level may happen to match.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>

namespace {

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Windows may vanish or be partly off screen between two requests.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

long windowPid(Display* dpy, Window w, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

long long g_mapped = 0;

bool centreHas(Display* dpy, Window w, unsigned long rgb)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.c_class != InputOutput ||
        a.width < 8 || a.height < 8)
        return false;
    if (!g_mapped)
        g_mapped = nowNs();
    XImage* image = XGetImage(dpy, w, a.width / 2 - 2, a.height / 2 - 2, 4, 4, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool all = true;
    for (int y = 0; y < 4 && all; ++y)
        for (int x = 0; x < 4 && all; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned long r = (p & image->red_mask) >> __builtin_ctzl(image->red_mask);
            const unsigned long g = (p & image->green_mask) >> __builtin_ctzl(image->green_mask);
            const unsigned long b = (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
            all = ((r << 16) | (g << 8) | b) == rgb;
        }
    XDestroyImage(image);
    return all;
}

bool framed(Display* dpy, long pid, Atom pidAtom, unsigned long rgb)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = windowPid(dpy, children[i], pidAtom) == pid && centreHas(dpy, children[i], rgb);
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s R G B\n", argv[0]);
        return 2;
    }
    const unsigned long rgb = (std::strtoul(argv[1], nullptr, 10) << 16) |
                              (std::strtoul(argv[2], nullptr, 10) << 8) | std::strtoul(argv[3], nullptr, 10);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "first_frame_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    std::printf("ready\n");
    std::fflush(stdout);
    long pid = 0;
    if (!(std::cin >> pid))
        return 2;
    const long long deadline = nowNs() + 30LL * 1000000000LL;
    const timespec pause{0, 1000000}; // 1 ms between polls
    while (nowNs() < deadline) {
        if (framed(dpy, pid, pidAtom, rgb)) {
            const long long seen = nowNs();
            std::printf("%lld %lld\n", g_mapped, seen);
            return 0;
        }
        nanosleep(&pause, nullptr);
    }
    std::printf("timeout\n");
    return 1;
}
