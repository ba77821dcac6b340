/* Times what one window action costs a program, seen from outside.
 *
 * Usage: repaint_probe PID [WINDOW]
 * Watches drawing into WINDOW (a top-level window id; 0 or none: the whole
 * screen) with the X damage extension and the CPU time of process PID from
 * /proc. Prints "ready", then reads one command a line from standard input,
 * does it and waits until the program is quiet: no drawing into the window
 * and less than 0.2 ms of CPU for QUIET_MS. Then it prints
 *   done CPU_NS LAST_NS DAMAGES
 * the program's CPU time from just before the action until it went quiet,
 * the time from just before the action to the last drawing seen (-1: none)
 * and the number of damage reports. Commands:
 *   resize W H         asks for the window's size (through the window manager, if any)
 *   key NAME[+NAME]    presses the keys named by their keysyms together, then releases them
 *   click X Y BUTTON   moves the pointer to (X, Y) on the screen and clicks BUTTON (4, 5: wheel)
 *   press X Y          moves there and presses button 1
 *   motion X Y         moves there with whatever is held
 *   release            releases button 1
 *   cover X Y W H      maps a window of our own over that part of the screen
 *   uncover            takes it away again, exposing what was beneath
 *   maximise, restore  asks the window manager to maximise the window or to restore it
 *   wait               does nothing: just waits for quiet
 *   where              prints "at X Y W H", the window's place on the screen, and nothing else
 */
#define _DEFAULT_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { QUIET_MS = 200, TIMEOUT_S = 60 };
static const long long NOISE_NS = 200000; /* CPU below this in QUIET_MS still counts as quiet */

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

/* Run time of every thread of the process, finer than the clock ticks. */
static long long cpu_ns(long pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%ld/task", pid);
    DIR* dir = opendir(path);
    if (!dir)
        return -1;
    long long total = 0;
    struct dirent* e;
    while ((e = readdir(dir))) {
        if (e->d_name[0] == '.')
            continue;
        char stat[320];
        snprintf(stat, sizeof stat, "/proc/%ld/task/%s/schedstat", pid, e->d_name);
        FILE* f = fopen(stat, "r");
        if (!f)
            continue;
        long long ns = 0;
        if (fscanf(f, "%lld", &ns) == 1)
            total += ns;
        fclose(f);
    }
    closedir(dir);
    return total;
}

/* Windows may go away or be partly off screen between two requests. */
static int ignore_errors(Display* dpy, XErrorEvent* e)
{
    (void)dpy;
    (void)e;
    return 0;
}

static Display* dpy;
static Window target;
static Window cover;
static int damage_event;
static long pid;

static void wm_state(int add)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = (long)XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    e.xclient.data.l[2] = (long)XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    e.xclient.data.l[3] = 1; /* from an application */
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

static int keys(char* names, int down)
{
    for (char* name = strtok(names, "+"); name; name = strtok(NULL, "+")) {
        const KeySym sym = XStringToKeysym(name);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (!code)
            return 0;
        XTestFakeKeyEvent(dpy, code, down, CurrentTime);
    }
    return 1;
}

/* Does one command; 0 when it is not understood. */
static int act(char* line)
{
    char word[32] = "";
    int a = 0, b = 0, c = 0, d = 0;
    char rest[256] = "";
    if (sscanf(line, "%31s", word) != 1)
        return 0;
    if (!strcmp(word, "resize") && sscanf(line, "%*s %d %d", &a, &b) == 2)
        XResizeWindow(dpy, target, (unsigned)a, (unsigned)b);
    else if (!strcmp(word, "key") && sscanf(line, "%*s %255s", rest) == 1) {
        char again[256];
        strcpy(again, rest);
        if (!keys(rest, True))
            return 0;
        keys(again, False);
    } else if (!strcmp(word, "click") && sscanf(line, "%*s %d %d %d", &a, &b, &c) == 3) {
        XTestFakeMotionEvent(dpy, -1, a, b, CurrentTime);
        XTestFakeButtonEvent(dpy, (unsigned)c, True, CurrentTime);
        XTestFakeButtonEvent(dpy, (unsigned)c, False, CurrentTime);
    } else if (!strcmp(word, "press") && sscanf(line, "%*s %d %d", &a, &b) == 2) {
        XTestFakeMotionEvent(dpy, -1, a, b, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    } else if (!strcmp(word, "motion") && sscanf(line, "%*s %d %d", &a, &b) == 2)
        XTestFakeMotionEvent(dpy, -1, a, b, CurrentTime);
    else if (!strcmp(word, "release"))
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    else if (!strcmp(word, "cover") && sscanf(line, "%*s %d %d %d %d", &a, &b, &c, &d) == 4 && !cover) {
        XSetWindowAttributes attrs;
        attrs.override_redirect = True;
        attrs.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
        cover = XCreateWindow(dpy, DefaultRootWindow(dpy), a, b, (unsigned)c, (unsigned)d, 0, CopyFromParent,
                              InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
        XMapRaised(dpy, cover);
    } else if (!strcmp(word, "uncover") && cover) {
        XDestroyWindow(dpy, cover);
        cover = 0;
    } else if (!strcmp(word, "maximise"))
        wm_state(1);
    else if (!strcmp(word, "restore"))
        wm_state(0);
    else if (strcmp(word, "wait"))
        return 0;
    XFlush(dpy);
    return 1;
}

/* After an action: waits for quiet and reports. */
static void measure(long long t0, long long cpu0)
{
    long long mark = t0, cpu_mark = cpu0, last_damage = -1;
    long damages = 0;
    const long long deadline = t0 + TIMEOUT_S * 1000000000LL;
    struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == damage_event + XDamageNotify) {
                last_damage = now_ns();
                ++damages;
            }
        }
        const long long t = now_ns();
        const long long cpu = cpu_ns(pid);
        if (cpu < 0) {
            printf("gone\n");
            fflush(stdout);
            exit(1);
        }
        if (cpu - cpu_mark > NOISE_NS) {
            mark = t;
            cpu_mark = cpu;
        }
        const long long quiet_since = last_damage > mark ? last_damage : mark;
        if (t - quiet_since >= QUIET_MS * 1000000LL || t > deadline)
            break;
        poll(&pfd, 1, 2);
    }
    printf("done %lld %lld %ld\n", cpu_mark - cpu0, last_damage < 0 ? -1 : last_damage - t0, damages);
    fflush(stdout);
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s PID [WINDOW]\n", argv[0]);
        return 2;
    }
    pid = strtol(argv[1], NULL, 10);
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "repaint_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    int error_base = 0, test_event = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(dpy, &damage_event, &error_base) ||
        !XTestQueryExtension(dpy, &test_event, &error_base, &major, &minor)) {
        fprintf(stderr, "repaint_probe: the display lacks the damage or XTEST extension\n");
        return 1;
    }
    target = argc == 3 ? (Window)strtoul(argv[2], NULL, 0) : 0;
    const Window watched = target ? target : DefaultRootWindow(dpy);
    XDamageCreate(dpy, watched, XDamageReportRawRectangles);
    XSync(dpy, False);
    printf("ready\n");
    fflush(stdout);
    char line[512];
    while (fgets(line, sizeof line, stdin)) {
        if (!strncmp(line, "where", 5)) {
            XWindowAttributes attrs;
            Window child;
            int x = 0, y = 0;
            XGetWindowAttributes(dpy, watched, &attrs);
            XTranslateCoordinates(dpy, watched, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
            printf("at %d %d %d %d\n", x, y, attrs.width, attrs.height);
            fflush(stdout);
            continue;
        }
        const long long cpu0 = cpu_ns(pid);
        const long long t0 = now_ns();
        if (!act(line)) {
            printf("unknown %s", line);
            fflush(stdout);
            continue;
        }
        measure(t0, cpu0);
    }
    return 0;
}
