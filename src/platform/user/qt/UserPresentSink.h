// Where a window's drawing goes on its way to the screen. The thread has one
// (UserPresent::sink()); every window's surface tells it what changed.
#pragma once

#include "windef.h"

#include <QRect>

class QRegion;
class QWidget;

class UserPresentSink {
public:
    virtual ~UserPresentSink() = default;

    // The units of a window's surface that a drawing call may have changed.
    virtual void changed(HWND hwnd, const QRect& units) = 0;
    // Puts what changed on the screen where the display allows it; called
    // before the thread waits or hands control to Qt.
    virtual void flush() = 0;
    // Between the two, a window paints in answer to WM_PAINT: that may be all
    // of it, and Qt's paint, already asked for, shows it without a second
    // whole-window copy. They nest.
    virtual void beginPaint() = 0;
    virtual void endPaint() = 0;
    // Puts `units` of a window that paints on screen there at once; false
    // where nothing could go there.
    virtual bool showNow(HWND hwnd, const QRegion& units) = 0;
    // The window's surface moved the pixels of `to` (units) by `delta`, as
    // ScrollWindow does: a window that paints on screen has them moved on
    // the server too. False where they are to be put as changed instead.
    virtual bool scrolled(HWND hwnd, const QRect& to, const QPoint& delta) = 0;
    // Paints a Qt widget that paints on screen into an image and puts that
    // into its own native window, unless it has not changed (`changed`
    // false) since what the server holds of it; false where nothing could go
    // there.
    virtual bool showRendered(QWidget* widget, bool changed) = 0;
    // A window (a platform window, or a widget of its own) no longer paints
    // on screen: Qt's paint shows it again, and the server is to report its
    // exposes as before.
    virtual void leftScreen(const void* key) = 0;
    // The platform window is gone: whatever was kept for it goes too.
    virtual void windowGone(HWND hwnd) = 0;
};
