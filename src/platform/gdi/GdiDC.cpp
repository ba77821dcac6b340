/*
 * Draws lines, shapes, blits and text of a device context onto a window surface, a selected bitmap
 * or a Qt paint device. Logical coordinates pass through the window and viewport extents into
 * device units, which the raster code turns into image pixels through the scale. Tools and mapping
 * live in m_state, which save and restore stack together with references to the selected objects.
 * Images are written through clip lists, while a paint device goes through QPainter with its paper
 * counted as white. Changed areas end in touched(). While a path is open, lines, rectangles and
 * text are recorded instead of painted.
 */
#include "GdiDC.h"

#include "GdiGlyphCull.h"

#include "GdiBitmap.h"
#include "GdiBrush.h"
#include "GdiFont.h"
#include "GdiFontFace.h"
#include "GdiObject.h"
#include "GdiPen.h"
#include "GdiRaster.h"
#include "GdiStock.h"
#include "GdiTextRun.h"

#include <algorithm>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPolygonF>
#include <QPageLayout>

#include <climits>
#include <cmath>

using namespace gdiraster;

namespace {

// Saturates instead of wrapping, so a coordinate mapped far out of range stays at the edge on its
// own side and does not reappear on the other.
int clampInt(__int128 v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

// v * num / den, rounded to nearest with halves away from zero.
__int128 scaleRound(__int128 v, __int128 num, __int128 den)
{
    // The half added below rounds correctly only for a positive divisor, so the sign moves to the
    // numerator first.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const __int128 p = v * num;
    // Integer division truncates toward zero, so negative products are rounded as positives and
    // negated. For 100 * -96 / 254 the product is -9600, (9600 + 127) / 254 is 38, and the result
    // is -38.
    return p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
}

int magnitude(int v) { return v < 0 ? -v : v; }

// These are the two modes whose extents a caller may set; setWindowExt and setViewportExt leave
// the others alone.
bool isScalable(int mode) { return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC; }

// Logical units per inch of the fixed modes (window extent against an inch of device).
int fixedUnitsPerInch(int mode)
{
    // Zero means the mode has no fixed scale, which setMapMode uses to fall through to its
    // isotropic case.
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

QColor qcolor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

// Registration here is paired with the unregistration in the destructor. The state has no tools
// yet; each create function calls initDefaults for that.
GdiDC::GdiDC(Kind kind) : m_kind(kind)
{
    GdiRegisterDC(this);
}

void GdiDC::initDefaults()
{
    // Each selected object carries one reference held by this state, which select, restore or the
    // destructor gives back. Running this twice on one DC would leave references that nobody
    // releases.
    m_state.pen = static_cast<GdiPen*>(GdiStock(BLACK_PEN));
    m_state.brush = static_cast<GdiBrush*>(GdiStock(WHITE_BRUSH));
    m_state.font = static_cast<GdiFont*>(GdiStock(SYSTEM_FONT));
    GdiAddRef(m_state.pen);
    GdiAddRef(m_state.brush);
    GdiAddRef(m_state.font);
    // Just a memory DC has a bitmap slot in use; the stock bitmap fills it until a real one is
    // selected.
    if (m_kind == Kind::Memory) {
        m_state.bitmap = GdiBitmap::stockBitmap();
        GdiAddRef(m_state.bitmap);
    }
}

// Takes over the resolution and scale of the compatible DC, but not its tools, mapping or clip,
// which start at their defaults.
GdiDC* GdiDC::createMemory(const GdiDC* compatible)
{
    auto* dc = new GdiDC(Kind::Memory);
    if (compatible) {
        dc->m_dpiX = compatible->m_dpiX;
        dc->m_dpiY = compatible->m_dpiY;
        // Kept for as long as the selected bitmap has no pixels; after that scale() answers with
        // the bitmap's own scale.
        dc->m_scale = compatible->scale();
    } else {
        dc->m_scale = GdiDisplayScale();
    }
    dc->initDefaults();
    return dc;
}

GdiDC* GdiDC::createSurface(std::shared_ptr<GdiSurface> surface)
{
    auto* dc = new GdiDC(Kind::Surface);
    // Ownership is shared, so the surface lives at least as long as this DC.
    dc->m_surface = std::move(surface);
    dc->initDefaults();
    return dc;
}

GdiDC* GdiDC::createDevice(QPaintDevice* device)
{
    auto painter = std::make_unique<QPainter>();
    // The painter starts before the DC is made, so a device that refuses to open leaves nothing
    // registered to undo.
    if (!painter->begin(device))
        return nullptr;
    auto* dc = new GdiDC(Kind::Device);
    // The device is borrowed, not owned: it has to outlive this DC, whose destructor still ends
    // the painter on it.
    dc->m_device = device;
    dc->m_painter = std::move(painter);
    // At least 1, because the resolution becomes a viewport extent in setMapMode and a divisor in
    // deviceCaps.
    dc->m_dpiX = std::max(1, device->logicalDpiX());
    dc->m_dpiY = std::max(1, device->logicalDpiY());
    dc->initDefaults();
    return dc;
}

GdiDC::~GdiDC()
{
    auto releaseState = [](GdiDCState& s) {
        GdiRelease(s.pen);
        GdiRelease(s.brush);
        GdiRelease(s.font);
        GdiRelease(s.bitmap);
    };
    // Saved states that were never restored hold references of their own, so they are released
    // along with the current one.
    releaseState(m_state);
    for (GdiDCState& s : m_saved)
        releaseState(s);
    if (m_painter && m_painter->isActive())
        m_painter->end();
    GdiUnregisterDC(this);
}

// ---- objects ---------------------------------------------------------------

HGDIOBJ GdiDC::select(GdiObject* object)
{
    if (!object)
        return nullptr;
    // Puts the object into its slot and hands back the handle of the one it replaces, which a
    // caller needs to select the old tool again.
    auto swap = [object](auto*& slot) -> HGDIOBJ {
        using T = std::remove_reference_t<decltype(*slot)>;
        T* old = slot;
        // The new reference is taken before the old one is dropped, so selecting the object
        // already in the slot cannot bring its count to zero in between.
        GdiAddRef(object);
        slot = static_cast<T*>(object);
        // Read before the release below, which may end the old object's life.
        HGDIOBJ h = old ? old->handle() : nullptr;
        GdiRelease(old);
        return h;
    };
    switch (object->type()) {
    case OBJ_PEN: return swap(m_state.pen);
    case OBJ_BRUSH: return swap(m_state.brush);
    case OBJ_FONT: return swap(m_state.font);
    case OBJ_BITMAP: {
        // Surfaces and paint devices bring their own pixels, so a bitmap can go into a memory DC
        // alone.
        if (m_kind != Kind::Memory)
            return nullptr;
        auto* bmp = static_cast<GdiBitmap*>(object);
        // A bitmap already selected into another DC is refused and the slot stays as it was. The
        // stock bitmap is exempt, since many DCs share it.
        if (!bmp->stock && bmp->selectedIn && bmp->selectedIn != this)
            return nullptr;
        HGDIOBJ old = swap(m_state.bitmap);
        if (!bmp->stock)
            bmp->selectedIn = this;
        return old;
    }
    default: return nullptr;
    }
}

// Gives the handle without taking a reference; null for an unknown type or an empty slot.
HGDIOBJ GdiDC::current(UINT type) const
{
    GdiObject* o = nullptr;
    switch (type) {
    case OBJ_PEN: o = m_state.pen; break;
    case OBJ_BRUSH: o = m_state.brush; break;
    case OBJ_FONT: o = m_state.font; break;
    case OBJ_BITMAP: o = m_state.bitmap; break;
    default: break;
    }
    return o ? o->handle() : nullptr;
}

int GdiDC::save()
{
    // The copy holds the same pointers as the live state, so every object needs a second reference
    // for it.
    m_saved.push_back(m_state);
    GdiAddRef(m_state.pen);
    GdiAddRef(m_state.brush);
    GdiAddRef(m_state.font);
    GdiAddRef(m_state.bitmap);
    // The new depth doubles as the level that restore accepts: the first save returns 1.
    return int(m_saved.size());
}

bool GdiDC::restore(int level)
{
    const int count = int(m_saved.size());
    // Positive levels count from the bottom and negative ones from the top. With three saved
    // states, level 2 gives index 1 and level -1 gives index 2; level 0 and anything outside the
    // stack are refused before a release happens.
    const int index = level < 0 ? count + level : level - 1;
    if (level == 0 || index < 0 || index >= count)
        return false;
    auto releaseState = [](GdiDCState& s) {
        GdiRelease(s.pen);
        GdiRelease(s.brush);
        GdiRelease(s.font);
        GdiRelease(s.bitmap);
    };
    // The live state and every state above the chosen one are dropped. The chosen one is not
    // released, because its references move into m_state below, which is also why nothing is added
    // there.
    releaseState(m_state);
    for (int i = index + 1; i < count; ++i)
        releaseState(m_saved[size_t(i)]);
    m_state = m_saved[size_t(index)];
    // Cuts off the restored entry too, so a level can be restored once.
    m_saved.resize(size_t(index));
    // The restored bitmap may differ from the one just released, so its owner is set again for the
    // check in select.
    if (m_state.bitmap && !m_state.bitmap->stock)
        m_state.bitmap->selectedIn = this;
    return true;
}

// ---- coordinates -------------------------------------------------------------

int GdiDC::setMapMode(int mode)
{
    // Zero reports failure, as no valid mode has that value; success returns the previous mode.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    const int prev = m_state.mapMode;
    m_state.mapMode = mode;
    if (mode == MM_TEXT) {
        m_state.windowExt = {1, 1};
        m_state.viewportExt = {1, 1};
    } else if (int upi = fixedUnitsPerInch(mode)) {
        m_state.windowExt = {upi, upi};
        // The negative height turns the y axis upward, as the metric and inch modes define it. In
        // MM_LOENGLISH at 96 dpi the extents are 100 and 96, so y = 50 lands at device -48.
        m_state.viewportExt = {m_dpiX, -m_dpiY};
    } else if (mode == MM_ISOTROPIC && !isScalable(prev)) {
        // Isotropic mode starts out at tenths of a millimetre when it follows a fixed mode. Coming
        // from a scalable mode it keeps the extents as they are, and anisotropic mode keeps
        // whatever extents were there before.
        m_state.windowExt = {254, 254};
        m_state.viewportExt = {m_dpiX, -m_dpiY};
    }
    return prev;
}

namespace {
// Keeps one scale in both directions: the smaller of the two.
void isotropicAdjust(const SIZE& w, SIZE& v)
{
    const __int128 wx = magnitude(w.cx), wy = magnitude(w.cy), vx = magnitude(v.cx), vy = magnitude(v.cy);
    // Compares vx/wx with vy/wy by cross multiplication, which needs no division. With a window of
    // 100 x 100 and a viewport of 200 x 100, 20000 > 10000, so the width is reduced to 100.
    if (vx * wy < vy * wx) {
        // The lower bound of 1 keeps the extent from becoming zero, which later mappings divide
        // by; the sign, and with it the axis direction, is kept.
        const int ny = std::max(1, clampInt(scaleRound(wy, vx, wx)));
        v.cy = v.cy < 0 ? -ny : ny;
    } else if (vx * wy > vy * wx) {
        const int nx = std::max(1, clampInt(scaleRound(wx, vy, wy)));
        v.cx = v.cx < 0 ? -nx : nx;
    }
}
} // namespace

bool GdiDC::setWindowExt(int cx, int cy)
{
    // A zero extent would be a zero divisor in toLogical or toDevice, so it is refused in every
    // mode.
    if (cx == 0 || cy == 0)
        return false;
    if (!isScalable(m_state.mapMode))
        return true; // fixed by the mapping mode
    // In isotropic mode this can shrink the viewport, and a later call does not grow it back. A
    // viewport of 100 x 100 becomes 100 x 50 for a window of 200 x 100, so callers should set the
    // window extent first and the viewport extent second.
    m_state.windowExt = {cx, cy};
    if (m_state.mapMode == MM_ISOTROPIC)
        isotropicAdjust(m_state.windowExt, m_state.viewportExt);
    return true;
}

bool GdiDC::setViewportExt(int cx, int cy)
{
    if (cx == 0 || cy == 0)
        return false;
    // The fixed modes report success yet ignore the values, the same as setWindowExt.
    if (!isScalable(m_state.mapMode))
        return true;
    m_state.viewportExt = {cx, cy};
    if (m_state.mapMode == MM_ISOTROPIC)
        isotropicAdjust(m_state.windowExt, m_state.viewportExt);
    return true;
}

QPoint GdiDC::toDevice(int x, int y) const
{
    // Takes off the window origin, scales by viewport over window and adds the viewport origin.
    // The subtraction and product run in 128 bits, so extreme coordinates saturate in clampInt
    // instead of overflowing.
    const GdiDCState& s = m_state;
    return QPoint(clampInt(scaleRound(__int128(x) - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x),
                  clampInt(scaleRound(__int128(y) - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y));
}

QPoint GdiDC::toLogical(int x, int y) const
{
    // The inverse of toDevice, but rounded, so a round trip need not return the same point: with
    // extents 254 and 96, logical 1 maps to device 0, which maps back to 0.
    const GdiDCState& s = m_state;
    return QPoint(clampInt(scaleRound(__int128(x) - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x),
                  clampInt(scaleRound(__int128(y) - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y));
}

// The same mapping without rounding or saturation, for paths and text, where rounding each point
// early would distort outlines.
QPointF GdiDC::toDeviceF(QPointF p) const
{
    const GdiDCState& s = m_state;
    return QPointF((p.x() - s.windowOrg.x) * s.viewportExt.cx / s.windowExt.cx + s.viewportOrg.x,
                   (p.y() - s.windowOrg.y) * s.viewportExt.cy / s.windowExt.cy + s.viewportOrg.y);
}

// Lets textOut bring the end of a text run back to logical units before it rounds.
QPointF GdiDC::toLogicalF(QPointF p) const
{
    const GdiDCState& s = m_state;
    return QPointF((p.x() - s.viewportOrg.x) * s.windowExt.cx / s.viewportExt.cx + s.windowOrg.x,
                   (p.y() - s.viewportOrg.y) * s.windowExt.cy / s.viewportExt.cy + s.windowOrg.y);
}

int GdiDC::lengthToDeviceX(int v) const
{
    // Lengths use magnitudes and no origins, so a flipped axis cannot make them negative. With
    // extents 254 and 96, a length of 10 becomes 3.78, rounded to 4.
    return clampInt(scaleRound(v, magnitude(m_state.viewportExt.cx), magnitude(m_state.windowExt.cx)));
}
int GdiDC::lengthToDeviceY(int v) const
{
    return clampInt(scaleRound(v, magnitude(m_state.viewportExt.cy), magnitude(m_state.windowExt.cy)));
}
int GdiDC::lengthToLogicalX(int v) const
{
    return clampInt(scaleRound(v, magnitude(m_state.windowExt.cx), magnitude(m_state.viewportExt.cx)));
}
int GdiDC::lengthToLogicalY(int v) const
{
    return clampInt(scaleRound(v, magnitude(m_state.windowExt.cy), magnitude(m_state.viewportExt.cy)));
}

QRect GdiDC::deviceRectOf(int l, int t, int r, int b) const
{
    // Both corners are mapped and then sorted, because a flipped axis or swapped arguments would
    // otherwise give a negative size. Right and bottom are exclusive: 0 to 10 in MM_TEXT is 10
    // units wide.
    const QPoint a = toDevice(l, t), c = toDevice(r, b);
    const int x0 = std::min(a.x(), c.x()), x1 = std::max(a.x(), c.x());
    const int y0 = std::min(a.y(), c.y()), y1 = std::max(a.y(), c.y());
    // QRect holds its size in int; keep huge rectangles representable.
    const int64_t w = int64_t(x1) - x0, h = int64_t(y1) - y0;
    return QRect(x0, y0, int(std::min<int64_t>(w, INT_MAX)), int(std::min<int64_t>(h, INT_MAX)));
}

RECT GdiDC::logicalRectOf(const QRect& d) const
{
    const QPoint a = toLogical(d.left(), d.top());
    // Uses left plus width, because QRect::right() is one less and the logical rectangle's far
    // edges are exclusive.
    const QPoint c = toLogical(d.left() + d.width(), d.top() + d.height());
    return RECT{std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
}

// Gives the drawable area in device units, not image pixels. A missing surface or bitmap gives an
// empty rectangle, to which the drawing code clips.
QRect GdiDC::deviceBounds() const
{
    switch (m_kind) {
    case Kind::Surface:
        return m_surface ? QRect(QPoint(0, 0), m_surface->scale.unitsIn(m_surface->image.size())) : QRect();
    case Kind::Memory:
        return m_state.bitmap ? QRect(QPoint(0, 0), m_state.bitmap->units()) : QRect();
    case Kind::Device:
        return m_device ? QRect(0, 0, m_device->width(), m_device->height()) : QRect();
    }
    return QRect();
}

// Tells how many image pixels make up a unit. Paint devices keep the default scale, since QPainter
// is given device units directly.
GdiScale GdiDC::scale() const
{
    switch (m_kind) {
    case Kind::Surface:
        return m_surface ? m_surface->scale : GdiScale();
    case Kind::Memory:
        return m_state.bitmap && !m_state.bitmap->image.isNull() ? m_state.bitmap->scale : m_scale;
    case Kind::Device:
        break;
    }
    return GdiScale();
}

int GdiDC::deviceCaps(int index) const
{
    QRect b = deviceBounds();
    int w = b.width(), h = b.height();
    // The stock bitmap has no pixels but reports a size of 1 x 1.
    if (m_kind == Kind::Memory && m_state.bitmap && m_state.bitmap->stock)
        w = h = 1;
    switch (index) {
    case PLANES: return 1;
    case BITSPIXEL: return 32;
    case LOGPIXELSX: return m_dpiX;
    case LOGPIXELSY: return m_dpiY;
    case HORZRES: return w;
    case VERTRES: return h;
    // Converts pixels to millimetres as w / dpi * 25.4, in integers: 1920 at 96 dpi is 1920 * 254
    // / 960 = 508.
    case HORZSIZE: return m_kind == Kind::Device ? m_device->widthMM() : MulDiv(w, 254, m_dpiX * 10);
    case VERTSIZE: return m_kind == Kind::Device ? m_device->heightMM() : MulDiv(h, 254, m_dpiY * 10);
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: {
        // The cast gives null for a missing device or one without pages; such a DC then reports
        // its whole size and zero offsets.
        if (auto* paged = dynamic_cast<QPagedPaintDevice*>(m_device)) {
            // The paper and the printable area in device pixels; drawing
            // starts at the printable area's corner.
            const QPageLayout layout = paged->pageLayout();
            const int dpi = m_device->logicalDpiX();
            const QRect paper = layout.fullRectPixels(dpi);
            const QRect page = layout.paintRectPixels(dpi);
            switch (index) {
            case PHYSICALWIDTH: return paper.width();
            case PHYSICALHEIGHT: return paper.height();
            // The distance from the paper's edge to the printable area, which is the left margin
            // in pixels.
            case PHYSICALOFFSETX: return page.left() - paper.left();
            default: return page.top() - paper.top();
            }
        }
        if (index == PHYSICALWIDTH)
            return w;
        if (index == PHYSICALHEIGHT)
            return h;
        return 0;
    }
    default: return 0;
    }
}

// Lists the paintable areas in device units: the bounds, cut by the DC's clip and, on a surface,
// by the parts of its device clip. An empty list means that nothing can be painted.
void GdiDC::clipRects(std::vector<QRect>& out) const
{
    out.clear();
    QRect base = deviceBounds();
    if (m_state.hasClip)
        base &= m_state.clip;
    if (base.isEmpty())
        return;
    // An empty m_deviceClip means no restriction, not a clip that hides everything.
    if (m_kind == Kind::Surface && !m_deviceClip.isEmpty()) {
        for (const QRect& r : m_deviceClip) {
            const QRect c = r & base;
            if (!c.isEmpty())
                out.push_back(c);
        }
    } else {
        out.push_back(base);
    }
}

void GdiDC::pixelClipRects(std::vector<QRect>& out) const
{
    // The same areas in image pixels, as SpanWriter and bltRop3 need them; at unit scale the two
    // lists are equal.
    clipRects(out);
    const GdiScale s = scale();
    if (!s.isUnit())
        for (QRect& r : out)
            r = s.pixels(r);
}

// Puts one box around all clip parts, in logical coordinates, and tells by its result whether that
// box is the clip itself or merely surrounds several parts.
int GdiDC::clipBox(RECT* out) const
{
    std::vector<QRect> rects;
    clipRects(rects);
    QRect box;
    for (const QRect& r : rects)
        box |= r;
    if (box.isEmpty()) {
        *out = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    *out = logicalRectOf(box);
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int GdiDC::intersectClip(int l, int t, int r, int b)
{
    const QRect d = deviceRectOf(l, t, r, b);
    // The clip can shrink here but not grow; to widen it, a caller restores a state saved earlier.
    m_state.clip = m_state.hasClip ? (m_state.clip & d) : d;
    // Stays set even when the intersection is empty. This separates a clip that hides everything
    // from having no clip.
    m_state.hasClip = true;
    RECT dummy;
    // Called for the region type alone; the box is thrown away.
    return clipBox(&dummy);
}

// ---- targets -----------------------------------------------------------------

QImage* GdiDC::image()
{
    QImage* img = nullptr;
    if (m_kind == Kind::Surface && m_surface) {
        // bitBlt may skip writing white onto a surface, so the surface has to settle its white
        // areas before anyone reads or draws on the pixels.
        m_surface->whiten();
        img = &m_surface->image;
    } else if (m_kind == Kind::Memory && m_state.bitmap)
        img = &m_state.bitmap->image;
    // Null for the stock bitmap, so callers that touch pixels have to test for it.
    if (!img || img->isNull())
        return nullptr;
    // The raster code reads and writes pixels as 32-bit words, so an image in another format is
    // converted in place first.
    if (img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32 &&
        img->format() != QImage::Format_ARGB32_Premultiplied)
        *img = img->convertToFormat(QImage::Format_RGB32);
    return img;
}

const QImage* GdiDC::image() const
{
    // Reading can still whiten or convert the image, hence the cast: the object changes although
    // the call is const.
    return const_cast<GdiDC*>(this)->image();
}

bool GdiDC::newPage()
{
    auto* paged = dynamic_cast<QPagedPaintDevice*>(m_device);
    return paged && paged->newPage();
}

QPainter* GdiDC::painter()
{
    if (!m_painter || !m_painter->isActive())
        return nullptr;
    // Set on each call, because select, restore or intersectClip may have changed the state since
    // the painter was last used.
    if (m_state.hasClip)
        m_painter->setClipRect(m_state.clip);
    else
        m_painter->setClipping(false);
    // Shapes keep hard edges, as on the raster path; paintGlyphs turns smoothing on for itself and
    // restores the painter afterwards.
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    return m_painter.get();
}

void GdiDC::touched(const QRect& r0)
{
    // Takes device units. Drawing methods call this after their pixels are written, so that a
    // handler reading the surface finds the new content.
    const QRect r = r0 & deviceBounds();
    if (r.isEmpty())
        return;
    // The accumulated bounds take the area before the clip is applied, while the change reports
    // below are cut by it.
    if (m_boundsEnabled)
        m_bounds |= r;
    if (m_kind == Kind::Surface && m_surface && m_surface->changed) {
        // Each part of the clip on its own: a paint of the strip a resize
        // uncovered shows that strip, not the whole box around it.
        clipRects(m_clipScratch);
        // Walks a member vector that clipRects refills, so a change handler must not draw through
        // this same DC.
        for (const QRect& c : m_clipScratch) {
            const QRect changed = r & c;
            if (!changed.isEmpty())
                m_surface->changed(changed);
        }
    }
}

uint32_t GdiDC::penPixel() const
{
    return m_state.pen ? toPixel(m_state.pen->color) : 0;
}

COLORREF GdiDC::overPaper(COLORREF colour) const
{
    // Works out what a raster operation leaves on white paper, since a printer cannot be read
    // back: an XOR of red with white gives cyan.
    return fromPixel(rop2Apply(m_state.rop2, toPixel(colour), 0xFFFFFF));
}

int GdiDC::fontDeviceHeight(int h) const
{
    // A height of zero asks the font for its default size, so it has to pass unchanged.
    if (h == 0)
        return 0;
    // The sign tells cell height from character height and survives the scaling: -100 with extents
    // 100 and 96 becomes -96. The minimum of 1 keeps a tiny font from turning into the default
    // size.
    const int d = std::max(1, lengthToDeviceY(magnitude(h)));
    return h < 0 ? -d : d;
}

// ---- primitives --------------------------------------------------------------

QRect GdiDC::fillDeviceRect(const QRect& r0, uint32_t colour, bool throughRop2, int rop2)
{
    // Takes and returns device units. The returned area is not yet reported; callers join such
    // areas and pass them to touched().
    const QRect r = r0 & deviceBounds();
    if (r.isEmpty())
        return QRect();
    if (m_kind == Kind::Device) {
        // The operation leaves the destination as it is, so nothing is painted, though the area is
        // still returned.
        if (throughRop2 && rop2 == R2_NOP)
            return r;
        const COLORREF c = throughRop2 ? fromPixel(rop2Apply(rop2, colour, 0xFFFFFF)) : fromPixel(colour);
        if (QPainter* p = painter())
            p->fillRect(r, qcolor(c));
        return r;
    }
    // Must run before the SpanWriter is built, which works from this member list.
    pixelClipRects(m_pixelClips);
    // The raster operation and colour are reduced to one mask for the whole fill, so no pixel has
    // to choose its operation again.
    SpanWriter w(image(), m_pixelClips, throughRop2 ? rop2Mask(rop2, colour) : copyMask(colour));
    w.fill(scale().pixels(r));
    return r;
}

QRect GdiDC::fillConvex(const QPointF* v, int n, uint32_t colour, bool throughRop2)
{
    if (m_kind == Kind::Device) {
        if (QPainter* p = painter()) {
            const COLORREF c = throughRop2 ? overPaper(fromPixel(colour)) : fromPixel(colour);
            // Skips the polygon for R2_NOP, which would otherwise paint the paper's white over
            // what is already printed.
            if (!(throughRop2 && m_state.rop2 == R2_NOP)) {
                p->setPen(Qt::NoPen);
                p->setBrush(qcolor(c));
                p->drawPolygon(v, n);
            }
        }
        QRectF box;
        // Each corner counts as a 1 x 1 box, because a union of bare points would stay empty.
        for (int i = 0; i < n; ++i)
            box |= QRectF(v[i], QSizeF(1, 1));
        return box.toAlignedRect() & deviceBounds();
    }
    pixelClipRects(m_pixelClips);
    SpanWriter w(image(), m_pixelClips, throughRop2 ? rop2Mask(m_state.rop2, colour) : copyMask(colour));
    const GdiScale s = scale();
    auto span = [&](int y, int x0, int x1) { w.span(y, x0, x1); };
    // With one pixel per unit, units and pixels agree and the polygon needs no conversion.
    if (s.isUnit()) {
        rasterConvex(v, n, deviceBounds(), span);
        return w.touched();
    }
    // Shapes with edges of their own (wide lines, turned cells) are scan
    // converted on the pixels themselves.
    std::vector<QPointF> pv(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i)
        pv[size_t(i)] = s.samplePoint(v[i]);
    rasterConvex(pv.data(), n, s.pixels(deviceBounds()), span);
    // Spans were written in pixels, but callers work in units, so the touched area is converted
    // back.
    return s.units(w.touched());
}

QRect GdiDC::wideLine(QPoint a, QPoint b, int width)
{
    // Pens that are not extended have round ends. The pen must not be null; lineTo checks that
    // before it calls.
    const DWORD cap = m_state.pen->extended ? m_state.pen->endCap() : PS_ENDCAP_ROUND;
    const double half = width / 2.0;
    const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
    const double len = std::hypot(dx, dy);
    std::vector<QPointF> poly;
    // Without a length there is no direction to divide by, so a dot is built from the cap: nothing
    // for flat, a square or a circle otherwise.
    if (len == 0) {
        if (cap == PS_ENDCAP_FLAT)
            return QRect();
        if (cap == PS_ENDCAP_SQUARE) {
            poly = {QPointF(a.x() - half, a.y() - half), QPointF(a.x() + half, a.y() - half),
                    QPointF(a.x() + half, a.y() + half), QPointF(a.x() - half, a.y() + half)};
        } else {
            // Sixteen steps of pi / 8 make one full turn.
            for (int i = 0; i < 16; ++i) {
                const double t = i * M_PI / 8;
                poly.emplace_back(a.x() + half * std::cos(t), a.y() + half * std::sin(t));
            }
        }
    } else {
        // For a line from (0,0) to (10,0) of width 4, u is (1,0) and n is (0,2). Square caps then
        // give the corners (-2,2), (12,2), (12,-2) and (-2,-2).
        const double ux = dx / len, uy = dy / len; // along the line
        const double nx = -uy * half, ny = ux * half; // across, half the width
        if (cap == PS_ENDCAP_ROUND) {
            // Two half circles joined: still convex.
            constexpr int kSteps = 8;
            // The angle of n. Walking down half a turn from it passes through the line's own
            // direction, so the arc bulges outward past b; the second loop does the same past a.
            const double base = std::atan2(ny, nx);
            for (int i = 0; i <= kSteps; ++i) { // around the end, from +n to -n
                const double t = base - i * M_PI / kSteps;
                poly.emplace_back(b.x() + half * std::cos(t), b.y() + half * std::sin(t));
            }
            for (int i = 0; i <= kSteps; ++i) {
                const double t = base + M_PI - i * M_PI / kSteps;
                poly.emplace_back(a.x() + half * std::cos(t), a.y() + half * std::sin(t));
            }
        } else {
            // A square cap lengthens the line by half its width at both ends, and a flat one
            // leaves it as it is.
            const double ex = cap == PS_ENDCAP_SQUARE ? ux * half : 0;
            const double ey = cap == PS_ENDCAP_SQUARE ? uy * half : 0;
            poly = {QPointF(a.x() - ex + nx, a.y() - ey + ny), QPointF(b.x() + ex + nx, b.y() + ey + ny),
                    QPointF(b.x() + ex - nx, b.y() + ey - ny), QPointF(a.x() - ex - nx, a.y() - ey - ny)};
        }
    }
    return fillConvex(poly.data(), int(poly.size()), penPixel(), true);
}

bool GdiDC::moveTo(int x, int y, POINT* old)
{
    if (old)
        *old = m_state.position;
    m_state.position = {x, y};
    // The path follows the current position, so both have to move together or the next recorded
    // line would start elsewhere.
    if (m_path.open())
        m_path.moveTo(toDeviceF(QPointF(x, y)));
    return true;
}

bool GdiDC::lineTo(int x, int y)
{
    const POINT from = m_state.position;
    // Moves before any drawing decision, so the position advances also with a null pen or into a
    // path.
    m_state.position = {x, y};
    if (m_path.open()) {
        m_path.lineTo(toDeviceF(QPointF(x, y)), toDeviceF(QPointF(from.x, from.y)));
        return true;
    }
    const GdiPen* pen = m_state.pen;
    if (!pen || pen->isNull())
        return true;
    const QPoint a = toDevice(from.x, from.y), b = toDevice(x, y);
    if (pen->isWide()) {
        // The pen width is scaled by the horizontal extents whatever the line's direction, and is
        // at least one unit.
        touched(wideLine(a, b, std::max(1, lengthToDeviceX(pen->width))));
        return true;
    }
    if (m_kind == Kind::Device) {
        if (QPainter* p = painter()) {
            if (m_state.rop2 != R2_NOP) {
                // A QPen of width 0 is cosmetic: one device pixel wide under any transformation.
                QPen qp(qcolor(overPaper(pen->color)), 0);
                qp.setCapStyle(Qt::FlatCap);
                p->setPen(qp);
                p->drawLine(a, b);
            }
        }
        touched(QRect(a, b).normalized());
        return true;
    }
    const QRect limit = deviceBounds();
    pixelClipRects(m_pixelClips);
    SpanWriter w(image(), m_pixelClips, rop2Mask(m_state.rop2, penPixel()));
    const GdiScale s = scale();
    if (s.isUnit()) {
        rasterLine(a, b, limit, [&](int px, int py) {
            // Checked for each point, so a stray point of the line outside the bounds is not
            // written.
            if (limit.contains(px, py))
                w.span(py, px, px + 1);
        });
        touched(w.touched());
        return true;
    }
    // A thin line is a line of units, each unit its block of pixels.
    rasterLine(a, b, limit, [&](int px, int py) {
        if (!limit.contains(px, py))
            return;
        // One unit may cover several pixels. The block is written row by row, and right() + 1
        // turns QRect's inclusive edge into the exclusive end that span takes.
        const QRect block = s.pixels(QRect(px, py, 1, 1));
        for (int y = block.top(); y <= block.bottom(); ++y)
            w.span(y, block.left(), block.right() + 1);
    });
    touched(s.units(w.touched()));
    return true;
}

bool GdiDC::rectangle(int l, int t, int r, int b)
{
    const QRect d = deviceRectOf(l, t, r, b);
    if (m_path.open()) {
        // QRect's right and bottom are inclusive, so the recorded corners lie one unit inside the
        // given edges: 0 to 10 is recorded as 0 to 9.
        const QPointF pts[4] = {QPointF(d.left(), d.top()), QPointF(d.right(), d.top()),
                                QPointF(d.right(), d.bottom()), QPointF(d.left(), d.bottom())};
        m_path.polygon(pts, 4);
        return true;
    }
    if (d.isEmpty())
        return true;
    const GdiPen* pen = m_state.pen && !m_state.pen->isNull() ? m_state.pen : nullptr;
    const GdiBrush* brush = m_state.brush && !m_state.brush->isNull() ? m_state.brush : nullptr;
    const int rop2 = m_state.rop2;
    if (!pen) {
        // Without an outline the interior still ends one short of right and bottom.
        if (brush)
            touched(fillDeviceRect(QRect(d.left(), d.top(), d.width() - 1, d.height() - 1), toPixel(brush->color), true, rop2));
        return true;
    }
    // The outline is centred on the edge, with the odd unit going right and down. For edges 0 to 9
    // and width 3, outer runs from -1 to 10 and inner from 2 to 7.
    const int w = pen->isWide() ? std::max(1, lengthToDeviceX(pen->width)) : 1;
    const QRect outer(QPoint(d.left() - (w - 1) / 2, d.top() - (w - 1) / 2),
                      QPoint(d.right() + w / 2, d.bottom() + w / 2));
    const QRect inner = outer.adjusted(w, w, -w, -w);
    const uint32_t pc = toPixel(pen->color);
    // The outline is so wide that its bands meet; one fill of the outer box replaces them and no
    // interior is left for the brush.
    if (inner.isEmpty()) {
        touched(fillDeviceRect(outer, pc, true, rop2));
        return true;
    }
    QRect changed;
    if (brush)
        changed |= fillDeviceRect(inner, toPixel(brush->color), true, rop2);
    // The outline: the outer box less the inner one, as four bands.
    changed |= fillDeviceRect(QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), inner.top() - 1)), pc, true, rop2);
    // The bands do not overlap: top and bottom take the full width, the sides just the rows
    // between. A corner hit twice under an XOR operation would return to its old colour.
    changed |= fillDeviceRect(QRect(QPoint(outer.left(), inner.bottom() + 1), QPoint(outer.right(), outer.bottom())), pc, true, rop2);
    changed |= fillDeviceRect(QRect(QPoint(outer.left(), inner.top()), QPoint(inner.left() - 1, inner.bottom())), pc, true, rop2);
    changed |= fillDeviceRect(QRect(QPoint(inner.right() + 1, inner.top()), QPoint(outer.right(), inner.bottom())), pc, true, rop2);
    touched(changed);
    return true;
}

bool GdiDC::fillRect(const RECT& rect, COLORREF colour)
{
    // The colour is written as given, past the brush and the drawing mode.
    touched(fillDeviceRect(deviceRectOf(rect.left, rect.top, rect.right, rect.bottom), toPixel(colour), false, R2_COPYPEN));
    return true;
}

bool GdiDC::patBlt(int x, int y, int w, int h, DWORD rop)
{
    // An operation that needs a source is refused, since there is none to pass on to bitBlt.
    if (rop3UsesSource(rop3Index(rop)))
        return false;
    return bitBlt(x, y, w, h, nullptr, 0, 0, rop);
}

// Copies without stretching: the destination rectangle gives the size, and the source gives just a
// starting point. True also covers cases where nothing is drawn, such as an empty or fully clipped
// area.
bool GdiDC::bitBlt(int x, int y, int w, int h, GdiDC* src, int xs, int ys, DWORD rop)
{
    const int idx = rop3Index(rop);
    const bool useS = rop3UsesSource(idx);
    if (useS && !src)
        return false;
    if (w == 0 || h == 0)
        return true;
    // The far corner is added up in 64 bits and clamped, so x + w cannot overflow int.
    const QRect dr = deviceRectOf(x, y, int(std::clamp<int64_t>(int64_t(x) + w, INT_MIN, INT_MAX)),
                                  int(std::clamp<int64_t>(int64_t(y) + h, INT_MIN, INT_MAX)));
    QRect target = dr & deviceBounds();
    QPoint sp; // source device point matching dr's top-left
    const QImage* simg = nullptr;
    if (useS) {
        if (src->kind() == Kind::Device)
            return false; // a printer cannot be read back
        simg = src->image();
        if (!simg)
            return true; // no pixels to copy (stock or refused bitmap): nothing changes
        const QRect sr = src->deviceRectOf(xs, ys, int(std::clamp<int64_t>(int64_t(xs) + w, INT_MIN, INT_MAX)),
                                           int(std::clamp<int64_t>(int64_t(ys) + h, INT_MIN, INT_MAX)));
        sp = sr.topLeft();
        // Limits the copy to units the source really has. Reading 100 units from x = 20 of a
        // bitmap 50 wide leaves 30, and the target shrinks to match.
        const QRect srcAvail = QRect(sp, dr.size()) & src->deviceBounds();
        target &= srcAvail.translated(dr.topLeft() - sp);
    }
    if (target.isEmpty())
        return true;
    if (useS && takesWholePicture(target, *src, *simg, sp - dr.topLeft(), idx)) {
        touched(target);
        return true;
    }
    // A null brush counts as black in operations that use a pattern.
    const uint32_t pattern = m_state.brush && !m_state.brush->isNull() ? toPixel(m_state.brush->color) : 0;

    if (m_kind == Kind::Device) {
        // Trimming may have moved the target's corner, so the source rectangle moves by the same
        // amount.
        const QRect sourcePixels =
            useS ? src->scale().pixels(QRect(sp + (target.topLeft() - dr.topLeft()), target.size())) : QRect();
        deviceBlt(target, useS ? simg : nullptr, sourcePixels, pattern, idx);
        touched(target);
        return true;
    }

    // 0xFF is WHITENESS and 0xF0 is PATCOPY; the latter yields white just when the brush is white.
    const bool white = idx == 0xFF || (idx == 0xF0 && (pattern & 0xFFFFFFu) == 0xFFFFFFu);
    if (!useS && white && m_kind == Kind::Surface && m_surface && m_surface->blank) {
        // White on white (a new window's background erased): the pixels may
        // stay unwritten.
        touched(target);
        return true;
    }
    if (!useS && white && m_kind == Kind::Surface && m_surface && m_surface->partlyWritten) {
        // White where a grown window counts white already: nothing to write.
        pixelClipRects(m_pixelClips);
        const QRect written(QPoint(0, 0), m_surface->written);
        const QRect pixels = scale().pixels(target);
        // The shortcut holds when no paintable part of the target reaches the pixels already
        // written; one overlap is enough to need the real fill.
        if (std::none_of(m_pixelClips.begin(), m_pixelClips.end(),
                         [&](const QRect& c) { return (pixels & c).intersects(written); })) {
            touched(target);
            return true;
        }
    }
    QImage* dimg = image();
    if (!dimg)
        return true;
    // A surface may share its storage with a bitmap after takesWholePicture. Detached first, equal
    // pointers below mean a copy within one image.
    dimg->bits(); // detach before comparing storage
    const GdiScale ds = scale();
    const QRect pixels = ds.pixels(target);
    pixelClipRects(m_pixelClips);
    if (!simg) {
        for (const QRect& c : m_pixelClips)
            bltRop3(*dimg, pixels & c, nullptr, QPoint(), pattern, idx);
        touched(target);
        return true;
    }
    const GdiScale ss = src->scale();
    const QPoint d = sp - dr.topLeft(); // source units = destination units + d
    QImage copy;
    QPoint shift; // source pixel = destination pixel + shift
    // Equal scales alone are not enough, as the shift must also be whole in pixels: at three
    // pixels per two units, 2 units are 3 pixels but 1 unit is 1.5.
    if (ss == ds && ds.wholeShift(d.x()) && ds.wholeShift(d.y())) {
        shift = QPoint(ds.shift(d.x()), ds.shift(d.y()));
        if (simg->constBits() == dimg->constBits()) {
            // Same pixels on both sides: read from a copy so overlap cannot smear.
            copy = simg->copy(pixels.translated(shift));
            simg = &copy;
            // The copy starts at (0,0), so destination pixel topLeft has to read its first pixel.
            shift = -pixels.topLeft();
        }
    } else {
        // Leaves before resampling when the source area has no pixels, since sampling clamps to
        // the image and would repeat its edge.
        if ((ss.pixels(target.translated(d)) & simg->rect()).isEmpty())
            return true;
        copy = resampled(*simg, ss, ds, pixels, d);
        simg = &copy;
        shift = -pixels.topLeft();
    }
    for (const QRect& c : m_pixelClips) {
        const QRect r = pixels & c;
        if (!r.isEmpty())
            bltRop3(*dimg, r, simg, r.topLeft() + shift, pattern, idx);
    }
    touched(target);
    return true;
}

bool GdiDC::takesWholePicture(const QRect& target, const GdiDC& src, const QImage& picture, QPoint shift, int idx)
{
    // A plain copy of a whole bitmap onto the whole of a surface, pixel for
    // pixel: the surface shares the bitmap's pixels instead. Whichever side
    // is drawn on next gets its own copy then; the paint buffer is deleted
    // right after its copy, so most often nobody ever copies.
    if (idx != 0xCC || m_kind != Kind::Surface || !m_surface || src.m_kind != Kind::Memory || !shift.isNull() ||
        src.scale() != scale() || target != deviceBounds())
        return false;
    QImage& surface = m_surface->image;
    if (picture.size() != surface.size() || picture.format() != QImage::Format_RGB32 ||
        surface.format() != QImage::Format_RGB32 || scale().pixels(target) != surface.rect())
        return false;
    clipRects(m_clipScratch);
    // The clip has to be one part that covers the whole target; otherwise sharing would also
    // replace pixels outside the clip.
    if (m_clipScratch.size() != 1 || m_clipScratch.front() != target)
        return false;
    // QImage shares its data until one side is written, so this assignment copies no pixels.
    surface = picture;
    m_surface->store = QImage();
    // The surface's records must follow its new pixels, because bitBlt reads blank, partlyWritten
    // and written to decide whether a white fill can be skipped.
    m_surface->allWritten();
    return true;
}

void GdiDC::deviceBlt(const QRect& target, const QImage* source, const QRect& sourcePixels, uint32_t pattern,
                      int idx)
{
    QPainter* p = painter();
    // 0xAA is the operation that keeps the destination, so there is nothing to send.
    if (!p || idx == 0xAA)
        return;
    if (!source) {
        p->fillRect(target, qcolor(fromPixel(rop3Apply(idx, pattern, 0, 0xFFFFFF))));
        return;
    }
    // A separate copy, so that combining the pixels below leaves the source bitmap unchanged.
    QImage piece = source->copy(sourcePixels);
    if (idx != 0xCC) {
        // Printers have no pixels to combine with: the paper counts as white.
        for (int yy = 0; yy < piece.height(); ++yy) {
            auto* row = reinterpret_cast<uint32_t*>(piece.scanLine(yy));
            for (int xx = 0; xx < piece.width(); ++xx)
                row[xx] = rop3Apply(idx, pattern, row[xx], 0xFFFFFF) | 0xFF000000;
        }
    }
    // Fits the piece into the target, so a source with more pixels than units keeps its detail on
    // paper.
    p->drawImage(target, piece);
}

QImage GdiDC::resampled(const QImage& source, const GdiScale& ss, const GdiScale& ds, const QRect& pixels, QPoint d)
{
    // The grids do not line up (another ratio, or a shift that is not a
    // whole number of pixels at this one): each pixel takes the source pixel
    // under its centre, kept within the pixels of the unit it comes from, so
    // what was drawn by units arrives by units.
    auto sourceOf = [&](int p, int shift) {
        // Finds the destination pixel's unit and moves it by the shift to the source unit. The
        // clamp then stops the sample from slipping into a neighbouring unit through rounding.
        const int unit = ds.unitOf(p) + shift;
        return std::clamp(ds.sourcePixel(p, shift, ss), ss.pixel(unit), ss.pixel(int64_t(unit) + 1) - 1);
    };
    QImage copy(pixels.size(), QImage::Format_RGB32);
    std::vector<int> columns(size_t(pixels.width()));
    // Columns are the same for every row, so they are worked out once.
    for (int x = 0; x < pixels.width(); ++x)
        columns[size_t(x)] = std::clamp(sourceOf(pixels.left() + x, d.x()), 0, source.width() - 1);
    for (int y = 0; y < pixels.height(); ++y) {
        const int sy = std::clamp(sourceOf(pixels.top() + y, d.y()), 0, source.height() - 1);
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(sy));
        auto* out = reinterpret_cast<uint32_t*>(copy.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            out[x] = in[columns[size_t(x)]] | 0xFF000000u;
    }
    return copy;
}

// Builds the transform from the run's own coordinates, with the baseline at y = 0, to device
// units. textOut and textPathBounds share it, so measured and drawn text agree.
QTransform GdiDC::textPlacement(const GdiFontFace& face, const GdiTextRun& run, POINT ref, double* oyOut) const
{
    // Escapement is in tenths of a degree, counterclockwise: 900 is a quarter turn upward.
    const double angle = m_state.font->escapement() / 10.0;
    const UINT align = m_state.textAlign;
    double ox = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so the full value is tested first; TA_BASELINE and
    // TA_BOTTOM below overlap the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        ox = -run.advance / 2;
    else if (align & TA_RIGHT)
        ox = -run.advance;
    // By default the reference point is the top of the cell, which puts the baseline one ascent
    // below it.
    double oy = face.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        oy = 0;
    else if (align & TA_BOTTOM)
        oy = -face.descent;
    const QPointF origin = toDeviceF(QPointF(ref.x, ref.y));
    QTransform t;
    t.translate(origin.x(), origin.y());
    // Negated because Qt turns clockwise when y points down. The alignment shift is added last and
    // so applies first, which makes it turn with the text.
    t.rotate(-angle);
    t.translate(ox, oy);
    if (oyOut)
        *oyOut = oy;
    return t;
}

bool GdiDC::textOut(int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count)
{
    if (count < 0 || (count > 0 && !text))
        return false;
    const bool inPath = m_path.open();
    QRect changed;
    // The opaque rectangle is painted even for an empty text, but not while a path records.
    if ((options & ETO_OPAQUE) && rect && !inPath)
        changed = fillDeviceRect(deviceRectOf(rect->left, rect->top, rect->right, rect->bottom), toPixel(m_state.bkColor), false, R2_COPYPEN);
    if (count == 0) {
        touched(changed);
        return true;
    }
    const GdiFont* font = m_state.font;
    if (!font)
        return false;
    const GdiFontFace& face = font->face(fontDeviceHeight(font->logFont.lfHeight));
    const GdiTextRun& run = GdiTextRun::get(face, QString::fromUtf16(text, count));

    const UINT align = m_state.textAlign;
    POINT ref{x, y};
    // The current position replaces the x and y arguments.
    if (align & TA_UPDATECP)
        ref = m_state.position;
    double oy = 0;
    const QTransform t = textPlacement(face, run, ref, &oy);
    if (align & TA_UPDATECP) {
        // The current position moves along the (turned) baseline.
        const QPointF next = toLogicalF(t.map(QPointF(run.advance, -oy)));
        // Passing -oy above cancels the vertical alignment shift, so the position stays on the
        // reference line and left-aligned text moves it by its advance. Centred text leaves it
        // where it was.
        if ((align & TA_CENTER) != TA_CENTER)
            m_state.position = {LONG(std::lround(next.x())), LONG(std::lround(next.y()))};
    }

    if (inPath) {
        const GdiTextRun::Outline& o = run.outline();
        m_path.addFigures(o.points, o.types, t);
        return true;
    }

    // The character cell, turned with the text.
    const QPointF cell[4] = {t.map(QPointF(0, -face.ascent)), t.map(QPointF(run.advance, -face.ascent)),
                             t.map(QPointF(run.advance, face.descent)), t.map(QPointF(0, face.descent))};
    // Drawn as a polygon, because a turned cell is no upright rectangle, and without the drawing
    // mode.
    if (m_state.bkMode == OPAQUE)
        changed |= fillConvex(cell, 4, toPixel(m_state.bkColor), false);

    // Ink can reach outside the cell, as slanted letters do, so the reported area covers both,
    // with one unit to spare for smoothed edges.
    QRectF box = t.mapRect(run.inkBox).adjusted(-1, -1, 1, 1);
    for (const QPointF& p : cell)
        box |= QRectF(p, QSizeF(1, 1));

    // Glyphs are drawn on the pixels themselves, at the full resolution of
    // the image.
    const GdiScale s = scale();
    // Qt applies the left factor first: the text is placed in units and then scaled to pixels.
    const QTransform pt = s.isUnit() ? t : t * s.transform();
    // Also fills m_pixelClips, which paintGlyphs reads, so this order has to stay.
    const GlyphTarget target = glyphTarget(options, rect);
    if (target.nothing) {
        touched(changed);
        return true;
    }
    // Where only a small part of the line may be painted (a keystroke's
    // change), glyphs that cannot reach it are left out: they would put no
    // pixel there, and a line none of whose glyphs reaches it is not drawn.
    const std::vector<GdiGlyphPart> parts = GdiGlyphCull(face, run, pt, target.visible).parts();
    paintGlyphs(parts, target.image, face.antialiased, pt, target.hasClipped ? &target.clipped : nullptr);

    QRect touchedBox = box.toAlignedRect();
    // Glyphs were clipped to the rectangle, so the report is cut to it as well.
    if ((options & ETO_CLIPPED) && rect)
        touchedBox &= deviceRectOf(rect->left, rect->top, rect->right, rect->bottom);
    touched(changed | touchedBox);
    return true;
}

GdiDC::GlyphTarget GdiDC::glyphTarget(UINT options, const RECT* rect)
{
    GlyphTarget target;
    const GdiScale s = scale();
    if (m_kind != Kind::Device) {
        target.image = image();
        if (target.image) {
            pixelClipRects(m_pixelClips);
            // Returning here guarantees paintGlyphs a clip list with at least one entry when there
            // is an image.
            if (m_pixelClips.empty()) {
                target.nothing = true;
                return target;
            }
            // One box around all clip parts, used for leaving out glyphs; the exact clip is
            // applied while painting.
            QRect bound;
            for (const QRect& c : m_pixelClips)
                bound |= c;
            target.visible = QRectF(bound);
        }
    }
    if ((options & ETO_CLIPPED) && rect) {
        target.hasClipped = true;
        target.clipped = s.pixels(deviceRectOf(rect->left, rect->top, rect->right, rect->bottom));
        if (!target.visible.isNull())
            target.visible &= QRectF(target.clipped);
    }
    return target;
}

void GdiDC::paintGlyphs(const std::vector<GdiGlyphPart>& parts, QImage* img, bool antialiased,
                        const QTransform& toPixels, const QRect* clipped)
{
    QPainter* p = nullptr;
    QPainter local;
    if (parts.empty()) {
        // Nothing can show.
    } else if (m_kind == Kind::Device) {
        p = painter();
        // The device's painter is shared with later calls, so its clip, hints and transform are
        // put back at the end.
        if (p)
            p->save();
    } else if (img && local.begin(img)) {
        p = &local;
        // A clip equal to the whole image is left out, as it would cut nothing.
        if (m_pixelClips.size() > 1 || m_pixelClips.front() != img->rect()) {
            QRegion region;
            region.setRects(m_pixelClips.data(), int(m_pixelClips.size()));
            p->setClipRegion(region);
        }
    }
    if (!p)
        return;
    // Clips have to be set before the transform below, since Qt maps a clip rectangle through the
    // transform in force and this one is already in pixels.
    if (clipped)
        p->setClipRect(*clipped, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    p->setRenderHint(QPainter::TextAntialiasing, antialiased);
    p->setRenderHint(QPainter::Antialiasing, antialiased);
    p->setPen(qcolor(m_state.textColor));
    p->setTransform(toPixels);
    // Each part starts at its own distance along the baseline; the transform turns and places it.
    for (const GdiGlyphPart& part : parts)
        p->drawGlyphRun(QPointF(part.x, 0), part.glyphs);
    if (p == &local)
        local.end();
    else
        p->restore();
}

bool GdiDC::textPathBounds(int x, int y, const WCHAR* text, int count, POINT* least, POINT* greatest) const
{
    // An empty text has no extremes, so it fails here, unlike in textExtent.
    if (count <= 0 || !text || !m_state.font)
        return false;
    const GdiFontFace& face = m_state.font->face(fontDeviceHeight(m_state.font->logFont.lfHeight));
    const GdiTextRun& run = GdiTextRun::get(face, QString::fromUtf16(text, count));
    const POINT ref = (m_state.textAlign & TA_UPDATECP) ? m_state.position : POINT{x, y};
    const QTransform t = textPlacement(face, run, ref, nullptr);
    // The points are mapped with the very operations a path maps them with,
    // and rounding keeps order, so the extremes are those of the path.
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    const PathToLogical toLogical = pathToLogical();
    bool any = false;
    POINT lo{}, hi{};
    // Maps a point and widens the running box. The first point sets both corners, so no artificial
    // start value can end up in the result.
    auto visit = [&](double hx, double hy) {
        const POINT q = toLogical(m11 * hx + m21 * hy + dx, m12 * hx + m22 * hy + dy);
        if (!any) {
            lo = hi = q;
            any = true;
            return;
        }
        lo.x = std::min(lo.x, q.x);
        lo.y = std::min(lo.y, q.y);
        hi.x = std::max(hi.x, q.x);
        hi.y = std::max(hi.y, q.y);
    };
    // A line measured once needs no hull of its own; the pieces of a long
    // line keep theirs from one keystroke to the next.
    if (run.pieces.empty()) {
        run.forEachGlyphHullPoint(visit);
    } else {
        for (const GdiTextRun::Piece& piece : run.pieces)
            for (const QPointF& h : piece.run->hull())
                visit(h.x() + piece.x, h.y());
    }
    // Text without any outline, such as blanks, returns false and leaves both outputs untouched.
    if (any) {
        *least = lo;
        *greatest = hi;
    }
    return any;
}

bool GdiDC::textExtent(const WCHAR* text, int count, SIZE* out) const
{
    if (count < 0 || (count > 0 && !text) || !m_state.font)
        return false;
    const GdiFontFace& face = m_state.font->face(fontDeviceHeight(m_state.font->logFont.lfHeight));
    // The width is the run's advance rather than its ink, and ignores any escapement. An empty
    // text has width 0 but still reports the line height.
    const int width = count == 0 ? 0 : int(std::lround(GdiTextRun::get(face, QString::fromUtf16(text, count)).advance));
    out->cx = lengthToLogicalX(width);
    out->cy = lengthToLogicalY(face.cellHeight());
    return true;
}

bool GdiDC::textMetrics(TEXTMETRICW* out) const
{
    if (!m_state.font)
        return false;
    const GdiFontFace& f = m_state.font->face(fontDeviceHeight(m_state.font->logFont.lfHeight));
    // Measured in device units and converted back, so the figures match what is drawn. Fields not
    // assigned here keep the caller's values.
    out->tmHeight = lengthToLogicalY(f.cellHeight());
    out->tmAscent = lengthToLogicalY(f.ascent);
    out->tmDescent = lengthToLogicalY(f.descent);
    out->tmInternalLeading = lengthToLogicalY(f.internalLeading);
    out->tmExternalLeading = lengthToLogicalY(f.externalLeading);
    out->tmAveCharWidth = lengthToLogicalX(f.avgCharWidth);
    out->tmMaxCharWidth = lengthToLogicalX(f.maxCharWidth);
    out->tmWeight = f.weight;
    return true;
}

// ---- paths and bounds ----------------------------------------------------------

int GdiDC::getPath(POINT* points, BYTE* types, int size) const
{
    // Fails unless the path is closed, so an open or absent path gives -1.
    if (m_path.state() != GdiPath::State::Closed)
        return -1;
    const auto& pts = m_path.points();
    const int n = int(pts.size());
    // A size of 0 asks for the count, so a caller can call once to allocate and again to fetch.
    if (size == 0 || !points || !types)
        return n;
    // Too small a buffer is refused before a point is written.
    if (size < n)
        return -1;
    const PathToLogical toLogical = pathToLogical();
    const BYTE* t = m_path.types().data();
    for (int i = 0; i < n; ++i) {
        const QPointF& d = pts[size_t(i)];
        points[i] = toLogical(d.x(), d.y());
        types[i] = t[i];
    }
    return n;
}

GdiDC::PathToLogical GdiDC::pathToLogical() const
{
    // One scale and offset per axis, out of the loops: paths of long texts
    // have thousands of points.
    const GdiDCState& st = m_state;
    PathToLogical m;
    m.sx = double(st.windowExt.cx) / st.viewportExt.cx;
    m.sy = double(st.windowExt.cy) / st.viewportExt.cy;
    // Expands (x - viewportOrg) * scale + windowOrg into one factor and one offset. With window
    // 100, viewport 96 and a viewport origin of 10, ox is about -10.42, and x = 106 gives 100.
    m.ox = st.windowOrg.x - st.viewportOrg.x * m.sx;
    m.oy = st.windowOrg.y - st.viewportOrg.y * m.sy;
    return m;
}

POINT GdiDC::PathToLogical::operator()(double x, double y) const
{
    auto toInt = [](double v) -> LONG {
        // Written as a negated test so that NaN lands here too, instead of in a cast with no
        // defined result.
        if (!(v > double(INT_MIN) && v < double(INT_MAX)))
            return v > 0 ? INT_MAX : INT_MIN;
        // Halves go away from zero, as in scaleRound: 2.5 becomes 3 and -2.5 becomes -3.
        return LONG(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
    };
    return POINT{toInt(x * sx + ox), toInt(y * sy + oy)};
}

UINT GdiDC::setBounds(const RECT* rect, UINT flags)
{
    // Taken before any flag acts, so the caller learns the earlier state and can restore it.
    const UINT prev = (m_boundsEnabled ? DCB_ENABLE : DCB_DISABLE) | (m_bounds.isEmpty() ? DCB_RESET : DCB_SET);
    // Resetting comes before accumulating, so both flags together replace the bounds with the
    // given rectangle.
    if (flags & DCB_RESET)
        m_bounds = QRect();
    if ((flags & DCB_ACCUMULATE) && rect)
        m_bounds |= deviceRectOf(rect->left, rect->top, rect->right, rect->bottom);
    if (flags & DCB_ENABLE)
        m_boundsEnabled = true;
    // Tested last, so disabling wins when both flags are given.
    if (flags & DCB_DISABLE)
        m_boundsEnabled = false;
    return prev;
}

UINT GdiDC::getBounds(RECT* out, UINT flags)
{
    const bool empty = m_bounds.isEmpty();
    // Bounds are kept in device units and converted with the mapping in force now, which may
    // differ from the one used while drawing.
    if (out)
        *out = empty ? RECT{0, 0, 0, 0} : logicalRectOf(m_bounds);
    if (flags & DCB_RESET)
        m_bounds = QRect();
    // Reports what was there before the reset above.
    return empty ? DCB_RESET : DCB_SET;
}
