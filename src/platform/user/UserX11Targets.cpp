// On Qt's own connection.
#include "UserX11Targets.h"

#include <QGuiApplication>
#include <QImage>
#include <QPlatformSurfaceEvent>
#include <QRegion>

#include <algorithm>
#include <cstring>

#ifdef SLANTPAD_HAVE_XCB
#include <xcb/xcb.h>

namespace {

// Null when there is no QGuiApplication, as late in shutdown, or when Qt runs on another platform,
// so callers check it before they send a request.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The surface's pixels are xxRRGGBB words in the machine's byte order, the
// top byte not always 0xFF: a true-colour visual of depth 24, 8 bits to a
// channel, in 32-bit pixels of that byte order takes them as they are. A
// window with alpha is left to Qt.
bool takesSurfacePixels(xcb_connection_t* c, xcb_visualid_t visual, uint8_t depth)
{
    // The server's image byte order has to equal the machine's, since put() sends the words
    // unswapped.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                        : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != order || depth != 24)
        return false;
    // Depth counts the bits that carry colour, not the size of a stored pixel: a server may pack
    // depth 24 into 24 bits, which would not match the surface's 32-bit words.
    bool pixels32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            pixels32 = f.data->bits_per_pixel == 32;
    if (!pixels32)
        return false;
    // The visual is known only by its id, so the screens, depths and visuals are walked until it
    // turns up. The first match decides, and an id found nowhere counts as refused.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return d.data->depth == depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

// Copies what was drawn into a window's mirror to the window.
void showMirrored(xcb_connection_t* c, xcb_pixmap_t pixmap, quintptr window, xcb_gcontext_t gc, const QRegion& pixels)
{
    // Without a mirror, put() and fill() have drawn straight into the window and there is nothing
    // to copy.
    if (!pixmap)
        return;
    for (const QRect& r : pixels)
        xcb_copy_area(c, pixmap, xcb_drawable_t(window), gc, int16_t(r.x()), int16_t(r.y()), int16_t(r.x()),
                      int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()));
}

} // namespace

bool UserX11Targets::available()
{
    // Both are asked for: the platform by name, and a live connection to send requests on.
    return QGuiApplication::platformName() == QLatin1String("xcb") && connection();
}

UserX11Targets::~UserX11Targets()
{
    for (const auto& [hwnd, t] : m_targets)
        release(t);
}

// Frees the server's side only. The entry itself stays as it was, so callers overwrite or erase it
// afterwards, or the ids would be freed twice.
void UserX11Targets::release(const Target& t)
{
    // Without the connection the server has already freed what it held.
    xcb_connection_t* c = connection();
    if (!c)
        return;
    if (t.gc)
        xcb_free_gc(c, t.gc);
    if (t.pixmap)
        xcb_free_pixmap(c, t.pixmap);
}

// Finds or makes the entry for a key, and checks the window only when the entry is new or names
// another window. A refused window keeps its entry with a gc of 0, so later calls fail at once
// without asking the server again. Callers make sure of the connection and the window's handle
// first.
UserX11Targets::Target& UserX11Targets::targetOf(const void* key, QWindow* window)
{
    // winId() would create a native window where there is none; the callers' handle() check keeps
    // that from happening here.
    const quintptr id = window->winId();
    auto [it, fresh] = m_targets.try_emplace(key);
    Target& t = it->second;
    // The same QWindow can come back with a new native id. The mirror and gc then belong to the
    // old one, so the entry is released and starts over.
    if (!fresh && t.host == window && t.window == id)
        return t;
    release(t);
    t = Target{window, id, 0, 0, 0, QSize(), 0};
    // The entry must not outlive the native window it was checked for.
    window->installEventFilter(this);
    xcb_connection_t* c = connection();
    // Both questions are sent before either reply is awaited, which costs one round trip instead
    // of two.
    const auto attributesAsked = xcb_get_window_attributes(c, xcb_window_t(id));
    const auto geometryAsked = xcb_get_geometry(c, xcb_window_t(id));
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    if (attributes && geometry && takesSurfacePixels(c, attributes->visual, geometry->depth)) {
        t.depth = geometry->depth;
        // The mask as this connection had set it before mirror() takes exposures out of it;
        // unmirror() puts it back.
        t.eventMask = attributes->your_event_mask;
        t.gc = xcb_generate_id(c);
        xcb_create_gc(c, t.gc, xcb_window_t(id), 0, nullptr);
    }
    // xcb hands replies over as malloc'ed memory, and null for a failed request, which free()
    // accepts.
    free(attributes);
    free(geometry);
    return t;
}

// Sends the given parts of the image, shifted by `offset`, to the mirror if there is one and
// otherwise to the window. False means that nothing was sent and the caller has to show the pixels
// some other way.
bool UserX11Targets::put(const void* key, QWindow* window, const QImage& image, const QRegion& pixels,
                         const QPoint& offset)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle() || image.depth() != 32)
        return false;
    const Target& t = targetOf(key, window);
    if (!t.gc)
        return false;
    // Rows go out in requests no longer than the server takes, and no longer
    // than a small buffer holds.
    const size_t maxBytes = std::min<size_t>(size_t(xcb_get_maximum_request_length(c)) * 4 -
                                                 sizeof(xcb_put_image_request_t) - 4,
                                             size_t(256) * 1024);
    const QRect bounds = image.rect();
    for (const QRect& part : pixels) {
        const QRect r = part & bounds;
        if (r.isEmpty())
            continue;
        const int w = r.width();
        // Rows per request: at 256 KiB, a part 1000 pixels wide takes 4000 bytes a row, so 65 rows
        // go at a time and 200 rows leave as 65, 65, 65 and 5. At least one row is taken, as a
        // band of 0 would never advance the loop.
        const int band = int(std::max<size_t>(1, maxBytes / (size_t(w) * 4)));
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const int h = std::min(band, r.bottom() + 1 - y);
            // The rows are packed without gaps, as the request expects. The image's own lines can
            // be longer than the part, or than the image itself when it is a view of a larger
            // store.
            m_rows.resize(size_t(w) * size_t(h));
            for (int i = 0; i < h; ++i)
                std::memcpy(m_rows.data() + size_t(i) * size_t(w),
                            reinterpret_cast<const uint32_t*>(image.constScanLine(y + i)) + r.left(),
                            size_t(w) * 4);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(t.pixmap ? t.pixmap : t.window), t.gc,
                          uint16_t(w), uint16_t(h), int16_t(r.left() + offset.x()), int16_t(y + offset.y()), 0,
                          t.depth, uint32_t(m_rows.size() * 4), reinterpret_cast<const uint8_t*>(m_rows.data()));
        }
    }
    // The mirror has the new pixels by now; the window gets them from there, in window
    // coordinates.
    showMirrored(c, t.pixmap, t.window, t.gc, pixels.translated(offset));
    return true;
}

bool UserX11Targets::fill(const void* key, QWindow* window, const QRegion& pixels, QRgb colour)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return false;
    const Target& t = targetOf(key, window);
    if (!t.gc)
        return false;
    // Tested after the gc, so that false still means an unusable window, even for an empty region.
    if (pixels.isEmpty())
        return true;
    // The visual takes 0xRRGGBB as it is (see takesSurfacePixels).
    const uint32_t foreground = colour & 0xFFFFFFu;
    xcb_change_gc(c, t.gc, XCB_GC_FOREGROUND, &foreground);
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : pixels)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_poly_fill_rectangle(c, xcb_drawable_t(t.pixmap ? t.pixmap : t.window), t.gc, uint32_t(rects.size()),
                            rects.data());
    showMirrored(c, t.pixmap, t.window, t.gc, pixels);
    return true;
}

// Goes back to drawing straight into the window. The gc and the entry stay, so put() and fill()
// keep working.
void UserX11Targets::unmirror(const void* key)
{
    xcb_connection_t* c = connection();
    auto it = m_targets.find(key);
    if (!c || it == m_targets.end() || !it->second.pixmap || !it->second.host)
        return;
    Target& t = it->second;
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    // The back pixmap is taken off the window, or the server would go on filling exposed parts
    // with the old picture. With the event mask restored, exposes reach Qt again.
    xcb_change_window_attributes(c, xcb_window_t(t.window), XCB_CW_BACK_PIXMAP, &none);
    xcb_change_window_attributes(c, xcb_window_t(t.window), XCB_CW_EVENT_MASK, &t.eventMask);
    xcb_free_pixmap(c, t.pixmap);
    t.pixmap = 0;
    t.pixmapSize = QSize();
}

// Moves pixels within the mirror: `to` is where they end up, `delta` how far they travel. Without
// a mirror it fails, and the caller has to draw the area anew.
bool UserX11Targets::scroll(const void* key, const QRect& to, const QPoint& delta)
{
    xcb_connection_t* c = connection();
    auto it = m_targets.find(key);
    if (!c || it == m_targets.end() || !it->second.pixmap || !it->second.host)
        return false;
    const Target& t = it->second;
    const QRect bounds(QPoint(0, 0), t.pixmapSize);
    // Both the destination and its source must lie inside the mirror. In a 100x100 mirror with
    // delta (0, -10), a `to` of 100x90 at the origin is copied from y = 10; a `to` of 100x100
    // would need rows 100 to 109 and is refused.
    const QRect dst = to & bounds & bounds.translated(delta);
    if (dst != to)
        return false;
    const QPoint src = dst.topLeft() - delta;
    // Source and destination may overlap; the server copies as if the source had been read first.
    xcb_copy_area(c, t.pixmap, t.pixmap, t.gc, int16_t(src.x()), int16_t(src.y()), int16_t(dst.x()),
                  int16_t(dst.y()), uint16_t(dst.width()), uint16_t(dst.height()));
    showMirrored(c, t.pixmap, t.window, t.gc, QRegion(dst));
    return true;
}

// Gives the window a pixmap of at least `pixels` to draw in. `kept` receives the size, from the
// top left, whose earlier content survived; the caller has to draw what lies beyond it, as a new
// pixmap's content is undefined.
bool UserX11Targets::mirror(const void* key, QWindow* window, const QSize& pixels, QSize* kept)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return false;
    Target& t = targetOf(key, window);
    if (!t.gc)
        return false;
    if (t.pixmap && t.pixmapSize.width() >= pixels.width() && t.pixmapSize.height() >= pixels.height()) {
        *kept = t.pixmapSize;
        return true;
    }
    // Grown in steps, as a window being resized by hand would need anew at
    // every step otherwise.
    const QSize size = t.pixmap ? QSize(std::max(pixels.width(), t.pixmapSize.width() + t.pixmapSize.width() / 4),
                                        std::max(pixels.height(), t.pixmapSize.height() + t.pixmapSize.height() / 4))
                                : pixels;
    const xcb_pixmap_t made = xcb_generate_id(c);
    xcb_create_pixmap(c, t.depth, made, xcb_drawable_t(t.window), uint16_t(std::min(size.width(), 32767)),
                      uint16_t(std::min(size.height(), 32767)));
    *kept = QSize();
    if (t.pixmap) {
        xcb_copy_area(c, t.pixmap, made, t.gc, 0, 0, 0, 0, uint16_t(t.pixmapSize.width()),
                      uint16_t(t.pixmapSize.height()));
        xcb_free_pixmap(c, t.pixmap);
        *kept = t.pixmapSize;
    }
    // Read before the new id is stored; the old id is still in the entry although its pixmap has
    // been freed.
    const bool first = !t.pixmap;
    t.pixmap = made;
    t.pixmapSize = size;
    const uint32_t background = made;
    // Set anew for each pixmap, since the window would otherwise keep the one it replaces as its
    // background.
    xcb_change_window_attributes(c, xcb_window_t(t.window), XCB_CW_BACK_PIXMAP, &background);
    // Nothing is left for an expose to do: the server is told not to report
    // them, and Qt handles no expose and paints nothing for this window
    // (mapping it still tells Qt it is shown).
    if (first && (t.eventMask & XCB_EVENT_MASK_EXPOSURE)) {
        const uint32_t mask = t.eventMask & ~uint32_t(XCB_EVENT_MASK_EXPOSURE);
        xcb_change_window_attributes(c, xcb_window_t(t.window), XCB_CW_EVENT_MASK, &mask);
    }
    return true;
}



// Requests wait in the connection's buffer, so drawing may not show until this is called.
void UserX11Targets::flush()
{
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

#else

// Without XCB every request to draw is refused, so no entry is ever made and callers take their
// other path.
bool UserX11Targets::available()
{
    return false;
}

UserX11Targets::~UserX11Targets() = default;

void UserX11Targets::release(const Target&) {}

bool UserX11Targets::put(const void*, QWindow*, const QImage&, const QRegion&, const QPoint&)
{
    return false;
}

bool UserX11Targets::fill(const void*, QWindow*, const QRegion&, QRgb)
{
    return false;
}

bool UserX11Targets::mirror(const void*, QWindow*, const QSize&, QSize*)
{
    return false;
}

bool UserX11Targets::scroll(const void*, const QRect&, const QPoint&)
{
    return false;
}

void UserX11Targets::unmirror(const void*) {}

void UserX11Targets::flush() {}

#endif

// Drops the key's gc and mirror; a later put(), fill() or mirror() with the same key checks the
// window afresh.
void UserX11Targets::forget(const void* key)
{
    if (auto it = m_targets.find(key); it != m_targets.end()) {
        release(it->second);
        m_targets.erase(it);
    }
}

// A window that was refused has an entry too, so a returned value can carry a gc of 0, and its
// pixmap is 0 while nothing is mirrored.
std::optional<UserX11Targets::Held> UserX11Targets::held(const void* key) const
{
    auto it = m_targets.find(key);
    if (it == m_targets.end())
        return std::nullopt;
    return Held{it->second.window, it->second.gc, it->second.pixmap};
}

// Runs while the native window still exists. Several keys may share one window, so all entries are
// searched, and those whose host is already null go as well.
bool UserX11Targets::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        std::erase_if(m_targets, [&](const auto& entry) {
            const Target& t = entry.second;
            if (t.host != watched && t.host)
                return false;
            release(t);
            return true;
        });
    }
    // The event is only observed; the window still has to handle it.
    return false;
}
