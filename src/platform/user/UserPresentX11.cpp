// The X11 side of presenting, on Qt's own connection.
#include "UserPresent.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#ifdef SLANTPAD_HAVE_XCB
#include <QSocketNotifier>

#include <sys/epoll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#endif

namespace UserPresent {

#ifdef SLANTPAD_HAVE_XCB
namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct Target {
    bool usable = false;
    uint8_t depth = 0;
    xcb_gcontext_t gc = 0;
};

// The surface's pixels are xxRRGGBB words in the machine's byte order, the
// top byte not always 0xFF: a true-colour visual of depth 24, 8 bits to a
// channel, in 32-bit pixels of that byte order takes them as they are. A
// window with alpha is left to Qt.
bool takesSurfacePixels(xcb_connection_t* c, xcb_visualid_t visual, uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                        : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != order || depth != 24)
        return false;
    bool pixels32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            pixels32 = f.data->bits_per_pixel == 32;
    if (!pixels32)
        return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return d.data->depth == depth && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

// Looked up once per window: the lookup is a round trip.
const Target& targetOf(xcb_connection_t* c, xcb_window_t window)
{
    static std::unordered_map<xcb_window_t, Target> known;
    auto [it, fresh] = known.try_emplace(window);
    Target& t = it->second;
    if (!fresh)
        return t;
    const auto attributesAsked = xcb_get_window_attributes(c, window);
    const auto geometryAsked = xcb_get_geometry(c, window);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesAsked, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    if (attributes && geometry && takesSurfacePixels(c, attributes->visual, geometry->depth)) {
        t.depth = geometry->depth;
        t.gc = xcb_generate_id(c);
        xcb_create_gc(c, t.gc, window, 0, nullptr);
        t.usable = true;
    }
    free(attributes);
    free(geometry);
    return t;
}

} // namespace

bool putImage(quintptr window, const QImage& image, const QRegion& pixels, const QPoint& offset)
{
    xcb_connection_t* c = connection();
    if (!c || !window || image.depth() != 32)
        return false;
    const Target& t = targetOf(c, xcb_window_t(window));
    if (!t.usable)
        return false;
    // Rows go out in requests no longer than the server takes, and no longer
    // than a small buffer holds.
    const size_t maxBytes = std::min<size_t>(size_t(xcb_get_maximum_request_length(c)) * 4 -
                                                 sizeof(xcb_put_image_request_t) - 4,
                                             size_t(256) * 1024);
    static std::vector<uint32_t> rows;
    const QRect bounds = image.rect();
    for (const QRect& part : pixels) {
        const QRect r = part & bounds;
        if (r.isEmpty())
            continue;
        const int w = r.width();
        const int band = int(std::max<size_t>(1, maxBytes / (size_t(w) * 4)));
        for (int y = r.top(); y <= r.bottom(); y += band) {
            const int h = std::min(band, r.bottom() + 1 - y);
            rows.resize(size_t(w) * size_t(h));
            for (int i = 0; i < h; ++i)
                std::memcpy(rows.data() + size_t(i) * size_t(w),
                            reinterpret_cast<const uint32_t*>(image.constScanLine(y + i)) + r.left(),
                            size_t(w) * 4);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window), t.gc, uint16_t(w), uint16_t(h),
                          int16_t(r.left() + offset.x()), int16_t(y + offset.y()), 0, t.depth,
                          uint32_t(rows.size() * 4), reinterpret_cast<const uint8_t*>(rows.data()));
        }
    }
    return true;
}

void flushDisplay()
{
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

void wakeWithDisplay(QObject* owner)
{
    static bool watching = false;
    xcb_connection_t* c = connection();
    if (watching || !c)
        return;
    // Edge-triggered, so that bytes Qt's reader has not yet taken do not keep
    // this thread spinning: one wake per arrival.
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    if (ep < 0)
        return;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLET;
    ev.data.fd = xcb_get_file_descriptor(c);
    if (epoll_ctl(ep, EPOLL_CTL_ADD, ev.data.fd, &ev) != 0) {
        close(ep);
        return;
    }
    watching = true;
    auto* notifier = new QSocketNotifier(ep, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [ep] {
        epoll_event events[4];
        while (epoll_wait(ep, events, 4, 0) > 0) {
        }
    });
    QObject::connect(notifier, &QObject::destroyed, [ep] {
        close(ep);
        watching = false;
    });
}

#else

bool putImage(quintptr, const QImage&, const QRegion&, const QPoint&)
{
    return false;
}

void flushDisplay() {}

void wakeWithDisplay(QObject*) {}

#endif

} // namespace UserPresent

