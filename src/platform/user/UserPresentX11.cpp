#include "UserPresentX11.h"

#include "GdiSurface.h"
#include "UserKeyTrace.h"
#include "UserWindow.h"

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

} // namespace

void UserPresentX11::changed(HWND hwnd, const QRect& units)
{
    if (!askPaint(hwnd, units) || units.isEmpty() || m_painting > 0)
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
        put = present(hwnd, units) || put;
    if (put) {
        m_targets.flush();
        UserKeyTrace::stage("put on the X server");
    }
}

bool UserPresentX11::present(HWND hwnd, const QRegion& units)
{
    const UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->widget || !w->surface || w->surface->image.isNull() || !w->widget->isVisible())
        return false;
    QWidget* widget = w->widget;
    // The X window the widget's pixels are in: its own, or the nearest
    // ancestor's that has one.
    QWidget* host = widget->windowHandle() ? widget : widget->nativeParentWidget();
    QWindow* window = host ? host->windowHandle() : nullptr;
    if (!window || !window->isExposed())
        return false;
    // Only where a unit is a whole number of pixels do Qt's paint and a
    // straight copy give the same pixels.
    const GdiScale scale = w->surface->scale;
    const double ratio = scale.ratio();
    if (ratio != std::floor(ratio) || window->devicePixelRatio() != ratio)
        return false;
    if (w->surface->blank)
        return false; // white, which Qt's paint shows without the pixels
    const QImage& image = w->surface->image;
    const QRect shown = QRect(QPoint(0, 0), w->clientSize) & QRect(QPoint(0, 0), scale.unitsIn(image.size()));
    const QRegion area = (units & shown & widget->visibleRegion()) - drawnOver(widget, host);
    if (area.isEmpty())
        return true;
    QRegion pixels;
    for (const QRect& r : area)
        pixels += scale.pixels(r);
    const QPoint offset = widget->mapTo(host, QPoint(0, 0)) * int(ratio);
    return m_targets.put(hwnd, window, image, pixels, offset);
}
