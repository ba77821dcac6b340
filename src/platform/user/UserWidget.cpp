#include "UserWidget.h"

#include "GdiSurface.h"
#include "UserBridge.h"
#include "UserInputFilter.h"
#include "UserQueue.h"
#include "UserScrollBar.h"
#include "UserWindow.h"
#include "imm.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

WORD packCoord(int v)
{
    return WORD(int16_t(std::clamp(v, -32768, 32767)));
}

WPARAM keyBits(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM k = 0;
    if (buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (buttons & Qt::XButton1)
        k |= MK_XBUTTON1;
    if (buttons & Qt::XButton2)
        k |= MK_XBUTTON2;
    if (mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}

// The first cursor attribute of a pre-edit, else its end.
int preeditCursor(const QInputMethodEvent* e)
{
    for (const QInputMethodEvent::Attribute& a : e->attributes()) {
        if (a.type == QInputMethodEvent::Cursor)
            return a.start;
    }
    return int(e->preeditString().size());
}

} // namespace

UserWidget::UserWidget(HWND hwnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_hwnd(hwnd)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void UserWidget::layoutScrollBars()
{
    UserWindow* w = UserRegistry::find(m_hwnd);
    if (!w)
        return;
    const int ext = GetSystemMetrics(SM_CXVSCROLL);
    const bool v = w->vscroll.bar && w->vscroll.shown;
    const bool h = w->hscroll.bar && w->hscroll.shown;
    if (w->vscroll.bar) {
        w->vscroll.bar->setVisible(v);
        if (v)
            w->vscroll.bar->setGeometry(width() - ext, 0, ext, std::max(0, height() - (h ? ext : 0)));
    }
    if (w->hscroll.bar) {
        w->hscroll.bar->setVisible(h);
        if (h)
            w->hscroll.bar->setGeometry(0, height() - ext, std::max(0, width() - (v ? ext : 0)), ext);
    }
}

void UserWidget::candidateMoved()
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

bool UserWidget::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Straight to the window, Tab included: focus moves are the program's.
        UserInputFilter::postKey(m_hwnd, static_cast<QKeyEvent*>(e));
        e->accept();
        return true;
    case QEvent::ShortcutOverride:
        if (GetCapture()) {
            e->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void UserWidget::paintEvent(QPaintEvent* e)
{
    UserWindow* w = UserRegistry::find(m_hwnd);
    const QRect client = w ? QRect(QPoint(0, 0), w->clientSize) : QRect();
    // A frame all under its view shows none of its pixels: they need not
    // even be brought to size for this.
    if (w && (e->region() - QRegion(client)).isEmpty() && UserWindows::coveredByChildren(*w, e->region()))
        return;
    if (w)
        UserWindows::ensureSurface(*w);
    QPainter p(this);
    if (w && w->surface) {
        // Only what changed is copied: a keystroke's region is a few small
        // boxes whose bounding box may span the whole text.
        const QRect shown = client & w->surface->image.rect();
        for (const QRect& part : e->region()) {
            const QRect r = part & shown;
            if (!r.isEmpty())
                p.drawImage(r.topLeft(), w->surface->image, r);
        }
    }
    // Whatever the surface does not cover (the corner between two scroll
    // bars, a surface not yet resized) is painted in the window colour.
    QRegion rest = QRegion(e->rect()) - QRegion(client & (w && w->surface ? w->surface->image.rect() : QRect()));
    for (const QRect& r : rest)
        p.fillRect(r, palette().window());
}

void UserWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    UserWindow* w = UserRegistry::find(m_hwnd);
    if (!w || w->destroying)
        return;
    layoutScrollBars();
    if (w->moving)
        return;
    if (UserWindows::applyClientSize(*w)) {
        WPARAM kind = SIZE_RESTORED;
        const Qt::WindowStates states = window()->windowState();
        if (states & Qt::WindowMinimized)
            kind = SIZE_MINIMIZED;
        else if (states & Qt::WindowMaximized)
            kind = SIZE_MAXIMIZED;
        UserQueue::postCoalesced(m_hwnd, WM_SIZE, kind,
                                 MAKELPARAM(WORD(w->clientSize.width()), WORD(w->clientSize.height())));
    }
}

void UserWidget::postMouse(UINT message, const QMouseEvent* e, WORD high)
{
    HWND target = m_hwnd;
    QPoint pos = e->position().toPoint();
    // While another window holds the capture, the mouse belongs to it.
    if (HWND holder = GetCapture(); holder && holder != m_hwnd) {
        if (QWidget* hw = UserWindowWidget(holder)) {
            pos = hw->mapFromGlobal(e->globalPosition().toPoint());
            target = holder;
        }
    }
    WPARAM wp = keyBits(e->buttons(), e->modifiers()) | (WPARAM(high) << 16);
    UserQueue::post(target, message, wp, MAKELPARAM(packCoord(pos.x()), packCoord(pos.y())));
}

void UserWidget::postButton(const QMouseEvent* e, int kind)
{
    UINT base = 0;
    WORD high = 0;
    switch (e->button()) {
    case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
    case Qt::RightButton: base = WM_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
    case Qt::XButton1: base = WM_XBUTTONDOWN; high = XBUTTON1; break;
    case Qt::XButton2: base = WM_XBUTTONDOWN; high = XBUTTON2; break;
    default: return;
    }
    if (kind == 2) {
        UserWindow* w = UserRegistry::find(m_hwnd);
        // Without CS_DBLCLKS the second click is an ordinary press.
        if (!w || !(w->classStyle & CS_DBLCLKS))
            kind = 0;
    }
    postMouse(base + UINT(kind), e, high);
}

void UserWidget::mousePressEvent(QMouseEvent* e)
{
    postButton(e, 0);
    e->accept();
}

void UserWidget::mouseReleaseEvent(QMouseEvent* e)
{
    postButton(e, 1);
    e->accept();
}

void UserWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    postButton(e, 2);
    e->accept();
}

void UserWidget::mouseMoveEvent(QMouseEvent* e)
{
    postMouse(WM_MOUSEMOVE, e);
    e->accept();
}

void UserWidget::wheelEvent(QWheelEvent* e)
{
    HWND target = GetCapture() ? GetCapture() : m_hwnd;
    const WPARAM keys = keyBits(e->buttons(), e->modifiers());
    const QPoint g = e->globalPosition().toPoint();
    const LPARAM lp = MAKELPARAM(packCoord(g.x()), packCoord(g.y()));
    const QPoint d = e->angleDelta();
    if (d.y() != 0)
        UserQueue::post(target, WM_MOUSEWHEEL, keys | (WPARAM(WORD(int16_t(d.y()))) << 16), lp);
    if (d.x() != 0)
        UserQueue::post(target, WM_MOUSEHWHEEL, keys | (WPARAM(WORD(int16_t(-d.x()))) << 16), lp);
    e->accept();
}

void UserWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    UserInputFilter::noteFocus(m_hwnd);
}

void UserWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    QWidget* now = QApplication::focusWidget();
    UserInputFilter::noteFocusLost(m_hwnd, now ? UserWidgetWindow(now) : nullptr);
}

void UserWidget::inputMethodEvent(QInputMethodEvent* e)
{
    e->accept();
    UserWindow* w = UserRegistry::find(m_hwnd);
    if (!w)
        return;
    const QString commit = e->commitString();
    const QString preedit = e->preeditString();
    if (commit.isEmpty() && preedit.isEmpty() && !m_composing)
        return; // nothing began, nothing to end
    if (!m_composing) {
        UserQueue::post(m_hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
        m_composing = true;
    }
    UserQueue::Extra x;
    x.hasIme = true;
    x.imeComposition = toU16(preedit);
    x.imeResult = toU16(commit);
    x.imeCursor = preeditCursor(e);
    LPARAM flags = 0;
    if (!commit.isEmpty())
        flags |= GCS_RESULTSTR;
    if (!preedit.isEmpty())
        flags |= GCS_COMPSTR | GCS_CURSORPOS;
    const WPARAM last = commit.isEmpty() ? 0 : WPARAM(commit.at(commit.size() - 1).unicode());
    UserQueue::post(m_hwnd, WM_IME_COMPOSITION, last, flags, &x);
    if (preedit.isEmpty()) {
        UserQueue::post(m_hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
        m_composing = false;
    }
}

QVariant UserWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    UserWindow* w = UserRegistry::find(m_hwnd);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        if (!w || !w->ime.hasCandidate)
            return QRect(0, 0, 1, fontMetrics().height());
        const RECT& r = w->ime.candidate;
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
    }
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}
