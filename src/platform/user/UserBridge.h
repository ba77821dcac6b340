// Qt side of the window layer, for the class library only: the widgets that
// show windows, the main loop, and embedding windows in Qt containers.
#pragma once

#include "winuser.h"

#include <functional>

class QWidget;

// The widget that shows a window (null for a dead handle), and back.
QWidget* UserWindowWidget(HWND hwnd);
HWND UserWidgetWindow(const QWidget* widget);

// Makes a window for an existing Qt widget (a dialog control, a bar): it has
// a handle, a parent, an identifier, a window procedure and text (the widget's
// "text" property when it has one), but no surface of its own. The window
// procedure is that of `className`.
HWND UserCreateWidgetWindow(QWidget* widget, LPCWSTR className, HWND parent, int id, DWORD style);

// The main loop: runs Qt's event loop until PostQuitMessage, draining the
// queue whenever it holds messages. preTranslate is offered every message
// taken by the outermost drain only (never inside a nested modal loop) and
// returns true when it consumed the message; idle runs once after each drain
// that emptied the queue, with an increasing count, and returns true while it
// wants to be called again. Returns the exit code of WM_QUIT.
int UserRunMessageLoop(std::function<bool(MSG*)> preTranslate, std::function<bool(long)> idle);
