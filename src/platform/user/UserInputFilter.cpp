#include "UserInputFilter.h"

#include "UserBridge.h"
#include "UserKeyTrace.h"
#include "UserKeyboard.h"
#include "UserQueue.h"
#include "UserThreadState.h"
#include "UserWidget.h"
#include "UserWindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <optional>

#ifdef SLANTPAD_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

UserInputState& input() { return UserThread().input; }

HWND live(HWND h) { return UserRegistry::find(h) ? h : nullptr; }

// The window a Qt widget belongs to: its own, or that of the nearest
// ancestor that has one, or that of the frame around it.
HWND nearestWindow(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (HWND h = UserRegistry::windowOfWidget(w))
            return h;
        if (w->isWindow())
            return UserInputFilter::windowForFrame(w);
    }
    return nullptr;
}

QWidget* holderFrame()
{
    QWidget* w = UserWindowWidget(input().capture);
    return w ? w->window() : nullptr;
}

// Gives mouse or wheel input to the holder as if it had happened there.
void deliverToHolder(QWidget* holder, QEvent* event)
{
    auto send = [holder](QEvent* routed) {
        if (auto* own = dynamic_cast<UserWidget*>(holder))
            own->takeRouted(routed);
        else
            QCoreApplication::sendEvent(holder, routed);
    };
    if (event->type() == QEvent::Wheel) {
        const auto* e = static_cast<const QWheelEvent*>(event);
        const QPointF global = e->globalPosition();
        QWheelEvent routed(holder->mapFromGlobal(global), global, e->pixelDelta(), e->angleDelta(), e->buttons(),
                           e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
        send(&routed);
        return;
    }
    const auto* e = static_cast<const QMouseEvent*>(event);
    const QPointF global = e->globalPosition();
    const QPointF local = holder->mapFromGlobal(global);
    QMouseEvent routed(e->type(), local, local, global, e->button(), e->buttons(), e->modifiers(),
                       e->pointingDevice());
    send(&routed);
}

bool isMouseInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// What a widget does by itself when the pointer comes, rests or asks: hover
// highlighting, tool tips, context menus. None of it happens while a window
// holds the capture, on any widget.
bool isPointerReaction(QEvent::Type type)
{
    switch (type) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Input that reaches one of the program's Qt windows while a window holds the
// capture is taken there, before Qt looks for the widget under the pointer:
// that widget would otherwise light up, show its tip or open its menu.
bool routeWindowInput(QEvent* event)
{
    QWidget* holder = UserWindowWidget(input().capture);
    if (!holder)
        return false;
    const QEvent::Type type = event->type();
    if (isPointerReaction(type))
        return true;
    if (!isMouseInput(type))
        return false;
    if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) {
        const auto* e = static_cast<const QMouseEvent*>(event);
        const Qt::MouseButtons which = type == QEvent::MouseMove ? e->buttons() : Qt::MouseButtons(e->button());
        if (input().heldAtCapture & which) {
            // Qt's implicit grab takes these to where they were pressed, the
            // holder; the widgets there route what is not theirs.
            if (type == QEvent::MouseButtonRelease)
                input().heldAtCapture &= ~e->button();
            return false;
        }
    }
    deliverToHolder(holder, event);
    return true;
}

// Mouse input that still reaches a widget of the program that shows no window
// of its own (the menu bar, a tool bar, the status bar, the frame around
// them) goes to the holder as if it had happened there.
bool routeToHolder(QWidget* widget, QEvent* event)
{
    QWidget* holder = UserWindowWidget(input().capture);
    if (!holder || widget == holder || dynamic_cast<UserWidget*>(widget))
        return false; // those route themselves
    if (!isMouseInput(event->type()))
        return false;
    deliverToHolder(holder, event);
    return true;
}

// Menus and modal dialogs run loops of their own, inside which the main loop
// waits. Each is told to end: a menu closes, a dialog is cancelled.
void endNestedLoops()
{
    // Closing a window that is no dialog asks it again through this filter.
    bool& ending = input().endingNestedLoops;
    if (ending)
        return;
    ending = true;
    for (int n = 0; n < 32; ++n) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
        if (QApplication::activePopupWidget() == popup) {
            popup->hide();
            if (QApplication::activePopupWidget() == popup)
                break;
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowModality() == Qt::NonModal)
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(top))
            dialog->reject();
        else
            top->close();
    }
    ending = false;
}

// The window system asks a top-level window of the program to close. The
// window gets WM_CLOSE from the main loop, as File > Exit sends it there;
// first whatever runs inside that loop ends: editing loses the capture,
// menus close and dialogs are cancelled.
bool closeRequested(QWidget* top)
{
    HWND h = UserRegistry::windowOfWidget(top);
    if (!h)
        h = UserInputFilter::windowForFrame(top);
    UserWindow* w = UserRegistry::find(h);
    if (!w || w->destroying || w->parent)
        return false;
    UserInputFilter::cancelCapture();
    endNestedLoops();
    UserQueue::postToMainLoop(h, WM_CLOSE, 0, 0);
    return true;
}

#ifdef SLANTPAD_HAVE_XCB
// Qt drops a close request for a window that a modal dialog blocks, so the
// request is read off the connection before Qt sees it.
class BlockedCloseWatch : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* cm = static_cast<const xcb_client_message_event_t*>(message);
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || cm->format != 32 || !atoms() || cm->type != m_protocols ||
            cm->data.data32[0] != m_deleteWindow)
            return false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != modal && !qobject_cast<QDialog*>(top) && top->internalWinId() == WId(cm->window)) {
                closeRequested(top);
                break;
            }
        }
        return false;
    }

private:
    bool atoms()
    {
        if (m_deleteWindow)
            return true;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return false;
        const auto intern = [c](const char* name) -> xcb_atom_t {
            const auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
            const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
            std::free(reply);
            return atom;
        };
        m_protocols = intern("WM_PROTOCOLS");
        m_deleteWindow = intern("WM_DELETE_WINDOW");
        return m_deleteWindow != XCB_ATOM_NONE;
    }

    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};
#endif

void enforceClip()
{
    if (!input().clip || input().clip->isEmpty())
        return;
    const QPoint p = QCursor::pos();
    if (input().clip->contains(p))
        return;
    QCursor::setPos(QPoint(std::clamp(p.x(), input().clip->left(), input().clip->right()),
                           std::clamp(p.y(), input().clip->top(), input().clip->bottom())));
}

} // namespace

void UserInputFilter::ensureInstalled()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (input().filter || !app)
        return;
    auto* filter = new UserInputFilter;
    filter->setParent(app);
    input().filter = filter;
    app->installEventFilter(filter);
#ifdef SLANTPAD_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static BlockedCloseWatch watch;
        app->installNativeEventFilter(&watch);
    }
#endif
    QObject::connect(app, &QApplication::focusChanged, filter, [](QWidget*, QWidget* now) {
        const HWND h = now ? nearestWindow(now) : nullptr;
        if (h != input().focus) {
            if (h)
                noteFocus(h);
            else
                noteFocusLost(input().focus, nullptr);
        }
    });
    QObject::connect(app, &QGuiApplication::applicationStateChanged, filter, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            cancelCapture();
    });
}

void UserInputFilter::postKey(HWND target, const QKeyEvent* e)
{
    UserKeyboard::KeyMessage k;
    if (!target || !UserKeyboard::translate(e, &k))
        return;
    UserQueue::Extra x;
    if (k.message == WM_KEYDOWN || k.message == WM_SYSKEYDOWN) {
        x.hasKeyText = true;
        x.keyText = k.chars;
    }
    const bool down = k.message == WM_KEYDOWN || k.message == WM_SYSKEYDOWN;
    if (down)
        UserKeyTrace::begin(k.message, k.vk, e->timestamp());
    UserQueue::post(target, k.message, k.vk, k.lParam, &x);
    if (down)
        UserKeyTrace::stage("queued");
}

void UserInputFilter::noteFocus(HWND now)
{
    now = live(now);
    if (now == input().focus)
        return;
    const HWND prev = live(input().focus);
    input().focus = now;
    if (prev)
        PostMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(now), 0);
    if (now)
        PostMessageW(now, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
}

void UserInputFilter::noteFocusLost(HWND losing, HWND now)
{
    if (!losing || input().focus != losing)
        return;
    if (now) {
        noteFocus(now);
        return;
    }
    input().focus = nullptr;
    if (live(losing))
        PostMessageW(losing, WM_KILLFOCUS, 0, 0);
    // Keys released elsewhere never come back to us.
    UserKeyboard::releaseAll();
}

void UserInputFilter::cancelCapture()
{
    const HWND holder = live(input().capture);
    input().capture = nullptr;
    if (!holder)
        return;
    PostMessageW(holder, WM_CANCELMODE, 0, 0);
    PostMessageW(holder, WM_CAPTURECHANGED, 0, 0);
}

void UserInputFilter::windowDying(HWND hwnd)
{
    if (input().capture == hwnd)
        input().capture = nullptr;
    if (input().focus == hwnd)
        input().focus = nullptr;
    if (input().active == hwnd)
        input().active = nullptr;
}

HWND UserInputFilter::windowForFrame(const QWidget* frame)
{
    if (!frame)
        return nullptr;
    for (HWND h : UserRegistry::all()) {
        UserWindow* w = UserRegistry::find(h);
        if (w && !w->parent && w->widget && w->widget->window() == frame)
            return h;
    }
    return nullptr;
}

namespace {

// While a window holds the capture: its input, and what the toolkit's own
// widgets would make of the pointer, go to the holder or nowhere.
bool filterCaptured(QObject* watched, QEvent* event)
{
    if (watched->isWindowType() && routeWindowInput(event))
        return true;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (isPointerReaction(event->type()) || routeToHolder(widget, event))
        return true;
    // The window manager moving, resizing, minimising or hiding the holder's
    // frame has taken the pointer from us.
    if (widget == holderFrame() && event->spontaneous()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Hide:
            UserInputFilter::cancelCapture();
            break;
        default:
            break;
        }
    }
    return false;
}

// Every key of the program, Qt's own controls' included.
bool filterKey(QKeyEvent* event)
{
    UserKeyboard::noteKeyEvent(event);
    if (HWND holder = live(input().capture)) {
        const HWND target = live(input().focus) ? input().focus : holder;
        UserInputFilter::postKey(target, event);
        return true;
    }
    return false;
}

// A close request on a top-level Qt window (its close box) asks the window,
// and Qt does not close it. Dialogs are left alone: Qt closes them itself
// when they end, and their owner answers close boxes.
bool filterClose(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() && !qobject_cast<QDialog*>(widget) && closeRequested(widget)) {
        event->ignore();
        return true;
    }
    return false;
}

void noteActivation(QObject* watched, bool active)
{
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    HWND h = UserRegistry::windowOfWidget(widget);
    if (!h)
        h = UserInputFilter::windowForFrame(widget);
    if (!active) {
        UserWindow* holder = UserRegistry::find(input().capture);
        if (holder && holder->widget && holder->widget->window() == widget)
            UserInputFilter::cancelCapture();
    }
    if (h) {
        if (active)
            input().active = h;
        else if (input().active == h)
            input().active = nullptr;
        PostMessageW(h, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    }
}

} // namespace

bool UserInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse, wheel and enter events say where the pointer is.
    if (event->isSinglePointEvent())
        UserQueue::noteCursor(static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint());
    if (input().clip && event->type() == QEvent::MouseMove && event->spontaneous())
        enforceClip();
    if (input().capture && live(input().capture) && filterCaptured(watched, event))
        return true;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While a window holds the capture, no shortcut or mnemonic fires.
        if (live(input().capture)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return filterKey(static_cast<QKeyEvent*>(event));
    case QEvent::Close:
        return filterClose(watched, event);
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        noteActivation(watched, event->type() == QEvent::WindowActivate);
        return false;
    default:
        return false;
    }
}

HWND SetCapture(HWND hwnd)
{
    const HWND prev = live(input().capture);
    if (!live(hwnd))
        return prev;
    if (hwnd == prev)
        return prev;
    // No pointer grab: other programs and the window manager keep the
    // pointer, and the filter routes what reaches our own windows.
    input().capture = hwnd;
    input().heldAtCapture = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::mouseButtons()
                                                                                   : Qt::MouseButtons();
    // Ahead of every other application filter (a menu bar's among them).
    if (auto* app = QCoreApplication::instance(); app && input().filter) {
        app->removeEventFilter(input().filter);
        app->installEventFilter(input().filter);
    }
    if (prev)
        SendMessageW(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return prev;
}

HWND GetCapture()
{
    return live(input().capture);
}

BOOL ReleaseCapture()
{
    const HWND old = live(input().capture);
    input().capture = nullptr;
    if (old) {
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        input().clip.reset();
        return TRUE;
    }
    input().clip = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        enforceClip();
    return TRUE;
}

HWND SetFocus(HWND hwnd)
{
    const HWND prev = live(input().focus);
    if (hwnd && !live(hwnd))
        return nullptr;
    if (hwnd == prev)
        return prev;
    input().focus = hwnd;
    if (hwnd) {
        if (UserWindow* w = UserRegistry::find(hwnd); w && w->widget)
            w->widget->setFocus(Qt::OtherFocusReason);
    } else if (UserWindow* p = UserRegistry::find(prev); p && p->widget) {
        p->widget->clearFocus();
    }
    if (prev)
        SendMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(live(hwnd)), 0);
    if (hwnd && live(hwnd) && input().focus == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(live(prev)), 0);
    return prev;
}

HWND GetFocus()
{
    return live(input().focus);
}

HWND GetActiveWindow()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QWidget* active = QApplication::activeWindow()) {
            HWND h = UserRegistry::windowOfWidget(active);
            if (!h)
                h = UserInputFilter::windowForFrame(active);
            if (h)
                return h;
        }
    }
    if (live(input().active))
        return input().active;
    // Without a window system that activates, the focus window's top level.
    HWND h = live(input().focus);
    while (UserWindow* w = UserRegistry::find(h)) {
        if (!w->parent)
            return h;
        h = w->parent;
    }
    return nullptr;
}
