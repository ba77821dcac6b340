// What a window DC draws reaches the screen when the thread next waits, as
// GDI's drawing would, instead of after Qt's next paint: on X11 the changed
// pixels of a surface go straight to the window. Qt's paint still follows
// and shows the same pixels, so the two never disagree for long.
#pragma once

#include "windef.h"

#include <QRect>

class QImage;
class QObject;
class QRegion;

namespace UserPresent {

// Told the units of a window's surface that a drawing call may have changed.
void note(HWND hwnd, const QRect& units);
// While one lives, drawing is not noted: what a window paints in answer to
// WM_PAINT may be all of it, and Qt's paint, already asked for, shows it
// without a second whole-window copy.
struct PaintScope {
    PaintScope();
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
};
// Puts what was noted on the screen where the display allows it; called
// before the thread waits or hands control to Qt.
void flush();

// The X11 side, apart because its headers clash with Qt's: copies the given
// rectangles of `image` (pixels, not overlapping) to native window `window`,
// moved by `offset`. False, having drawn nothing, where the window's pixels
// are not the image's (another depth or visual) or there is no X display.
bool putImage(quintptr window, const QImage& image, const QRegion& pixels, const QPoint& offset);
// Sends what was put.
void flushDisplay();
// Wakes this thread the moment the display sends anything, at the same time
// as Qt's reader thread rather than only after it has read the bytes: the
// second wake-up, on another core, cost about a tenth of a keystroke's way
// to the screen. Once per application; nothing where there is no X display.
void wakeWithDisplay(QObject* owner);

} // namespace UserPresent
