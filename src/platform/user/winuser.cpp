// Windows: creation and destruction, geometry, text, relations, painting and
// the default window procedure.
#include "winuser.h"

#include "GdiPixels.h"
#include "GdiSurface.h"
#include "UserBridge.h"
#include "UserInputFilter.h"
#include "UserPresent.h"
#include "UserQueue.h"
#include "UserScrollBar.h"
#include "UserWidget.h"
#include "UserX11Targets.h"
#include "UserWindow.h"
#include "imm.h"
#include "winbase.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <climits>
#include <limits>
#include <string>

namespace {

// Puts the platform's window calls on top of Qt widgets. A call looks its handle up in
// UserRegistry, works on the UserWindow record found there and carries the change over to the
// widget. Creation builds the record, the widget, the scroll bars and the geometry in that order,
// and only then sends messages. A sent message can run a procedure that destroys the window, so
// code that goes on afterwards either holds the record or looks the handle up again. Invalid
// regions gather in the record until BeginPaint takes them; drawing lands in the window's surface,
// which reports each change to the present sink.
QRect toQRect(const RECT& r)
{
    // An empty or inverted rectangle becomes the null QRect, which adds nothing to a region and
    // intersects to nothing.
    if (r.right <= r.left || r.bottom <= r.top)
        return QRect();
    // RECT's right and bottom lie just outside, while QRect's corner constructor takes the last
    // pixel inside: {0, 0, 10, 5} becomes the corners (0,0) and (9,4), 10 by 5.
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

RECT toRECT(const QRect& r)
{
    if (r.isEmpty())
        return RECT{0, 0, 0, 0};
    // Adding the width to left gives the exclusive edge again; QRect::right() would be one short.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Widgets need a full QApplication. With a plain QCoreApplication or QGuiApplication the cast
// gives null and no window can be made.
bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void deleteWidgetLater(QWidget* widget)
{
    if (!widget)
        return;
    // The caller may be running inside one of this widget's own events, so the deletion waits for
    // the event loop. Without an application object there is no loop to do it, and the widget is
    // deleted on the spot.
    if (QCoreApplication::instance())
        widget->deleteLater();
    else
        delete widget;
}

// A DC for a window without a surface of its own (a wrapped Qt control, or no
// window at all): drawing goes nowhere, measuring works.
HDC scratchDC(QSize size)
{
    auto surface = std::make_shared<GdiSurface>();
    // At least one pixel each way, since a QImage with an empty size is null and cannot be drawn
    // on.
    surface->image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    surface->image.fill(Qt::white);
    return GdiCreateSurfaceDC(surface);
}

// ensureSurface runs first, so whoever draws finds pixels of the current client size. It gives
// null for a wrapped control, which gets a scratch DC as large as its widget.
HDC windowDC(UserWindow* w)
{
    if (UserWindows::ensureSurface(*w))
        return GdiCreateSurfaceDC(w->surface);
    return scratchDC(w->widget ? w->widget->size() : QSize(1, 1));
}

void linkWidget(UserWindow& w, QWidget* widget)
{
    // The handler below captures the handle and not the record: the widget can outlive the record,
    // and looking up a stale handle gives null.
    const HWND hwnd = w.hwnd;
    w.widget = widget;
    UserRegistry::mapWidget(widget, hwnd);
    // A widget that dies under its window (its Qt parent went) takes the
    // window with it, without calling into procedures mid-destruction.
    QObject::connect(widget, &QObject::destroyed, [hwnd, widget] {
        // The mapping is dropped only while it still names this window.
        if (UserRegistry::windowOfWidget(widget) == hwnd)
            UserRegistry::unmapWidget(widget);
        if (UserWindow* o = UserRegistry::find(hwnd)) {
            // The widget and the scroll bars it owns are going, so the record's pointers are
            // cleared before anything else can follow them.
            o->widget = nullptr;
            o->userWidget = nullptr;
            o->hscroll.bar = nullptr;
            o->vscroll.bar = nullptr;
            // When DestroyWindow is already under way it forgets the window itself, after its last
            // message.
            if (!o->destroying)
                UserWindows::forget(hwnd);
        }
    });
}

// Sends the creation messages; false (and the window gone) when refused.
bool runCreation(HWND hwnd, CREATESTRUCTW& cs)
{
    // The two messages refuse in different ways: WM_NCCREATE by returning 0, WM_CREATE by
    // returning -1. Either way DestroyWindow cleans up, so the procedure also gets its destruction
    // messages.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return false;
    }
    // The procedure may have accepted the message and still destroyed the window while handling
    // it.
    if (!IsWindow(hwnd))
        return false;
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return false;
    }
    return IsWindow(hwnd) != FALSE;
}

// A rectangle's extent without QRect's int arithmetic, which overflows for
// the huge geometry a screen reports at an absurd scale; 0 when there is none.
int rectExtent(int first, int last)
{
    // Edges 0 and 1919 give 1920. The lowest and highest int would give 2 to the power of 32,
    // which does not fit and so counts as no extent.
    const qint64 extent = qint64(last) - qint64(first) + 1;
    return extent > 0 && extent <= std::numeric_limits<int>::max() ? int(extent) : 0;
}

QSize defaultTopLevelSize()
{
    // The default is cut down in each direction separately: an available area of 1024 by 560 gives
    // 800 by 560. With no screen, or one without a usable extent, it stays 800 by 600.
    QSize size(800, 600);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        const int width = rectExtent(area.left(), area.right());
        const int height = rectExtent(area.top(), area.bottom());
        if (width > 0 && height > 0)
            size = size.boundedTo(QSize(width, height));
    }
    return size;
}

// A wrapped control with a "text" property is asked directly, because what the user types there
// changes the widget and not the record's copy.
std::u16string currentText(UserWindow& w)
{
    if (w.widgetWindow && w.widget && w.widget->metaObject()->indexOfProperty("text") >= 0)
        return toU16(w.widget->property("text").toString());
    return w.text;
}

void sendSize(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return;
    // Width goes in the low word and height in the high word, 16 bits each: 800 by 600 is sent as
    // 0x02580320.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(w->clientSize.width()), WORD(w->clientSize.height())));
}

// The windows on the same level, the window itself included: the parent's children, or all windows
// without a parent. The list is a copy, so later changes to the registry do not disturb the
// caller.
std::vector<HWND> siblingsOf(UserWindow& w)
{
    if (UserWindow* p = UserRegistry::find(w.parent))
        return p->children;
    std::vector<HWND> tops;
    for (HWND h : UserRegistry::all()) {
        UserWindow* o = UserRegistry::find(h);
        if (o && !o->parent)
            tops.push_back(h);
    }
    return tops;
}

// Looks through all direct children before going deeper, so a direct child wins over a nested one
// with the same id. With `deep` set, the search then goes down the children one branch at a time.
HWND findItem(HWND dialog, int id, bool deep)
{
    UserWindow* d = UserRegistry::find(dialog);
    if (!d)
        return nullptr;
    for (HWND c : d->children) {
        UserWindow* cw = UserRegistry::find(c);
        if (cw && cw->id == id)
            return c;
    }
    if (deep) {
        for (HWND c : d->children) {
            if (HWND found = findItem(c, id, true))
                return found;
        }
    }
    return nullptr;
}

// The window's record, registered and linked to its parent or owner.
std::shared_ptr<UserWindow> makeRecord(const UserRegistry::ClassInfo& cls, DWORD exStyle, LPCWSTR windowName,
                                       DWORD style, HWND parent, HMENU menuOrId)
{
    std::shared_ptr<UserWindow> w = UserRegistry::add();
    w->className = cls.name;
    w->proc = cls.wc.lpfnWndProc;
    w->classStyle = cls.wc.style;
    w->style = style;
    w->exStyle = exStyle;
    w->text = toU16(windowName);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child window the menu argument carries the control id instead of a menu.
        w->id = int(reinterpret_cast<intptr_t>(menuOrId));
        // The lookup is used unchecked because CreateWindowExW has already refused a WS_CHILD
        // window without a live parent.
        UserRegistry::find(parent)->children.push_back(w->hwnd);
    } else {
        w->owner = parent;
    }
    return w;
}

// The widget that shows the window, inside its parent's or over its owner's,
// and the surface its DCs draw into.
void makeWidget(UserWindow& w, UserWindow* parentWin)
{
    const bool child = (w.style & WS_CHILD) != 0;
    QWidget* qparent = nullptr;
    // A child's widget sits in its parent's widget. A top-level one hangs on the owner's whole Qt
    // window, since the owner may itself lie nested in a frame.
    if (child)
        qparent = parentWin->widget;
    else if (parentWin && parentWin->widget)
        qparent = parentWin->widget->window();
    auto* widget = new UserWidget(w.hwnd, qparent, child ? Qt::Widget : Qt::Window);
    if (child && UserX11Targets::available())
        widget->paintOnScreen();
    w.userWidget = widget;
    linkWidget(w, widget);
    w.surface = std::make_shared<GdiSurface>();
    // The surface is shared with the DCs drawn on it and may outlive the window, so its callback
    // keeps the handle only. Holding the record here would make the record own itself through its
    // surface.
    w.surface->changed = [hwnd = w.hwnd](const QRect& r) { UserPresent::sink().changed(hwnd, r); };
}

// Runs before placeWidget, which lays out the bars and takes their room off the client area.
void makeScrollBars(const UserWindow& w)
{
    if (w.style & WS_HSCROLL)
        ShowScrollBar(w.hwnd, SB_HORZ, TRUE);
    if (w.style & WS_VSCROLL)
        ShowScrollBar(w.hwnd, SB_VERT, TRUE);
}

void placeWidget(UserWindow& w, int x, int y, int width, int height)
{
    UserWidget* widget = w.userWidget;
    if (w.style & WS_CHILD) {
        // A child has no default placement: each value left at CW_USEDEFAULT becomes 0, and
        // negative sizes become 0 as well.
        widget->setGeometry(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                            width == CW_USEDEFAULT ? 0 : std::max(0, width),
                            height == CW_USEDEFAULT ? 0 : std::max(0, height));
    } else {
        QSize size = defaultTopLevelSize();
        // The width alone decides between the default size and the given one, as x alone decides
        // whether the window is moved or its position left to the system.
        if (width != CW_USEDEFAULT)
            size = QSize(std::max(0, width), std::max(0, height));
        widget->resize(size);
        if (x != CW_USEDEFAULT)
            widget->move(x, y);
        // Its first paint needs pixels for the bitmap a view draws into
        // off-screen, which then become the surface's: they are made ready
        // while the window is being built.
        const QSize pixels = UserWindows::surfaceScale(w).pixelSize(size.width(), size.height());
        GdiPrepareImages(pixels.width(), pixels.height(), 1);
    }
    // The bars must be in place before the client size is taken, as that size is what they leave
    // over. Taking it also invalidates the new area, which brings about the first paint.
    widget->layoutScrollBars();
    UserWindows::applyClientSize(w);
}

// The window's text and state as its style asks, before it hears of itself.
void settleWidget(UserWindow& w)
{
    if (!w.text.empty())
        UserWindows::pushText(w);
    if (w.style & WS_DISABLED)
        w.userWidget->setEnabled(false);
    // Qt shows a child along with its parent unless it was hidden explicitly, so a child created
    // without WS_VISIBLE has to be hidden here to stay out of sight.
    if ((w.style & WS_CHILD) && !(w.style & WS_VISIBLE))
        w.userWidget->hide();
    UserInputFilter::ensureInstalled();
}

// The creation messages, the first size and the first show; the handle, or
// null once the window is gone.
HWND create(HWND hwnd, CREATESTRUCTW& cs)
{
    if (!runCreation(hwnd, cs))
        return nullptr;
    sendSize(hwnd);
    // The WM_SIZE handler may have destroyed the window; the last line checks again because
    // showing it can run handlers too.
    if (!IsWindow(hwnd))
        return nullptr;
    if (cs.style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

} // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                     int x, int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param)
{
    const UserRegistry::ClassInfo* cls = UserRegistry::findClass(className);
    // Every refusal comes before the record is registered, so a failed call leaves nothing to
    // undo. An owner or parent that is given must be alive, and WS_CHILD cannot do without one.
    if (!cls || !haveWidgets())
        return nullptr;
    UserWindow* parentWin = UserRegistry::find(parent);
    if (parent && !parentWin)
        return nullptr;
    if ((style & WS_CHILD) && !parentWin)
        return nullptr;

    // This reference keeps the record alive until the function returns, even when the procedure
    // destroys the window during its creation messages.
    std::shared_ptr<UserWindow> w = makeRecord(*cls, exStyle, windowName, style, parent, menuOrId);
    makeWidget(*w, parentWin);
    makeScrollBars(*w);
    placeWidget(*w, x, y, width, height);
    settleWidget(*w);

    // The initialiser goes by position, with height before width and y before x. The procedure
    // sees the caller's own values, so CW_USEDEFAULT is passed on as it came.
    CREATESTRUCTW cs{param, instance, menuOrId, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    return create(w->hwnd, cs);
}

// Gives an existing Qt widget a handle, so that window calls and messages reach it. A widget can
// have one window only; a second call for it returns null. No surface is made, and no WM_SIZE or
// show follows the creation messages, as the widget keeps its own geometry and visibility.
HWND UserCreateWidgetWindow(QWidget* widget, LPCWSTR className, HWND parent, int id, DWORD style)
{
    if (!widget || UserRegistry::windowOfWidget(widget))
        return nullptr;
    UserWindow* parentWin = UserRegistry::find(parent);
    if (parent && !parentWin)
        return nullptr;
    const UserRegistry::ClassInfo* cls = UserRegistry::findClass(className);
    std::shared_ptr<UserWindow> w = UserRegistry::add();
    const HWND hwnd = w->hwnd;
    w->widgetWindow = true;
    w->className = cls ? cls->name : toU16(className);
    // A class name that was never registered is accepted here, unlike in CreateWindowExW; its
    // window gets the default procedure.
    w->proc = cls ? cls->wc.lpfnWndProc : DefWindowProcW;
    w->classStyle = cls ? cls->wc.style : 0;
    w->style = style | (widget->isVisible() ? WS_VISIBLE : 0);
    // Whether it is a child depends on the widget and not on the style passed in: a widget that is
    // a Qt window of its own takes `parent` as its owner.
    const bool child = parentWin && !widget->isWindow();
    if (child) {
        w->style |= WS_CHILD;
        w->parent = parent;
        w->id = id;
        parentWin->children.push_back(hwnd);
    } else {
        w->owner = parent;
        w->id = id;
    }
    // The record starts with the text the widget already shows: its "text" property where it has
    // one, else the title of a Qt window.
    if (widget->metaObject()->indexOfProperty("text") >= 0)
        w->text = toU16(widget->property("text").toString());
    else if (widget->isWindow())
        w->text = toU16(widget->windowTitle());
    linkWidget(*w, widget);
    UserWindows::applyClientSize(*w);
    UserInputFilter::ensureInstalled();

    const QRect g = widget->geometry();
    CREATESTRUCTW cs{nullptr, nullptr, reinterpret_cast<HMENU>(intptr_t(id)), parent, g.height(), g.width(),
                     g.y(), g.x(), LONG(w->style), w->text.c_str(), className, 0};
    return runCreation(hwnd, cs) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    // Held to the end, because the messages below can drop the registry's own reference.
    std::shared_ptr<UserWindow> w = UserRegistry::hold(hwnd);
    // A procedure that calls DestroyWindow again from WM_DESTROY gets FALSE here instead of
    // starting the sequence a second time.
    if (!w || w->destroying)
        return FALSE;
    w->destroying = true;
    if (QWidget* widget = w->widget) {
        // A surface window placed inside a frame takes the frame off the screen with it.
        if (!w->parent && !w->widgetWindow && widget->window() != widget)
            widget->window()->hide();
        widget->hide();
    }
    // Capture is given up before WM_DESTROY, so no mouse input goes on being routed to a dying
    // window.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    // WM_DESTROY reaches the parent before its children go; WM_NCDESTROY comes once the children
    // and owned windows have gone.
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // Goes over a copy, since the list of children can change while they are destroyed.
    for (HWND child : std::vector<HWND>(w->children))
        DestroyWindow(child);
    // Owned windows are not in `children` and have to be searched for. Each handle is looked up
    // anew, because destroying one window can take others in this list with it.
    for (HWND h : UserRegistry::all()) {
        UserWindow* o = UserRegistry::find(h);
        if (o && o->owner == hwnd)
            DestroyWindow(h);
    }
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    // A QPointer turns null if the widget died during the messages, and deleteWidgetLater then
    // does nothing.
    QPointer<QWidget> widget = w->widget;
    const bool ownWidget = !w->widgetWindow;
    UserWindows::forget(hwnd);
    // A wrapped Qt widget stays with its owner; the platform's own widget goes.
    if (ownWidget)
        deleteWidgetLater(widget);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return UserRegistry::find(hwnd) ? TRUE : FALSE;
}

// Climbs the parent links, so a descendant at any depth counts. Owners are not followed, and a
// window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!UserRegistry::find(parent))
        return FALSE;
    for (UserWindow* w = UserRegistry::find(hwnd); w && w->parent; w = UserRegistry::find(w->parent)) {
        if (w->parent == parent)
            return TRUE;
    }
    return FALSE;
}

HWND GetParent(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return nullptr;
    if (w->parent)
        return w->parent;
    // Only a WS_POPUP window reports its owner as its parent, and only while that owner lives.
    return (w->style & WS_POPUP) && UserRegistry::find(w->owner) ? w->owner : nullptr;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return nullptr;
    // These two relations need no list of siblings; the others fall through to the second switch.
    switch (relation) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return UserRegistry::find(w->owner) ? w->owner : nullptr;
    default:
        break;
    }
    const std::vector<HWND> sibs = siblingsOf(*w);
    // The order is that of creation, so "first" is the oldest window and "next" the one made after
    // this. A window missing from the list, or at its end, has no neighbour there and gives null.
    auto it = std::find(sibs.begin(), sibs.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return sibs.empty() ? nullptr : sibs.front();
    case GW_HWNDLAST:
        return sibs.empty() ? nullptr : sibs.back();
    case GW_HWNDNEXT:
        return (it == sibs.end() || it + 1 == sibs.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return (it == sibs.end() || it == sibs.begin()) ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    // Without a window, the oldest live one that has no parent is returned.
    if (!hwnd) {
        for (HWND h : UserRegistry::all()) {
            UserWindow* o = UserRegistry::find(h);
            if (o && !o->parent)
                return h;
        }
        return nullptr;
    }
    return GetWindow(hwnd, GW_CHILD);
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: return 0;
    }
}

// Returns the value before the change. A result of 0 can also mean an unknown window or index, or
// simply that the old value was 0.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is ignored, which leaves the window one that can be called; the present
        // one is still returned.
        if (value)
            w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID: w->id = int(value); break;
    // Changes the record only: setting WS_VISIBLE here does not show the widget, and WS_DISABLED
    // does not disable it in Qt. ShowWindow and EnableWindow do both.
    case GWL_STYLE: w->style = DWORD(value); break;
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default: return 0;
    }
    return old;
}

int GetDlgCtrlID(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    return w ? w->id : 0;
}

HWND GetDlgItem(HWND dialog, int id)
{
    // Direct children first, as dialogs have them; then controls nested in
    // Qt containers that were given windows of their own.
    if (HWND h = findItem(dialog, id, false))
        return h;
    return findItem(dialog, id, true);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    // The same 32 bits read in two ways: 0xFFFFFFFF is written as "-1" when signed and as
    // "4294967295" when not.
    const std::string digits = isSigned ? std::to_string(int(value)) : std::to_string(value);
    std::u16string text(digits.begin(), digits.end());
    return SetWindowTextW(item, text.c_str());
}

// Reads the item's text as a decimal number: leading blanks are skipped, one
// minus sign is accepted when signed, then digits are read. Text after the
// digits ends the number ("12abc" gives 12). No digit at all, or a value
// beyond the 32-bit range, gives 0 and *translated = FALSE.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first, so that each early return below already reports failure.
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    UserWindow* w = UserRegistry::find(item);
    const std::u16string text = currentText(*w);
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == u'-') {
        negative = true;
        ++i;
    }
    const size_t first = i;
    int64_t value = 0;
    // A negative number may go one further than a positive one: "-2147483648" is accepted,
    // "2147483648" is not when signed.
    const int64_t limit = isSigned ? (negative ? int64_t(INT_MAX) + 1 : INT_MAX) : int64_t(UINT_MAX);
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i] - u'0');
        // Checked after each digit, so the 64-bit value stays far from overflowing however long
        // the text is.
        if (value > limit)
            return 0;
        ++i;
    }
    if (i == first)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative result comes back as its 32-bit pattern: "-5" gives 0xFFFFFFFB, which the caller
    // casts to int.
    return negative ? UINT(-value) : UINT(value);
}

BOOL GetClientRect(HWND hwnd, LPRECT out)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !out)
        return FALSE;
    // Qt may have resized a wrapped widget without this record hearing of it, so its size is read
    // afresh and stored.
    if (w->widgetWindow && w->widget)
        w->clientSize = w->widget->size();
    *out = RECT{0, 0, w->clientSize.width(), w->clientSize.height()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT out)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !out || !w->widget)
        return FALSE;
    QRect r;
    // A top-level window is measured with the frame the window system puts around it; a child is
    // its widget's own rectangle, moved to screen coordinates.
    if (!w->parent)
        r = UserWindows::frameWidget(*w)->frameGeometry();
    else
        r = QRect(w->widget->mapToGlobal(QPoint(0, 0)), w->widget->size());
    *out = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !point || !w->widget)
        return FALSE;
    // The client area begins at the widget's corner, so client coordinates are the widget's own
    // and Qt can map them directly.
    const QPoint g = w->widget->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !point || !w->widget)
        return FALSE;
    const QPoint c = w->widget->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{c.x(), c.y()};
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    std::shared_ptr<UserWindow> w = UserRegistry::hold(hwnd);
    if (!w || !w->widget)
        return FALSE;
    // Set only around Qt's geometry calls. It is cleared before WM_SIZE goes out, so a handler
    // that resizes the window from there is not taken for part of this call.
    w->moving = true;
    if (!w->parent) {
        QWidget* frame = UserWindows::frameWidget(*w);
        frame->move(x, y);
        frame->resize(std::max(0, width), std::max(0, height));
    } else {
        w->widget->setGeometry(x, y, std::max(0, width), std::max(0, height));
    }
    w->moving = false;
    if (w->userWidget)
        w->userWidget->layoutScrollBars();
    const bool changed = UserWindows::applyClientSize(*w);
    // The whole client area is repainted, background included, even when the window only moved.
    if (repaint && w->surface)
        UserWindows::invalidate(*w, QRegion(QRect(QPoint(0, 0), w->clientSize)), true);
    // Sent last, when bars, client size and invalid region are all settled. A move without a
    // change of size sends nothing.
    if (changed)
        sendSize(hwnd);
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->widget)
        return FALSE;
    // The answer is the state before this call, read from the style bit and not from the widget,
    // which may be hidden along with its parent.
    const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    QWidget* target = w->parent ? w->widget.data() : UserWindows::frameWidget(*w);
    if (cmd == SW_HIDE) {
        w->style &= ~WS_VISIBLE;
        target->hide();
        if (target != w->widget)
            w->widget->hide();
        return wasVisible;
    }
    w->style |= WS_VISIBLE;
    // Until the attribute is set Qt has made no native window, which is the time to name the
    // desktop entry.
    if (!w->parent && !target->testAttribute(Qt::WA_WState_Created))
        UserWindows::tagDesktopEntry(target);
    // The inner widget is shown before its frame, so the frame comes up with its content.
    if (target != w->widget)
        w->widget->show();
    switch (cmd) {
    case SW_SHOWMAXIMIZED:
        target->showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        target->showMinimized();
        break;
    case SW_RESTORE:
        target->showNormal();
        break;
    default:
        target->show();
        break;
    }
    return wasVisible;
}

uint64_t GetWindowInvalidationSerial(HWND hwnd)
{
    const UserWindow* w = UserRegistry::find(hwnd);
    return w ? w->invalidSerial : 0;
}

BOOL IsWindowVisible(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    // Qt's answer takes in the ancestors: a window whose own style has WS_VISIBLE is still not
    // visible inside a hidden parent.
    return w && w->widget && w->widget->isVisible() ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return FALSE;
    // Returns whether the window was disabled before. The style bit and the widget are changed
    // together, because IsWindowEnabled reads only the bit while Qt goes by the widget.
    const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (w->widget)
        w->widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return FALSE;
    // A null text is stored as an empty one. WM_SETTEXT is not sent from here: DefWindowProcW
    // answers that message by calling this function, and the two would call each other without
    // end.
    w->text = toU16(text);
    UserWindows::pushText(*w);
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    const std::u16string text = currentText(*w);
    // `size` counts the closing zero as well: a buffer of 5 receives "Wind" of "Window", and the
    // result is 4.
    const int n = int(std::min<size_t>(text.size(), size_t(size - 1)));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

int GetWindowTextLengthW(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    return w ? int(currentText(*w).size()) : 0;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // Without a window, every live one is invalidated in full.
    if (!hwnd) {
        for (HWND h : UserRegistry::all())
            InvalidateRect(h, nullptr, erase);
        return TRUE;
    }
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return FALSE;
    // A wrapped Qt control paints itself and keeps no invalid region here; the call still
    // succeeds.
    if (!w->surface)
        return TRUE;
    const QRect r = rect ? toQRect(*rect) : QRect(QPoint(0, 0), w->clientSize);
    UserWindows::invalidate(*w, QRegion(r), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return FALSE;
    if (rect)
        w->invalid -= QRegion(toQRect(*rect));
    else
        w->invalid = QRegion();
    // The erase flag stands for the window's whole invalid region, so it falls only when nothing
    // of that region is left.
    if (w->invalid.isEmpty())
        w->eraseBackground = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT out, BOOL erase)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return FALSE;
    // The box around all invalid parts, which may take in valid pixels between them. Asking leaves
    // the region as it is.
    const QRect box = w->invalid.boundingRect();
    if (out)
        *out = toRECT(box);
    return box.isEmpty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !ps)
        return nullptr;
    // Region and flag are taken before any drawing or message, so whatever becomes invalid during
    // this paint is kept for the next one instead of being wiped at its end.
    const QRegion region = w->invalid;
    const bool erase = w->eraseBackground;
    w->invalid = QRegion();
    w->eraseBackground = false;
    // Under its children nothing a window paints is ever seen: a frame all
    // covered by its view need not bring its pixels to size for that.
    HDC dc = nullptr;
    if (w->surface && !UserWindows::surfaceReady(*w) && UserWindows::coveredByChildren(*w, region)) {
        // The DC then draws into the surface at its old size, and the region is noted in
        // coveredPaint because these pixels may not have received what was painted.
        w->coveredPaint += region & QRect(QPoint(0, 0), w->clientSize);
        dc = GdiCreateSurfaceDC(w->surface);
    } else {
        dc = windowDC(w);
    }
    // With nothing invalid no clip is set, and the caller can draw over the whole window.
    if (!region.isEmpty())
        GdiSetDeviceClip(dc, region);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = toRECT(region.boundingRect());
    // The DC is already clipped, so erasing touches the invalid part only. A return of 0 means the
    // background was not erased, and fErase then leaves that to the caller.
    if (erase)
        ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc)
        return FALSE;
    // Nothing is validated here, as BeginPaint has already emptied the region; ending a paint only
    // gives the DC back.
    DeleteDC(ps->hdc);
    return TRUE;
}

// Every call makes a new DC, so a pen or font selected into one does not carry over to the next. A
// null window gives a scratch DC of one pixel, fit for measuring.
HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return scratchDC(QSize(1, 1));
    UserWindow* w = UserRegistry::find(hwnd);
    return w ? windowDC(w) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    if (!hdc)
        return 0;
    return DeleteDC(hdc) ? 1 : 0;
}

namespace {

// The window, then its visible children, each painted now if it is invalid.
void updateNow(HWND hwnd)
{
    // Elsewhere a window hears of its new size while it is resized; here the
    // size waits in the queue, and a paint must not come before it.
    MSG m;
    while (UserQueue::takePosted(hwnd, WM_SIZE, &m))
        DispatchMessageW(&m);
    // The size handlers may have destroyed the window, as may the paint below, hence a fresh
    // lookup after each.
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w)
        return;
    if (!w->invalid.isEmpty()) {
        // Dispatched straight to the procedure, so the paint is done before the caller goes on and
        // does not wait behind queued messages.
        MSG paint{hwnd, WM_PAINT, 0, 0, GetTickCount(), POINT{0, 0}};
        DispatchMessageW(&paint);
    }
    w = UserRegistry::find(hwnd);
    if (!w)
        return;
    // A copy, because painting can add or destroy children; a handle that has died meanwhile is
    // not visible and is skipped.
    const std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (IsWindowVisible(child))
            updateNow(child);
    }
}

} // namespace

BOOL UpdateWindow(HWND hwnd)
{
    if (!UserRegistry::find(hwnd))
        return FALSE;
    // Children included: a frame updated before it first shows then shows
    // its views already painted.
    updateNow(hwnd);
    return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !UserWindows::ensureSurface(*w))
        return FALSE;
    const QRect client(QPoint(0, 0), w->clientSize);
    const QRect area = scrollRect ? toQRect(*scrollRect) & client : client;
    const QRect clip = clipRect ? toQRect(*clipRect) & client : client;
    const QRect visible = area & clip;
    // `dst` is where moved pixels end up inside the clip. In a client area of 100 by 100 scrolled
    // by dy = -10 it is the top 90 rows, and the 10 rows at the bottom are left uncovered.
    const QRect dst = area.translated(dx, dy) & visible;
    w->surface->whiten();
    QImage& image = w->surface->image;
    const GdiScale scale = w->surface->scale;
    // Pixels move only by whole pixels; a shift that is not one at this
    // ratio has the whole area painted again instead.
    const bool whole = scale.wholeShift(dx) && scale.wholeShift(dy);
    if (!dst.isEmpty() && whole) {
        // Row by row in place, each pixel copied once: rows go in the order
        // that reads every source row before it is overwritten.
        const QPoint shift(scale.shift(dx), scale.shift(dy));
        // Cut to the image and to the image shifted, so that both the target and the source it is
        // read from lie inside the pixels.
        const QRect to = scale.pixels(dst) & image.rect() & image.rect().translated(shift);
        const QPoint from = to.topLeft() - shift;
        // The copy counts four bytes to a pixel, so it is made only on a 32-bit image.
        if (!to.isEmpty() && image.depth() == 32) {
            uchar* bits = image.bits();
            const qsizetype stride = image.bytesPerLine();
            const size_t bytes = size_t(to.width()) * 4;
            const bool down = dy > 0;
            for (int i = 0; i < to.height(); ++i) {
                // Moving down starts at the bottom row and moving up at the top, so no row is
                // overwritten before it is read. For a purely sideways shift source and target
                // share a row, which memmove allows for.
                const int row = down ? to.height() - 1 - i : i;
                std::memmove(bits + qsizetype(to.top() + row) * stride + qsizetype(to.left()) * 4,
                             bits + qsizetype(from.y() + row) * stride + qsizetype(from.x()) * 4, bytes);
            }
        }
    }
    // What was waiting to be painted moves with the pixels.
    const QRegion waiting = w->invalid & area;
    if (!waiting.isEmpty()) {
        // Without this the old place would be painted again, while the stale pixels would stay at
        // their new one. Parts pushed out of the area are dropped.
        w->invalid -= waiting;
        w->invalid += waiting.translated(dx, dy) & area;
    }
    // After a whole-pixel move only the strip left behind needs painting; otherwise nothing was
    // moved and all of the visible part does.
    const QRegion uncovered = whole ? QRegion(visible) - QRegion(dst) : QRegion(visible);
    if (!uncovered.isEmpty())
        UserWindows::invalidate(*w, uncovered, true);
    // Children move along only when the whole client area scrolls; with a rectangle given they
    // stay where they are.
    if (!scrollRect) {
        for (HWND c : w->children) {
            UserWindow* cw = UserRegistry::find(c);
            if (cw && cw->widget)
                cw->widget->move(cw->widget->pos() + QPoint(dx, dy));
        }
    }
    // A window that paints on screen has no paint of Qt's to show the moved
    // pixels: they go at the next flush.
    if (w->userWidget && w->userWidget->paintsOnScreen()) {
        // Moved on the server as well where it can.
        if (!whole || dst.isEmpty() || !UserPresent::sink().scrolled(hwnd, dst, QPoint(dx, dy)))
            UserPresent::sink().changed(hwnd, visible);
    } else if (w->widget)
        w->widget->update(visible);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                                   : nullptr;
        // Without a GUI application or a screen, or with an extent that does not fit an int, a
        // size of 1024 by 768 is reported, so callers need not handle 0.
        if (!s)
            return index == SM_CXSCREEN ? 1024 : 768;
        const QRect area = s->geometry();
        const int extent = index == SM_CXSCREEN ? rectExtent(area.left(), area.right())
                                                : rectExtent(area.top(), area.bottom());
        return extent > 0 ? extent : (index == SM_CXSCREEN ? 1024 : 768);
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        // The style can be asked only where there is a QApplication; otherwise a width of 16
        // stands in.
        if (haveWidgets())
            return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return 16;
    default:
        return 0;
    }
}

BOOL GetCursorPos(LPPOINT out)
{
    if (!out)
        return FALSE;
    QPoint p;
    // Qt can tell the pointer's position only with a GUI application; without one the call
    // succeeds with (0, 0).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        p = QCursor::pos();
    *out = POINT{p.x(), p.y()};
    return TRUE;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        // Anything but 0 lets runCreation go on; the default result of 0 would refuse every window
        // that leaves this message to us.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        // An empty paint still has to be made: BeginPaint is what clears the invalid region, which
        // would otherwise keep asking for WM_PAINT.
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT box;
        if (!dc || GetClipBox(dc, &box) == 0)
            return 0;
        // Fills the clip box only, which during BeginPaint is the invalid part. The 1 returned
        // tells BeginPaint that the background is done.
        PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, WHITENESS);
        return 1;
    }
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR) {
            // The result comes again as characters, one per UTF-16 unit.
            if (UserWindow* w = UserRegistry::find(hwnd)) {
                for (char16_t c : std::u16string(w->ime.result))
                    PostMessageW(hwnd, WM_CHAR, WPARAM(c), 1);
            }
        }
        return 0;
    case WM_SYSKEYDOWN:
        // F10 alone is the menu key.
        if (wParam == VK_F10 && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000))
            UserWindows::enterMenuBar(hwnd);
        return 0;
    case WM_SETTEXT:
        return SetWindowTextW(hwnd, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
        // wParam is the buffer's size with room for the closing zero, just as GetWindowTextW
        // expects it.
        return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthW(hwnd);
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Unhandled wheel turns go up to the parent.
        if (UserWindow* w = UserRegistry::find(hwnd); w && w->parent)
            return SendMessageW(w->parent, message, wParam, lParam);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // activate
    default:
        return 0;
    }
}

QWidget* UserWindowWidget(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    return w ? w->widget.data() : nullptr;
}

HWND UserWidgetWindow(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // The widget's own window comes first; only a Qt window without one is looked up as a frame.
    // Any other widget gives null, even if it lies inside a window.
    if (HWND h = UserRegistry::windowOfWidget(widget))
        return h;
    // A Qt window that hosts a top-level window (a frame around it).
    return widget->isWindow() ? UserInputFilter::windowForFrame(widget) : nullptr;
}
