// The thread's way to the screen: the one present sink, and what the queue
// asks of it.
#pragma once

#include "UserPresentSink.h"

class QObject;

namespace UserPresent {

// The sink installed for the application: the direct one on X11, the plain
// one elsewhere, made the first time it is asked for and gone with the
// application.
UserPresentSink& sink();
// Puts what was drawn on the screen where the display allows it; called
// before the thread waits or hands control to Qt.
void flush();
// While one lives, the sink is told a window is answering WM_PAINT.
struct PaintScope {
    PaintScope();
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    UserPresentSink& m_sink;
};

// Wakes this thread the moment the display sends anything, at the same time
// as Qt's reader thread rather than only after it has read the bytes: the
// second wake-up, on another core, cost about a tenth of a keystroke's way
// to the screen. Once per application; nothing where there is no X display.
void wakeWithDisplay(QObject* owner);

} // namespace UserPresent
