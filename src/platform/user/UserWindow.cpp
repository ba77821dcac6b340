#include "UserWindow.h"

#include "GdiPixels.h"
#include "GdiSurface.h"
#include "UserInputFilter.h"
#include "UserPresent.h"
#include "UserQueue.h"
#include "UserScrollBar.h"
#include "UserWidget.h"

#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace {

// The registry is the process's, as window handles and classes are on the
// original platform; the UI thread's own state is UserThread()'s.
std::map<uintptr_t, std::shared_ptr<UserWindow>> g_windows; // ordered by handle = creation order
std::unordered_map<const QWidget*, HWND> g_widgets;
// Handles start high enough not to look like small integers.
uintptr_t g_nextHandle = 0x10000;

std::deque<UserRegistry::ClassInfo> g_classes; // stable addresses: lpszClassName points into it
ATOM g_nextAtom = 0xC000;

uintptr_t key(HWND h) { return reinterpret_cast<uintptr_t>(h); }

} // namespace

namespace UserRegistry {

UserWindow* find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = g_windows.find(key(hwnd));
    return it == g_windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<UserWindow> hold(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = g_windows.find(key(hwnd));
    return it == g_windows.end() ? nullptr : it->second;
}

std::vector<HWND> all()
{
    std::vector<HWND> out;
    out.reserve(g_windows.size());
    for (auto& [k, w] : g_windows)
        out.push_back(w->hwnd);
    return out;
}

HWND windowOfWidget(const QWidget* widget)
{
    auto it = g_widgets.find(widget);
    return it == g_widgets.end() ? nullptr : it->second;
}

std::shared_ptr<UserWindow> add()
{
    auto w = std::make_shared<UserWindow>();
    g_nextHandle += 4;
    w->hwnd = reinterpret_cast<HWND>(g_nextHandle);
    g_windows.emplace(key(w->hwnd), w);
    return w;
}

void remove(HWND hwnd)
{
    g_windows.erase(key(hwnd));
}

void mapWidget(const QWidget* widget, HWND hwnd)
{
    g_widgets[widget] = hwnd;
}

void unmapWidget(const QWidget* widget)
{
    g_widgets.erase(widget);
}

const ClassInfo* findClass(LPCWSTR nameOrAtom)
{
    if (!nameOrAtom)
        return nullptr;
    const uintptr_t v = reinterpret_cast<uintptr_t>(nameOrAtom);
    for (const ClassInfo& c : g_classes) {
        if (v < 0x10000 ? c.atom == ATOM(v) : c.name == nameOrAtom)
            return &c;
    }
    return nullptr;
}

} // namespace UserRegistry

namespace {

// A grown window's store is this much larger than it needs in each direction,
// rounded up, so that the next steps of a live resize fit in it.
constexpr int kRoomPercent = 20;
constexpr int kRoomRound = 64;

QSize storeWithRoom(const QSize& pixels)
{
    const auto roomy = [](int n) {
        const int64_t want = int64_t(n) + int64_t(n) * kRoomPercent / 100;
        return int(std::min<int64_t>((want + kRoomRound - 1) / kRoomRound * kRoomRound, INT32_MAX / 8));
    };
    return QSize(roomy(pixels.width()), roomy(pixels.height()));
}

// A store serves a size it holds as long as it is not more than twice the
// pixels needed: a window shrunk a long way gives the rest back.
bool storeServes(const QImage& store, const QSize& pixels)
{
    if (store.isNull() || pixels.isEmpty() || store.width() < pixels.width() || store.height() < pixels.height())
        return false;
    const int64_t held = int64_t(store.width()) * store.height();
    const int64_t needed = int64_t(pixels.width()) * pixels.height();
    return held <= 2 * needed;
}

// The size of a store for `pixels` after `before`: a grown window gets room
// to grow further, a new or smaller one none.
QSize storeFor(const QImage& before, const QSize& pixels)
{
    const bool grown = !before.isNull() && (pixels.width() > before.width() || pixels.height() > before.height());
    return grown ? storeWithRoom(pixels) : pixels;
}

bool surfaceInStore(const GdiSurface& s)
{
    // A copy of the view that was written to detached it from the store.
    return !s.image.isNull() && !s.store.isNull() && s.image.constBits() == s.store.constBits() &&
           s.image.bytesPerLine() == s.store.bytesPerLine();
}

// The top-left pixels of a store as an image that owns nothing.
QImage storeView(QImage& store, const QSize& pixels)
{
    return QImage(store.bits(), pixels.width(), pixels.height(), store.bytesPerLine(), QImage::Format_RGB32);
}

} // namespace

namespace UserWindows {

QSize clientSizeFor(const UserWindow& w, const QSize& widgetSize)
{
    const int ext = GetSystemMetrics(SM_CXVSCROLL);
    int cx = widgetSize.width();
    int cy = widgetSize.height();
    if (w.vscroll.bar && w.vscroll.shown)
        cx -= ext;
    if (w.hscroll.bar && w.hscroll.shown)
        cy -= ext;
    return QSize(std::max(0, cx), std::max(0, cy));
}

bool applyClientSize(UserWindow& w)
{
    if (!w.widget)
        return false;
    const QSize size = w.widgetWindow ? w.widget->size() : clientSizeFor(w, w.widget->size());
    if (size == w.clientSize)
        return false;
    const QSize old = w.clientSize;
    w.clientSize = size;
    w.surfaceKept = w.surfaceKept.boundedTo(size.expandedTo(QSize(0, 0)));
    if (w.surface) {
        // Layout resizes a window several times before it is first shown; the
        // pixels follow only when they are next drawn or shown (ensureSurface).
        // A smaller window gives its pixels back at once: a window whose
        // children cover it is never drawn again, and would keep them.
        const QSize held = w.surface->image.size();
        if (held.width() > size.width() || held.height() > size.height()) {
            ensureSurface(w);
            GdiTrimImages(size.width(), size.height());
        }
        // Qt repaints a widget that changed size itself; what a scroll bar
        // gave back to the client is shown once it is painted.
        QRegion fresh = QRegion(QRect(QPoint(0, 0), size)) - QRegion(QRect(QPoint(0, 0), old));
        if (!fresh.isEmpty()) {
            invalidate(w, fresh, true);
            w.widget->update(fresh);
        }
    }
    if (w.userWidget)
        w.userWidget->clientSized();
    return true;
}

GdiScale surfaceScale(const UserWindow& w)
{
    return GdiScale::fromRatio(w.widget ? w.widget->devicePixelRatioF() : 1.0);
}

bool surfaceReady(const UserWindow& w)
{
    if (!w.surface)
        return false;
    const GdiScale scale = surfaceScale(w);
    const QSize size = w.clientSize.expandedTo(QSize(0, 0));
    return w.surface->scale == scale && w.surface->image.size() == scale.pixelSize(size.width(), size.height());
}

GdiSurface* ensureSurface(UserWindow& w)
{
    if (!w.surface)
        return nullptr;
    if (surfaceReady(w))
        return w.surface.get();
    const GdiScale scale = surfaceScale(w);
    const QSize size = w.clientSize.expandedTo(QSize(0, 0));
    const QSize pixels = scale.pixelSize(size.width(), size.height());
    const QImage& before = w.surface->image;
    if (before.isNull())
        w.surface->scale = scale;
    if (w.surface->scale != scale) {
        // Another pixel ratio (the window went to another screen): the old
        // picture, stretched, stands in until the window has painted itself
        // again at the new one.
        QImage image = GdiNewImage(pixels.width(), pixels.height());
        if (!image.isNull()) {
            image.fill(Qt::white);
            if (!before.isNull() && !w.surface->blank) {
                QPainter p(&image);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                const double k = scale.ratio() / w.surface->scale.ratio();
                p.drawImage(QRectF(0, 0, before.width() * k, before.height() * k), before);
            }
        }
        w.surface->image = image.isNull() ? QImage() : storeView(image, pixels);
        w.surface->store = std::move(image);
        w.surface->scale = scale;
        w.surface->allWritten();
        w.surfaceKept = size;
        w.coveredPaint = QRegion();
        invalidate(w, QRegion(QRect(QPoint(0, 0), size)), true);
        return w.surface.get();
    }
    const QSize keptUnits = w.surfaceKept.boundedTo(size);
    const QSize kept = scale.pixelSize(keptUnits.width(), keptUnits.height()).boundedTo(before.size());
    GdiSurface& surface = *w.surface;
    // Pixels a whole bitmap handed over become the store once nothing else
    // holds them, so that they can change shape in their own memory.
    if (surface.store.isNull() && !surface.image.isNull() && surface.image.isDetached()) {
        surface.store = std::move(surface.image);
        surface.image = storeView(surface.store, surface.store.size());
    }
    if (surfaceInStore(surface) && storeServes(surface.store, pixels)) {
        // The kept pixels stay where they are; only the rest is made white.
        surface.image = storeView(surface.store, pixels);
        surface.whiteBeyond(kept);
    } else if (const QSize room = storeFor(before, pixels);
               surfaceInStore(surface) && GdiResizeImage(surface.store, room.width(), room.height(),
                                                     surface.blank ? QSize() : kept)) {
        // The store changed shape in its own memory: the kept pixels moved
        // within it, and only what the window newly covers is fresh memory.
        surface.image = storeView(surface.store, pixels);
        surface.whiteBeyond(kept);
    } else {
        // Each pixel of the new store is written once: what every resize
        // since kept is copied row by row, only the rest made white. With
        // nothing to keep the new pixels stay unwritten, and take no memory,
        // until they are first drawn or shown.
        const bool blank = before.isNull() || surface.blank || kept.isEmpty();
        const QSize validBefore = surface.partlyWritten ? surface.written : before.size();
        QImage store = blank ? GdiNewUnwrittenImage(room.width(), room.height())
                             : GdiNewImage(room.width(), room.height());
        QImage image = store.isNull() ? QImage() : storeView(store, pixels);
        const bool keep = !blank && before.format() == QImage::Format_RGB32;
        const QSize copied = keep ? kept.boundedTo(image.size()) : QSize(0, 0);
        for (int y = 0; y < copied.height(); ++y)
            std::memcpy(image.scanLine(y), before.constScanLine(y), size_t(copied.width()) * sizeof(QRgb));
        surface.blank = blank && !image.isNull();
        surface.partlyWritten = false;
        if (!keep && !blank && !image.isNull() && !kept.isEmpty()) {
            QPainter p(&image);
            p.drawImage(QPoint(0, 0), before, QRect(QPoint(0, 0), kept));
        }
        // The view first: it points into the store that replaces the old one.
        surface.image = std::move(image);
        surface.store = std::move(store);
        if (!blank)
            surface.whiteBeyond((keep ? copied : kept).boundedTo(validBefore));
    }
    w.surfaceKept = size;
    // What was painted while nothing of it showed is painted again now that
    // it may.
    if (!w.coveredPaint.isEmpty()) {
        const QRegion again = w.coveredPaint;
        w.coveredPaint = QRegion();
        invalidate(w, again, true);
    }
    return w.surface.get();
}

bool coveredByChildren(const UserWindow& w, const QRegion& region)
{
    if (region.isEmpty() || !w.widget)
        return false;
    // What lies outside the client area (it shrank since) shows nowhere either.
    QRegion rest = region & QRect(QPoint(0, 0), w.clientSize);
    if (rest.isEmpty())
        return true;
    for (HWND child : w.children) {
        const UserWindow* c = UserRegistry::find(child);
        // Only the platform's own widgets paint every pixel they cover.
        if (!c || c->widgetWindow || !c->userWidget || !c->widget || c->widget->parentWidget() != w.widget ||
            !c->widget->isVisibleTo(w.widget))
            continue;
        rest -= c->widget->geometry();
        if (rest.isEmpty())
            return true;
    }
    return false;
}

void invalidate(UserWindow& w, const QRegion& region, bool erase)
{
    const QRegion r = region & QRect(QPoint(0, 0), w.clientSize);
    ++w.invalidSerial;
    if (erase)
        w.eraseBackground = true;
    if (r.isEmpty())
        return;
    w.invalid += r;
    UserQueue::wake();
}

void forget(HWND hwnd)
{
    std::shared_ptr<UserWindow> w = UserRegistry::hold(hwnd);
    if (!w)
        return;
    w->destroying = true;
    for (HWND child : std::vector<HWND>(w->children))
        forget(child);
    for (HWND h : UserRegistry::all()) {
        UserWindow* o = UserRegistry::find(h);
        if (o && o->owner == hwnd)
            forget(h);
    }
    UserInputFilter::windowDying(hwnd);
    UserQueue::forgetWindow(hwnd);
    UserPresent::sink().windowGone(hwnd);
    if (UserWindow* p = UserRegistry::find(w->parent))
        std::erase(p->children, hwnd);
    if (w->widget)
        UserRegistry::unmapWidget(w->widget);
    w->dead = true;
    w->hscroll.bar = nullptr;
    w->vscroll.bar = nullptr;
    w->userWidget = nullptr;
    UserRegistry::remove(hwnd);
}

void pushText(UserWindow& w)
{
    if (!w.widget)
        return;
    const QString text = toQString(w.text);
    if (w.widgetWindow) {
        if (w.widget->metaObject()->indexOfProperty("text") >= 0) {
            w.widget->setProperty("text", text);
            return;
        }
    }
    if (!w.parent)
        frameWidget(w)->setWindowTitle(text);
}

QWidget* frameWidget(UserWindow& w)
{
    return w.widget ? w.widget->window() : nullptr;
}

} // namespace UserWindows

ATOM RegisterClassW(const WNDCLASSW* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    if (const UserRegistry::ClassInfo* c = UserRegistry::findClass(wc->lpszClassName)) {
        // Registering the same class again with the same procedure is taken
        // as success, so independent users of one class need not coordinate.
        return c->wc.lpfnWndProc == wc->lpfnWndProc ? c->atom : 0;
    }
    UserRegistry::ClassInfo info{g_nextAtom++, std::u16string(wc->lpszClassName), *wc};
    g_classes.push_back(std::move(info));
    UserRegistry::ClassInfo& stored = g_classes.back();
    stored.wc.lpszClassName = stored.name.c_str();
    stored.wc.lpszMenuName = nullptr;
    return stored.atom;
}
