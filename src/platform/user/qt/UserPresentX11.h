// The direct sink on X11: what a window DC draws reaches the screen when the
// thread next waits, as GDI's drawing would, instead of after Qt's next
// paint. The changed pixels of a surface go straight to the X window. For a
// frame Qt's paint still follows and shows the same pixels, so the two never
// disagree for long; a child window paints on screen, into its own X window
// and the server-side mirror behind it, and Qt never paints it.
#pragma once

#include "UserPresentQt.h"
#include "UserX11Targets.h"

#include <QRegion>

#include <utility>
#include <vector>

class UserPresentX11 final : public UserPresentQt {
public:
    void changed(HWND hwnd, const QRect& units) override;
    void flush() override;
    void beginPaint() override;
    void endPaint() override;
    void windowGone(HWND hwnd) override;
    bool showNow(HWND hwnd, const QRegion& units) override;
    bool showRendered(QWidget* widget, bool changed) override;
    bool scrolled(HWND hwnd, const QRect& to, const QPoint& delta) override;
    void leftScreen(const void* key) override { m_targets.unmirror(key); }

    const UserX11Targets& targets() const { return m_targets; }

private:
    // Puts `units` of the window's surface into its X window, or of them
    // only what its mirror lacks; false where nothing could go straight there.
    bool present(HWND hwnd, const QRegion& units, bool lackingOnly);

    std::vector<std::pair<HWND, QRegion>> m_pending;
    int m_painting = 0;
    UserX11Targets m_targets;
};
