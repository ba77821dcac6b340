/* Times a keystroke from outside, from the injected key to changed pixels on
 * the X display, the way Typometer measures editors.
 *
 * Usage: key_to_pixel_probe WINDOW
 * WINDOW is the top-level window (decimal or 0x hex) that has the keyboard
 * focus. Commands are read from standard input, one a line:
 *
 *   type LINES UPS   types LINES lines of 40 characters (Return between
 *                    them), then presses Up UPS times; answers "typed"
 *   measure KEYS     finds the region of 90 x 100 pixels where a typed `a`
 *                    changes most pixels, then types `a` and BackSpace in
 *                    turn KEYS times, so the text stays in place, each time
 *                    polling that region with XGetImage until it changes;
 *                    answers "region X Y" and then one line of the KEYS
 *                    times in nanoseconds ("timeout" for a key that showed
 *                    nothing within a second)
 *
 * The key press is timed; its release is sent once the pixels have changed,
 * so the release's own handling is not part of the figure. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kRegionW = 90, kRegionH = 100, kLineChars = 40 };

static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void pause_ms(int ms)
{
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
}

static Display* dpy;
static Window target;
static int win_w, win_h;

static void key(KeySym sym, int press)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), press, CurrentTime);
}

static void stroke(KeySym sym)
{
    key(sym, True);
    key(sym, False);
    XSync(dpy, False);
}

/* Rows of 32-bit pixels of a part of the window, copied out of the XImage. */
static unsigned int* grab(int x, int y, int w, int h)
{
    XImage* image = XGetImage(dpy, target, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image)
        return NULL;
    unsigned int* pixels = malloc(sizeof *pixels * (size_t)w * (size_t)h);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            pixels[row * w + col] = (unsigned int)XGetPixel(image, col, row);
    XDestroyImage(image);
    return pixels;
}

/* Whether the region differs from `ref` (from grab()): each pixel is read
 * the same way, so the unused byte of a 32-bit pixel plays no part. */
static int region_differs(int x, int y, const unsigned int* ref)
{
    XImage* image = XGetImage(dpy, target, x, y, kRegionW, kRegionH, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    int differs = 0;
    for (int row = 0; row < kRegionH && !differs; ++row)
        for (int col = 0; col < kRegionW && !differs; ++col)
            differs = (unsigned int)XGetPixel(image, col, row) != ref[row * kRegionW + col];
    XDestroyImage(image);
    return differs;
}

/* Waits until the whole window has not changed for `quiet_ms`. */
static unsigned int* settle(int quiet_ms, int limit_ms)
{
    unsigned int* last = grab(0, 0, win_w, win_h);
    long long stable_since = now_ns();
    const long long deadline = now_ns() + limit_ms * 1000000LL;
    while (now_ns() < deadline && now_ns() - stable_since < quiet_ms * 1000000LL) {
        pause_ms(5);
        unsigned int* next = grab(0, 0, win_w, win_h);
        if (!next)
            break;
        if (memcmp(next, last, sizeof *last * (size_t)win_w * (size_t)win_h) != 0)
            stable_since = now_ns();
        free(last);
        last = next;
    }
    return last;
}

static void type_text(int lines, int ups)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < lines; ++i) {
        if (i)
            stroke(XK_Return);
        for (int c = 0; c < kLineChars; ++c) {
            const int k = (i * 7 + c) % (int)(sizeof alphabet - 1);
            stroke(c % 6 == 5 ? XK_space : (KeySym)alphabet[k]);
        }
    }
    for (int i = 0; i < ups; ++i)
        stroke(XK_Up);
    free(settle(300, 60000));
}

/* The 90 x 100 placement that covers most pixels changed between two frames. */
static int best_region(const unsigned int* before, const unsigned int* after, int* rx, int* ry)
{
    const int W = win_w + 1, H = win_h + 1;
    int* sum = calloc((size_t)W * (size_t)H, sizeof *sum);
    for (int y = 0; y < win_h; ++y)
        for (int x = 0; x < win_w; ++x)
            sum[(y + 1) * W + x + 1] = (before[y * win_w + x] != after[y * win_w + x]) + sum[y * W + x + 1] +
                                       sum[(y + 1) * W + x] - sum[y * W + x];
    int best = 0;
    for (int y = 0; y + kRegionH <= win_h; ++y)
        for (int x = 0; x + kRegionW <= win_w; ++x) {
            const int n = sum[(y + kRegionH) * W + x + kRegionW] - sum[y * W + x + kRegionW] -
                          sum[(y + kRegionH) * W + x] + sum[y * W + x];
            if (n > best) {
                best = n;
                *rx = x;
                *ry = y;
            }
        }
    free(sum);
    return best;
}

static void measure(int keys)
{
    unsigned int* before = settle(300, 10000);
    stroke(XK_a);
    unsigned int* after = settle(300, 10000);
    int rx = 0, ry = 0;
    const int changed = best_region(before, after, &rx, &ry);
    free(before);
    free(after);
    stroke(XK_BackSpace);
    free(settle(300, 10000));
    if (!changed) {
        printf("region none\n\n");
        fflush(stdout);
        return;
    }
    printf("region %d %d\n", rx, ry);

    long long* times = calloc((size_t)keys, sizeof *times);
    for (int i = 0; i < keys; ++i) {
        const KeySym sym = i % 2 ? XK_BackSpace : XK_a;
        unsigned int* ref = grab(rx, ry, kRegionW, kRegionH);
        const long long start = now_ns();
        key(sym, True);
        XFlush(dpy);
        long long seen = -1;
        while (now_ns() - start < 1000000000LL) {
            if (region_differs(rx, ry, ref)) {
                seen = now_ns() - start;
                break;
            }
        }
        key(sym, False);
        XSync(dpy, False);
        free(ref);
        times[i] = seen;
        /* Whatever the key still sets off (a second paint, the release)
         * ends before the next key. */
        free(settle(40, 2000));
    }
    for (int i = 0; i < keys; ++i) {
        if (times[i] < 0)
            printf("%stimeout", i ? " " : "");
        else
            printf("%s%lld", i ? " " : "", times[i]);
    }
    printf("\n");
    fflush(stdout);
    free(times);
}

static int ignore_errors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW\n", argv[0]);
        return 2;
    }
    dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "key_to_pixel_probe: cannot open the display\n");
        return 1;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
        fprintf(stderr, "key_to_pixel_probe: the display has no XTEST\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    target = (Window)strtoul(argv[1], NULL, 0);
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, target, &a) || a.width < kRegionW || a.height < kRegionH) {
        fprintf(stderr, "key_to_pixel_probe: no usable window %s\n", argv[1]);
        return 1;
    }
    win_w = a.width;
    win_h = a.height;

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        int n = 0, m = 0;
        if (sscanf(line, "type %d %d", &n, &m) == 2) {
            type_text(n, m);
            printf("typed\n");
            fflush(stdout);
        } else if (sscanf(line, "measure %d", &n) == 1 && n > 0) {
            measure(n);
        } else {
            fprintf(stderr, "key_to_pixel_probe: unknown command %s", line);
            return 2;
        }
    }
    return 0;
}
