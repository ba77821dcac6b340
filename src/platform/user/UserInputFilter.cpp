#include "UserInputFilter.h"

#include "UserBridge.h"
#include "UserKeyTrace.h"
#include "UserKeyboard.h"
#include "UserQueue.h"
#include "UserWidget.h"
#include "UserWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>

#include <optional>

namespace {

HWND g_capture = nullptr;
HWND g_focus = nullptr;
HWND g_active = nullptr;
std::optional<QRect> g_clip; // screen coordinates
QPointer<UserInputFilter> g_filter;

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
    QWidget* w = UserWindowWidget(g_capture);
    return w ? w->window() : nullptr;
}

// Mouse input on a widget of the program that shows no window of its own (the
// menu bar, a tool bar, the status bar, the frame around them) goes to the
// holder as if it had happened there.
bool routeToHolder(QWidget* widget, QEvent* event)
{
    QWidget* holder = UserWindowWidget(g_capture);
    if (!holder || widget == holder || dynamic_cast<UserWidget*>(widget))
        return false; // those route themselves
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* e = static_cast<const QMouseEvent*>(event);
        const QPointF global = e->globalPosition();
        const QPointF local = holder->mapFromGlobal(global);
        QMouseEvent routed(e->type(), local, local, global, e->button(), e->buttons(), e->modifiers(),
                           e->pointingDevice());
        QCoreApplication::sendEvent(holder, &routed);
        return true;
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<const QWheelEvent*>(event);
        const QPointF global = e->globalPosition();
        QWheelEvent routed(holder->mapFromGlobal(global), global, e->pixelDelta(), e->angleDelta(), e->buttons(),
                           e->modifiers(), e->phase(), e->inverted(), e->source(), e->pointingDevice());
        QCoreApplication::sendEvent(holder, &routed);
        return true;
    }
    default:
        return false;
    }
}

void enforceClip()
{
    if (!g_clip || g_clip->isEmpty())
        return;
    const QPoint p = QCursor::pos();
    if (g_clip->contains(p))
        return;
    QCursor::setPos(QPoint(std::clamp(p.x(), g_clip->left(), g_clip->right()),
                           std::clamp(p.y(), g_clip->top(), g_clip->bottom())));
}

} // namespace

void UserInputFilter::ensureInstalled()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (g_filter || !app)
        return;
    g_filter = new UserInputFilter;
    g_filter->setParent(app);
    app->installEventFilter(g_filter);
    QObject::connect(app, &QApplication::focusChanged, g_filter, [](QWidget*, QWidget* now) {
        const HWND h = now ? nearestWindow(now) : nullptr;
        if (h != g_focus) {
            if (h)
                noteFocus(h);
            else
                noteFocusLost(g_focus, nullptr);
        }
    });
    QObject::connect(app, &QGuiApplication::applicationStateChanged, g_filter, [](Qt::ApplicationState state) {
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
    if (now == g_focus)
        return;
    const HWND prev = live(g_focus);
    g_focus = now;
    if (prev)
        PostMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(now), 0);
    if (now)
        PostMessageW(now, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
}

void UserInputFilter::noteFocusLost(HWND losing, HWND now)
{
    if (!losing || g_focus != losing)
        return;
    if (now) {
        noteFocus(now);
        return;
    }
    g_focus = nullptr;
    if (live(losing))
        PostMessageW(losing, WM_KILLFOCUS, 0, 0);
    // Keys released elsewhere never come back to us.
    UserKeyboard::releaseAll();
}

void UserInputFilter::cancelCapture()
{
    const HWND holder = live(g_capture);
    g_capture = nullptr;
    if (!holder)
        return;
    PostMessageW(holder, WM_CANCELMODE, 0, 0);
    PostMessageW(holder, WM_CAPTURECHANGED, 0, 0);
}

void UserInputFilter::windowDying(HWND hwnd)
{
    if (g_capture == hwnd)
        g_capture = nullptr;
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_active == hwnd)
        g_active = nullptr;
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

bool UserInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Mouse, wheel and enter events say where the pointer is.
    if (event->isSinglePointEvent())
        UserQueue::noteCursor(static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint());
    if (g_capture && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (routeToHolder(widget, event))
            return true;
        // The window manager moving, resizing, minimising or hiding the
        // holder's frame has taken the pointer from us.
        if (widget == holderFrame() && event->spontaneous()) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::Hide:
                cancelCapture();
                break;
            default:
                break;
            }
        }
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While a window holds the capture, no shortcut or mnemonic fires.
        if (live(g_capture)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Every key of the program, Qt's own controls' included.
        UserKeyboard::noteKeyEvent(static_cast<QKeyEvent*>(event));
        if (HWND holder = live(g_capture)) {
            const HWND target = live(g_focus) ? g_focus : holder;
            postKey(target, static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (g_clip && event->spontaneous())
            enforceClip();
        break;
    case QEvent::Close:
        // A close request on a top-level Qt window (its close box) asks the
        // window, and Qt does not close it. Dialogs are left alone: Qt closes
        // them itself when they end, and their owner answers close boxes.
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !qobject_cast<QDialog*>(widget)) {
                HWND h = UserRegistry::windowOfWidget(widget);
                if (!h)
                    h = windowForFrame(widget);
                if (UserWindow* w = UserRegistry::find(h); w && !w->destroying && !w->parent) {
                    // Editing ends before the close is handled, as when the
                    // close comes from the program's own menu.
                    if (widget == holderFrame())
                        cancelCapture();
                    PostMessageW(h, WM_CLOSE, 0, 0);
                    event->ignore();
                    return true;
                }
            }
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            auto* widget = static_cast<QWidget*>(watched);
            HWND h = UserRegistry::windowOfWidget(widget);
            if (!h)
                h = windowForFrame(widget);
            const bool active = event->type() == QEvent::WindowActivate;
            if (!active) {
                UserWindow* holder = UserRegistry::find(g_capture);
                if (holder && holder->widget && holder->widget->window() == widget)
                    cancelCapture();
            }
            if (h) {
                if (active)
                    g_active = h;
                else if (g_active == h)
                    g_active = nullptr;
                PostMessageW(h, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
            }
        }
        break;
    default:
        break;
    }
    return false;
}

HWND SetCapture(HWND hwnd)
{
    const HWND prev = live(g_capture);
    if (!live(hwnd))
        return prev;
    if (hwnd == prev)
        return prev;
    // No pointer grab: other programs and the window manager keep the
    // pointer, and the filter routes what reaches our own windows.
    g_capture = hwnd;
    // Ahead of every other application filter (a menu bar's among them).
    if (auto* app = QCoreApplication::instance(); app && g_filter) {
        app->removeEventFilter(g_filter);
        app->installEventFilter(g_filter);
    }
    if (prev)
        SendMessageW(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return prev;
}

HWND GetCapture()
{
    return live(g_capture);
}

BOOL ReleaseCapture()
{
    const HWND old = live(g_capture);
    g_capture = nullptr;
    if (old) {
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) {
        g_clip.reset();
        return TRUE;
    }
    g_clip = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        enforceClip();
    return TRUE;
}

HWND SetFocus(HWND hwnd)
{
    const HWND prev = live(g_focus);
    if (hwnd && !live(hwnd))
        return nullptr;
    if (hwnd == prev)
        return prev;
    g_focus = hwnd;
    if (hwnd) {
        if (UserWindow* w = UserRegistry::find(hwnd); w && w->widget)
            w->widget->setFocus(Qt::OtherFocusReason);
    } else if (UserWindow* p = UserRegistry::find(prev); p && p->widget) {
        p->widget->clearFocus();
    }
    if (prev)
        SendMessageW(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(live(hwnd)), 0);
    if (hwnd && live(hwnd) && g_focus == hwnd)
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(live(prev)), 0);
    return prev;
}

HWND GetFocus()
{
    return live(g_focus);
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
    if (live(g_active))
        return g_active;
    // Without a window system that activates, the focus window's top level.
    HWND h = live(g_focus);
    while (UserWindow* w = UserRegistry::find(h)) {
        if (!w->parent)
            return h;
        h = w->parent;
    }
    return nullptr;
}
