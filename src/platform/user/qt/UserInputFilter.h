// The application-wide side of input: mouse capture, cursor confinement,
// focus and activation, and the filter that keeps Qt's shortcuts and menu
// mnemonics away from keys while a window holds the capture. While it holds
// it, the mouse over any Qt window of the program goes to the holder before
// Qt looks for a widget, and no widget highlights, shows a tip or opens a
// context menu. A close request from the window system ends the loops that
// run inside the main loop (editing, menus, dialogs) and leaves WM_CLOSE to
// the main loop.
#pragma once

#include "winuser.h"

#include <QObject>

class QKeyEvent;
class QWidget;

class UserInputFilter : public QObject {
public:
    // Installs the filter once, when a QApplication exists.
    static void ensureInstalled();

    // Posts the message of a Qt key event to a window.
    static void postKey(HWND target, const QKeyEvent* e);

    // Focus as Qt reports it: the window that now has it (may be null).
    static void noteFocus(HWND now);
    // The window losing Qt focus to `now` (null when focus left the program).
    static void noteFocusLost(HWND losing, HWND now);

    // The capture is taken away from its holder (the program was deactivated).
    static void cancelCapture();
    // A dying window loses the capture, the focus and the active state.
    static void windowDying(HWND hwnd);

    // Top-level window standing for a Qt window, if any.
    static HWND windowForFrame(const QWidget* frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UserInputFilter() = default;
};
