/*
 * Shows changes by asking Qt to repaint the window's widget; a handle without a window or widget
 * is refused.
 */
#include "UserPresentQt.h"

#include "UserKeyTrace.h"
#include "UserWindow.h"

bool UserPresentQt::askPaint(HWND hwnd, const QRect& units)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->widget)
        return false;
    w->widget->update(units);
    UserKeyTrace::stage("drawn into a surface", true);
    return true;
}

void UserPresentQt::changed(HWND hwnd, const QRect& units)
{
    askPaint(hwnd, units);
}
