// The plain sink: what a surface draws is shown by the widget's next paint,
// and nothing more is kept. Used wherever there is no X11 display.
#pragma once

#include "UserPresentSink.h"

class UserPresentQt : public UserPresentSink {
public:
    void changed(HWND hwnd, const QRect& units) override;
    void flush() override {}
    void beginPaint() override {}
    void endPaint() override {}
    void windowGone(HWND) override {}
    bool showNow(HWND, const QRegion&) override { return false; }
    bool showRendered(QWidget*, bool) override { return false; }
    bool scrolled(HWND, const QRect&, const QPoint&) override { return false; }
    void leftScreen(const void*) override {}

protected:
    // Asks the window's widget to paint `units`; false when it has none.
    static bool askPaint(HWND hwnd, const QRect& units);
};
