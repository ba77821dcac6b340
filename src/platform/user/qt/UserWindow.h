// The platform's window object behind an HWND, and the registry of live
// handles. Handles are small serial numbers, never reused, so a stale handle
// can never reach a newer window.
#pragma once

#include "wingdi.h"
#include "winuser.h"

#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct GdiSurface;
class GdiScale;
class UserWidget;
class UserScrollBar;

// One scroll bar of a window created with WS_HSCROLL or WS_VSCROLL.
struct UserScrollState {
    int nMin = 0;
    int nMax = 100;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
    bool shown = false;
    UserScrollBar* bar = nullptr; // owned by the window's widget
};

// The pre-edit and result strings of a window's input context.
struct UserImeState {
    std::u16string composition;
    std::u16string result;
    int cursor = 0;
    bool composing = false;
    RECT candidate{0, 0, 0, 0};
    bool hasCandidate = false;
    LOGFONTW font{};
    bool hasFont = false;
};

struct UserWindow {
    HWND hwnd = nullptr;
    std::u16string className;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // WS_CHILD windows only
    HWND owner = nullptr;  // top-level windows created with a parent
    std::vector<HWND> children; // in creation order
    int id = 0;
    LONG_PTR userData = 0;
    std::u16string text;

    // Surface windows draw into `surface`; widget windows wrap a Qt widget.
    bool widgetWindow = false;
    QPointer<QWidget> widget;
    UserWidget* userWidget = nullptr; // == widget for surface windows
    std::shared_ptr<GdiSurface> surface;
    QSize clientSize;
    QSize surfaceKept{0, 0}; // the part of the surface's pixels every resize since kept
    QRegion coveredPaint;    // painted while all under children, before the pixels were sized

    QRegion invalid;
    bool eraseBackground = false;
    quint64 invalidSerial = 0; // bumped by every invalidation

    UserScrollState hscroll;
    UserScrollState vscroll;
    UserImeState ime;

    bool moving = false; // inside MoveWindow, which sends WM_SIZE itself
    bool destroying = false;
    bool dead = false;

    // The client reported a value (EVENT_OBJECT_VALUECHANGE), so screen
    // readers see it as text; the text they were last told about.
    bool reportsText = false;
    QString reportedText;
};

namespace UserRegistry {

// The window of a live handle, or null. Never dereferences the handle.
UserWindow* find(HWND hwnd);
// Keeps a window's object alive across a call into its procedure.
std::shared_ptr<UserWindow> hold(HWND hwnd);
// Live windows in creation order.
std::vector<HWND> all();
HWND windowOfWidget(const QWidget* widget);

// Creates and registers a new window object with a fresh handle.
std::shared_ptr<UserWindow> add();
void remove(HWND hwnd);
void mapWidget(const QWidget* widget, HWND hwnd);
void unmapWidget(const QWidget* widget);

// Registered window classes.
struct ClassInfo {
    ATOM atom;
    std::u16string name;
    WNDCLASSW wc;
};
const ClassInfo* findClass(LPCWSTR nameOrAtom);

} // namespace UserRegistry

// Window internals shared by the API functions and the widget.
namespace UserWindows {

// Client rectangle size after scroll bars are taken off the widget's size.
QSize clientSizeFor(const UserWindow& w, const QSize& widgetSize);
// Lays the scroll bars out, takes the new client size (new parts
// invalidated) and reports whether the size changed. The surface follows
// later, in ensureSurface.
bool applyClientSize(UserWindow& w);
// Brings the surface to the client size at the pixel ratio of the window's
// screen, old pixels kept and the rest white, before anyone draws into it or
// shows it; null for a window without one. At a new ratio the whole window is
// invalidated.
GdiSurface* ensureSurface(UserWindow& w);
// The pixel scale of the screen the window is on.
GdiScale surfaceScale(const UserWindow& w);
// Whether the surface already has the client size at the screen's ratio.
bool surfaceReady(const UserWindow& w);
// Whether the window's visible child windows hide every pixel of `region`
// (client coordinates), so painting it there shows nothing.
bool coveredByChildren(const UserWindow& w, const QRegion& region);
// Adds a client-coordinate region to the window's invalid region.
void invalidate(UserWindow& w, const QRegion& region, bool erase);
// Destroys a window without sending it anything (its widget died under it).
void forget(HWND hwnd);
// Window text as a QString, and the text pushed to the widget.
void pushText(UserWindow& w);
// The Qt widget that stands for a top-level window (the widget's window()).
QWidget* frameWidget(UserWindow& w);
// Names the program's desktop entry on a top-level window before it first shows.
void tagDesktopEntry(QWidget* topLevel);
// Lets screen readers see windows through the interfaces of UserAccessible.cpp.
void installAccessibility();
// F10: the menu bar of the window's top-level window opens its first menu.
void enterMenuBar(HWND hwnd);

} // namespace UserWindows

inline QString toQString(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}
inline std::u16string toU16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}
inline std::u16string toU16(LPCWSTR s)
{
    return s ? std::u16string(s) : std::u16string();
}
