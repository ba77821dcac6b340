#include "UserPresent.h"

#include "GdiSurface.h"
#include "UserKeyTrace.h"
#include "UserWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>
#include <vector>

namespace UserPresent {
namespace {

std::vector<std::pair<HWND, QRegion>> g_pending;
int g_painting = 0;

bool onX11()
{
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    return x11;
}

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

bool present(HWND hwnd, const QRegion& units)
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
    const QImage& image = w->surface->image;
    const QRect shown = QRect(QPoint(0, 0), w->clientSize) & QRect(QPoint(0, 0), scale.unitsIn(image.size()));
    const QRegion area = (units & shown & widget->visibleRegion()) - drawnOver(widget, host);
    if (area.isEmpty())
        return true;
    QRegion pixels;
    for (const QRect& r : area)
        pixels += scale.pixels(r);
    const QPoint offset = widget->mapTo(host, QPoint(0, 0)) * int(ratio);
    return putImage(window->winId(), image, pixels, offset);
}

} // namespace

void note(HWND hwnd, const QRect& units)
{
    if (units.isEmpty() || g_painting > 0 || !onX11())
        return;
    for (auto& [h, region] : g_pending) {
        if (h == hwnd) {
            region += units;
            return;
        }
    }
    g_pending.emplace_back(hwnd, QRegion(units));
}

PaintScope::PaintScope()
{
    ++g_painting;
}

PaintScope::~PaintScope()
{
    --g_painting;
}

void flush()
{
    if (g_pending.empty())
        return;
    const auto pending = std::exchange(g_pending, {});
    bool put = false;
    for (const auto& [hwnd, units] : pending)
        put = present(hwnd, units) || put;
    if (put) {
        flushDisplay();
        UserKeyTrace::stage("put on the X server");
    }
}

} // namespace UserPresent
