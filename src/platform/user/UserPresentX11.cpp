#include "UserPresentX11.h"

#include "GdiSurface.h"
#include "UserKeyTrace.h"
#include "UserWidget.h"
#include "UserWindow.h"

#include <QImage>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Widgets of the same native window that Qt draws over `widget`: its children and
// the siblings stacked above it or above one of its parents. Qt's visible
// region leaves out only those it knows to be opaque.
QRegion drawnOver(const QWidget* widget, const QWidget* host)
{
    QRegion over;
    for (const QObject* o : widget->children())
        if (const auto* c = qobject_cast<const QWidget*>(o); c && !c->isWindow() && c->isVisible())
            over += c->geometry();
    QPoint offset;
    for (const QWidget* w = widget; w && w != host && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        bool above = false;
        for (const QObject* o : w->parentWidget()->children()) {
            if (o == w) {
                above = true;
                continue;
            }
            if (const auto* s = qobject_cast<const QWidget*>(o); above && s && !s->isWindow() && s->isVisible())
                over += s->geometry().translated(-offset);
        }
    }
    return over;
}

bool onScreen(HWND hwnd)
{
    const UserWindow* w = UserRegistry::find(hwnd);
    return w && w->userWidget && w->userWidget->paintsOnScreen();
}

} // namespace

void UserPresentX11::changed(HWND hwnd, const QRect& units)
{
    // A window that paints on screen has no paint of Qt's to show what
    // changed: it goes there when the thread next waits, even from WM_PAINT.
    const bool own = onScreen(hwnd);
    if (own)
        UserKeyTrace::stage("drawn into a surface", true);
    else if (!askPaint(hwnd, units))
        return;
    if (units.isEmpty() || (!own && m_painting > 0))
        return;
    for (auto& [h, region] : m_pending) {
        if (h == hwnd) {
            region += units;
            return;
        }
    }
    m_pending.emplace_back(hwnd, QRegion(units));
}

void UserPresentX11::beginPaint()
{
    ++m_painting;
}

void UserPresentX11::endPaint()
{
    --m_painting;
}

void UserPresentX11::windowGone(HWND hwnd)
{
    std::erase_if(m_pending, [hwnd](const auto& p) { return p.first == hwnd; });
    m_targets.forget(hwnd);
}

void UserPresentX11::flush()
{
    if (m_pending.empty())
        return;
    const auto pending = std::exchange(m_pending, {});
    bool put = false;
    for (const auto& [hwnd, units] : pending)
        put = present(hwnd, units, false) || put;
    if (put) {
        m_targets.flush();
        UserKeyTrace::stage("put on the X server");
    }
}

bool UserPresentX11::showNow(HWND hwnd, const QRegion& units)
{
    // What is put now need not go again at the next flush.
    for (auto& [h, region] : m_pending)
        if (h == hwnd)
            region -= units;
    if (!present(hwnd, units, true))
        return false;
    m_targets.flush();
    return true;
}

bool UserPresentX11::scrolled(HWND hwnd, const QRect& to, const QPoint& delta)
{
    const UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->userWidget || !w->userWidget->paintsOnScreen() || !w->surface || !w->widget->windowHandle())
        return false;
    const GdiScale scale = w->surface->scale;
    if (!scale.wholeShift(delta.x()) || !scale.wholeShift(delta.y()))
        return false;
    const QRect from = to.translated(-delta);
    if (!m_targets.scroll(hwnd, scale.pixels(to), QPoint(scale.shift(delta.x()), scale.shift(delta.y()))))
        return false;
    // What had not gone to the server yet moves with the pixels, and is put
    // where it lands.
    for (auto& [h, region] : m_pending)
        if (h == hwnd)
            region += (region & from).translated(delta) & to;
    UserWidget* widget = w->userWidget;
    const QRegion moved = (widget->onX() & from).translated(delta) & to;
    widget->scrolledOnX(to, moved);
    for (const QRect& r : QRegion(to) - moved)
        changed(hwnd, r);
    return true;
}

bool UserPresentX11::showRendered(QWidget* widget, bool changed)
{
    QWindow* window = widget->windowHandle();
    if (!window)
        return false;
    const double ratio = window->devicePixelRatio();
    const QSize pixels = (QSizeF(widget->size()) * ratio).toSize();
    // The server restores the widget from its mirror by itself, shown or not.
    QSize kept;
    if (!m_targets.mirror(widget, window, pixels, &kept))
        return false;
    if (!changed && kept.width() >= pixels.width() && kept.height() >= pixels.height())
        return true;
    // The whole widget, which is small: Qt's style paints a part of it
    // otherwise than the same part of the whole.
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    if (!m_targets.put(widget, window, image, QRegion(image.rect()), QPoint()))
        return false;
    m_targets.flush();
    return true;
}

bool UserPresentX11::present(HWND hwnd, const QRegion& asked, bool lackingOnly)
{
    const UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->widget || !w->surface || w->surface->image.isNull())
        return false;
    QWidget* widget = w->widget;
    // A window of its own goes into its mirror, shown or not.
    const bool own = w->userWidget && w->userWidget->paintsOnScreen() && widget->windowHandle();
    if (!own && !widget->isVisible())
        return false;
    // The X window the widget's pixels are in: its own, or the nearest
    // ancestor's that has one.
    QWidget* host = widget->windowHandle() ? widget : widget->nativeParentWidget();
    QWindow* window = host ? host->windowHandle() : nullptr;
    if (!window || (!own && !window->isExposed()))
        return false;
    // Only where a unit is a whole number of pixels do Qt's paint and a
    // straight copy give the same pixels; a window of its own has no paint
    // of Qt's to agree with.
    const GdiScale scale = w->surface->scale;
    const double ratio = scale.ratio();
    if ((!own && ratio != std::floor(ratio)) || window->devicePixelRatio() != ratio) {
        if (own)
            w->userWidget->lostOnX(asked);
        return false;
    }
    if (w->surface->blank && !own)
        return false; // white, which Qt's paint shows without the pixels
    w->surface->whiten();
    QRegion units = asked;
    if (own) {
        // The window's mirror, as large as the window; what a new one did not
        // keep is put again.
        QSize kept;
        const QSize need(int(std::ceil(widget->width() * ratio)), int(std::ceil(widget->height() * ratio)));
        if (!m_targets.mirror(hwnd, window, need, &kept)) {
            w->userWidget->lostOnX(asked);
            return false;
        }
        w->userWidget->mirrorKept(scale.unitsIn(kept));
        if (lackingOnly)
            units -= w->userWidget->onX();
    }
    const QImage& image = w->surface->image;
    const QRect shown = QRect(QPoint(0, 0), w->clientSize) & QRect(QPoint(0, 0), scale.unitsIn(image.size()));
    // A mirror takes all of the surface, seen or not; the server clips it
    // to what the window shows.
    const QRegion area = own ? (units & shown) : (units & shown & widget->visibleRegion()) - drawnOver(widget, host);
    const auto toPixels = [&](const QRegion& r) {
        QRegion pixels;
        for (const QRect& part : r)
            pixels += scale.pixels(part);
        return pixels;
    };
    if (own) {
        // What the surface does not cover (the corner between two scroll
        // bars) shows the window colour, as Qt's paint would.
        const QRegion rest = (units & widget->rect()) - QRegion(shown) - drawnOver(widget, host);
        if (!m_targets.fill(hwnd, window, toPixels(rest), widget->palette().window().color().rgb()))
            return false;
    }
    if (area.isEmpty())
        return true;
    const QPoint offset = own ? QPoint() : widget->mapTo(host, QPoint(0, 0)) * int(ratio);
    if (!m_targets.put(hwnd, window, image, toPixels(area), offset))
        return false;
    if (own)
        w->userWidget->shownOnX(area);
    return true;
}
