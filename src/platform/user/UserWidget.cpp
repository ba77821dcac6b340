#include "UserWidget.h"

#include "GdiFontFace.h"
#include "GdiSurface.h"
#include "UserCompositionWindow.h"
#include "UserBridge.h"
#include "UserInputFilter.h"
#include "UserInputMethodWatch.h"
#include "UserKeyTrace.h"
#include "UserPresent.h"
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
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>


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
    UserWindows::installAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void UserWidget::paintOnScreen()
{
    // Its own native window, without making its parents native too: the
    // frame stays in Qt's backing store. Static contents: a larger window
    // asks only for what it newly shows.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_StaticContents);
    m_onScreen = true;
}

void UserWidget::shownOnX(const QRegion& units)
{
    m_onX += units;
    keepOnX();
}

void UserWidget::scrolledOnX(const QRect& to, const QRegion& moved)
{
    m_onX -= to;
    m_onX += moved;
    keepOnX();
}

void UserWidget::mirrorKept(const QSize& units)
{
    m_onX &= QRect(QPoint(0, 0), units);
}

void UserWidget::clientSized()
{
    if (!m_onScreen)
        return;
    keepOnX();
    // Where neither the surface nor a bar lies (the corner between two bars)
    // the X window shows what was there before: a shrinking window gets no
    // expose for it.
    const UserWindow* w = UserRegistry::find(m_hwnd);
    const QRegion corner = QRegion(rect()) - QRect(QPoint(0, 0), w ? w->clientSize : QSize()) - childrenArea();
    if (!corner.isEmpty())
        update(corner);
}

void UserWidget::keepOnX()
{
    // Only the surface's own pixels count: where a bar or the corner between
    // two bars lies, the X window shows something else.
    const UserWindow* w = UserRegistry::find(m_hwnd);
    m_onX &= QRect(QPoint(0, 0), w ? w->clientSize : QSize());
    m_onX -= childrenArea();
}

void UserWidget::paintOffScreen()
{
    // The X window does not take the surface's pixels as they are: Qt's
    // backing store shows them instead.
    setAttribute(Qt::WA_PaintOnScreen, false);
    m_onScreen = false;
    m_onX = QRegion();
    UserPresent::sink().leftScreen(m_hwnd);
    update();
}

QRegion UserWidget::childrenArea() const
{
    QRegion area;
    for (const QObject* o : children())
        if (const auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow() && c->isVisible())
            area += c->geometry();
    return area;
}

QPaintEngine* UserWidget::paintEngine() const
{
    return m_onScreen ? nullptr : QWidget::paintEngine();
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
    keepOnX();
}

void UserWidget::candidateMoved()
{
    if (m_compositionWindow && m_compositionWindow->isVisible()) {
        const QRect r = candidateRect(false);
        m_compositionWindow->place(QRect(mapToGlobal(r.topLeft()), r.size()));
    }
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

UserCompositionWindow* UserWidget::compositionWindow() const
{
    return m_compositionWindow && m_compositionWindow->isVisible() ? m_compositionWindow.data() : nullptr;
}

void UserWidget::inputMethodGone()
{
    dropComposition();
}

void UserWidget::dropComposition()
{
    hideComposition();
    if (!m_composing)
        return;
    // An empty pre-edit without a result: the composition ends with nothing
    // to insert. Should the input method still hold its pre-edit, it sends
    // it again and a new composition begins.
    QInputMethodEvent none;
    inputMethodEvent(&none);
}

// Qt's IBus context maps the rectangle to global coordinates in logical
// pixels and hands them on as they are, where IBus on X11 places its
// candidate list in the display's own pixels: at a scale of 2 the list would
// open at half the caret's position. The rectangle is answered in the
// display's pixels instead, as Qt will map it; other input contexts (fcitx's,
// Wayland's text input) convert by themselves.
QRect UserWidget::reportedCandidateRect() const
{
    const QRect r = candidateRect(true);
    if (UserInputMethodWatch::inputContext() != UserInputMethodWatch::Kind::IBus ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return r;
    const QWidget* top = window();
    const QWindow* handle = top ? top->windowHandle() : nullptr;
    const double ratio = handle ? handle->devicePixelRatio() : 1.0;
    QScreen* screen = handle ? handle->screen() : nullptr;
    if (!screen || ratio == 1.0)
        return r;
    // Qt scales about each screen's top-left corner, which it keeps in place.
    const QPoint origin = screen->geometry().topLeft();
    const QPoint global = mapToGlobal(r.topLeft());
    const QPoint device = origin + (global - origin) * ratio;
    const QSize size(int(std::ceil(r.width() * ratio)), int(std::ceil(r.height() * ratio)));
    return QRect(mapFromGlobal(device), size);
}

QRect UserWidget::candidateRect(bool withComposition) const
{
    UserWindow* w = UserRegistry::find(m_hwnd);
    QRect r;
    if (w && w->ime.hasCandidate) {
        const RECT& c = w->ime.candidate;
        r = QRect(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1)).normalized();
    } else {
        r = QRect(0, 0, 1, fontMetrics().height());
    }
    // The input method's candidate list then opens beside the composition
    // window instead of over it, as it would beside an inline pre-edit.
    if (withComposition && m_compositionWindow && m_compositionWindow->isVisible())
        r |= QRect(mapFromGlobal(m_compositionWindow->pos()), m_compositionWindow->size());
    return r;
}

// Qt hands the program a pre-edit only where the input method leaves it to
// the program (one that shows the composition itself sends none), so
// whatever arrives here is shown once, by this window.
void UserWidget::showComposition(const QInputMethodEvent* e)
{
    UserWindow* w = UserRegistry::find(m_hwnd);
    QFont font = this->font();
    if (w && w->ime.hasFont) {
        LOGFONTW upright = w->ime.font;
        upright.lfEscapement = 0;
        upright.lfOrientation = 0;
        font = GdiFontFace::resolve(upright, upright.lfHeight).font;
    }
    if (!m_compositionWindow)
        m_compositionWindow = new UserCompositionWindow(this);
    const QRect r = candidateRect(false);
    m_compositionWindow->showPreedit(e->preeditString(), e->attributes(), font,
                                     QRect(mapToGlobal(r.topLeft()), r.size()));
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void UserWidget::hideComposition()
{
    if (m_compositionWindow && m_compositionWindow->isVisible()) {
        m_compositionWindow->hide();
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
    }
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
    case QEvent::ScreenChangeInternal: {
        // On a screen of another pixel ratio the window paints itself anew
        // at that ratio.
        const bool done = QWidget::event(e);
        if (UserWindow* w = UserRegistry::find(m_hwnd); w && w->surface && !w->surface->image.isNull() &&
                                                       !UserWindows::surfaceReady(*w)) {
            UserWindows::ensureSurface(*w);
            update();
        }
        return done;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

// The painter clips every row of an image it draws against the whole paint
// region, which for a keystroke's tall, thin boxes costs far more than the
// copy itself. Where the painter paints straight into the window's image,
// at the same pixel ratio and in a format of the same pixels, the rows are
// copied there instead; the region's rectangles do not overlap.
namespace {

// A resize copies whole windows row by row: rows that need no alpha go
// through the C library's copy, the others eight pixels at a time.
void copyRow(uint32_t* out, const uint32_t* in, size_t n, uint32_t alpha)
{
    if (!alpha) {
        std::memcpy(out, in, n * sizeof(uint32_t));
        return;
    }
    typedef uint32_t Pixels __attribute__((vector_size(32)));
    const Pixels set = {alpha, alpha, alpha, alpha, alpha, alpha, alpha, alpha};
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        Pixels v;
        std::memcpy(&v, in + x, sizeof v);
        v |= set;
        std::memcpy(out + x, &v, sizeof v);
    }
    for (; x < n; ++x)
        out[x] = in[x] | alpha;
}

bool copyToBackingStore(QPainter& p, const QImage& image, const QRegion& region, const QRect& shown)
{
    QPaintEngine* engine = p.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto* target = static_cast<QImage*>(device);
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        target->devicePixelRatio() != 1.0 || image.devicePixelRatio() != 1.0 || image.depth() != 32 ||
        target->depth() != 32)
        return false;
    const QImage::Format from = image.format(), to = target->format();
    // Opaque pixels read the same in all three formats once alpha is set.
    const auto opaque32 = [](QImage::Format f) {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    };
    if (from != QImage::Format_RGB32 || !opaque32(to))
        return false;
    const uint32_t alpha = to == QImage::Format_RGB32 ? 0 : 0xFF000000u;
    const QPoint offset(int(t.dx()), int(t.dy()));
    // The painter holds the image, so it is not shared: write in place, never
    // into a detached copy.
    uchar* bits = const_cast<uchar*>(target->constBits());
    const qsizetype stride = target->bytesPerLine();
    const QRect bounds = target->rect();
    for (const QRect& part : region) {
        const QRect r = part & shown;
        const QRect d = r.translated(offset) & bounds;
        if (d.isEmpty())
            continue;
        const QPoint src = d.topLeft() - offset;
        for (int y = 0; y < d.height(); ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(image.constScanLine(src.y() + y)) + src.x();
            auto* out = reinterpret_cast<uint32_t*>(bits + qsizetype(d.top() + y) * stride) + d.left();
            copyRow(out, in, size_t(d.width()), alpha);
        }
    }
    return true;
}

} // namespace

void UserWidget::paintEvent(QPaintEvent* e)
{
    UserKeyTrace::end("copied by the toolkit's paint");
    UserWindow* w = UserRegistry::find(m_hwnd);
    const QRect client = w ? QRect(QPoint(0, 0), w->clientSize) : QRect();
    // A frame all under its view shows none of its pixels: they need not
    // even be brought to size for this.
    if (w && (e->region() - QRegion(client)).isEmpty() && UserWindows::coveredByChildren(*w, e->region()))
        return;
    if (w)
        UserWindows::ensureSurface(*w);
    if (m_onScreen && !redirected(nullptr)) {
        // Qt asks for the whole window after each resize and expose, but the
        // server restores the window from its mirror itself: only what the
        // mirror lacks goes there.
        if (w && w->surface && !UserPresent::sink().showNow(m_hwnd, e->region()))
            paintOffScreen();
        return;
    }
    QPainter p(this);
    if (w && w->surface && w->surface->blank) {
        // Nothing drawn yet: white, without bringing the pixels in for it.
        for (const QRect& part : e->region() & client)
            p.fillRect(part, Qt::white);
        for (const QRect& rest : e->region() - QRegion(client))
            p.fillRect(rest, palette().window());
        return;
    }
    if (w && w->surface)
        w->surface->whiten();
    const QImage* image = w && w->surface && !w->surface->image.isNull() ? &w->surface->image : nullptr;
    const GdiScale scale = image ? w->surface->scale : GdiScale();
    // Only what changed is copied, part by part: a keystroke's region is a
    // few small boxes whose bounding box may span the whole text.
    if (scale.isUnit()) {
        const QRect shown = image ? client & image->rect() : QRect();
        if (!image || !copyToBackingStore(p, *image, e->region(), shown)) {
            for (const QRect& part : e->region()) {
                const QRect r = part & shown;
                if (!r.isEmpty())
                    p.drawImage(r.topLeft(), *image, r);
            }
        }
        // Whatever the surface does not cover (the corner between two scroll
        // bars, a surface not yet resized) is painted in the window colour.
        for (const QRect& rest : e->region() - QRegion(shown))
            p.fillRect(rest, palette().window());
        return;
    }
    // The surface holds the screen's own pixels: they go there one for one,
    // with the painter's scaling to device pixels undone.
    const double ratio = scale.ratio();
    p.scale(1 / ratio, 1 / ratio);
    const QRect shown = image->rect() & scale.pixels(client);
    QRegion native;
    for (const QRect& area : e->region())
        native += QRect(QPoint(int(std::floor(area.left() * ratio)), int(std::floor(area.top() * ratio))),
                        QPoint(int(std::ceil((area.right() + 1) * ratio)) - 1,
                               int(std::ceil((area.bottom() + 1) * ratio)) - 1));
    for (const QRect& part : native) {
        const QRect r = part & shown;
        if (!r.isEmpty())
            p.drawImage(r.topLeft(), *image, r);
    }
    for (const QRect& rest : native - QRegion(shown))
        p.fillRect(rest, palette().window());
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
        // Qt repaints the window as soon as its widgets have their sizes: what
        // the window newly shows is painted into its surface before that, so
        // it is shown and flushed once, already painted.
        if (w->surface)
            UserQueue::handleResizeNow(m_hwnd);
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

void UserWidget::takeRouted(QEvent* e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(e));
        break;
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent*>(e));
        break;
    default:
        break;
    }
}

void UserWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    UserInputFilter::noteFocus(m_hwnd);
}

void UserWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    // The input context loses the focus with the widget: what it composed
    // for this window is no longer shown or kept.
    dropComposition();
    QWidget* now = QApplication::focusWidget();
    UserInputFilter::noteFocusLost(m_hwnd, now ? UserWidgetWindow(now) : nullptr);
}

void UserWidget::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    dropComposition();
}

void UserWidget::inputMethodEvent(QInputMethodEvent* e)
{
    e->accept();
    UserWindow* w = UserRegistry::find(m_hwnd);
    if (!w)
        return;
    const QString commit = e->commitString();
    const QString preedit = e->preeditString();
    if (preedit.isEmpty()) {
        hideComposition();
    } else {
        showComposition(e);
        UserInputMethodWatch::watch([] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* user = dynamic_cast<UserWidget*>(widget))
                    user->inputMethodGone();
        });
    }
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
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return reportedCandidateRect();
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
