// Pixel work on 32-bit images: binary and ternary raster operations, spans
// through a clip list, exact line and convex polygon scan conversion.
#pragma once

#include "wingdi.h"

#include <QImage>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gdiraster {

// COLORREF (0x00BBGGRR) to the image's 0x00RRGGBB and back.
inline uint32_t toPixel(COLORREF c)
{
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | uint32_t(GetBValue(c));
}
inline COLORREF fromPixel(uint32_t p)
{
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

// A binary raster mode with a fixed pen colour reduces, bit by bit, to
// out = (dst & andMask) ^ xorMask.
struct Rop2Mask {
    uint32_t andMask = 0;
    uint32_t xorMask = 0;
};
Rop2Mask rop2Mask(int mode, uint32_t pen);
// Plain copy of a colour.
inline Rop2Mask copyMask(uint32_t colour) { return Rop2Mask{0, colour & 0xFFFFFF}; }
// The result of a binary raster mode for one pen and screen value.
uint32_t rop2Apply(int mode, uint32_t pen, uint32_t dst);

// Ternary operation index (bits 16-23 of the raster operation code):
// bit (P<<2 | S<<1 | D) of the index is the result for those input bits.
inline int rop3Index(DWORD rop) { return int((rop >> 16) & 0xFF); }
inline bool rop3UsesSource(int idx) { return ((idx >> 2) & 0x33) != (idx & 0x33); }
inline bool rop3UsesPattern(int idx) { return ((idx >> 4) & 0x0F) != (idx & 0x0F); }
inline bool rop3UsesDest(int idx) { return ((idx >> 1) & 0x55) != (idx & 0x55); }
uint32_t rop3Apply(int idx, uint32_t p, uint32_t s, uint32_t d);

// Applies a ternary operation to a block: dst(dstRect) from src at srcPos
// (src may be null when the operation does not read it) and a solid pattern.
// The caller has clipped both rectangles; src may alias dst only if the
// caller copied it first.
void bltRop3(QImage& dst, const QRect& dstRect, const QImage* src, QPoint srcPos, uint32_t pattern, int idx);

// Writes spans through a clip list, with a binary raster mask, and records
// the box of everything it was asked to write.
class SpanWriter {
public:
    SpanWriter(QImage* image, const std::vector<QRect>& clips, Rop2Mask mask);
    void span(int y, int x0, int x1); // [x0, x1) on row y
    // Every row of `block`, clip by clip: the same pixels as a span per row,
    // without visiting the rows no clip takes in. Records nothing.
    void fill(const QRect& block);
    void setMask(Rop2Mask mask) { m_mask = mask; }
    QRect touched() const
    {
        return m_left < m_right ? QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom)) : QRect();
    }

private:
    void write(uint32_t* row, int a, int b) const;

    uchar* m_bits = nullptr;
    qsizetype m_bpl = 0;
    const std::vector<QRect>& m_clips;
    Rop2Mask m_mask;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // [left, right) x [top, bottom]
};

// A line with the last pixel excluded; every pixel whose major coordinate
// lies in `limit` is passed to pixel(x, y) (the caller checks the minor one).
template <typename F>
void rasterLine(QPoint a, QPoint b, const QRect& limit, F&& pixel)
{
    const int64_t dx = int64_t(b.x()) - a.x(), dy = int64_t(b.y()) - a.y();
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0)
        return;
    const bool xMajor = adx >= ady;
    const int64_t n = xMajor ? adx : ady;       // pixels drawn: 0 .. n-1
    const int64_t minorD = xMajor ? ady : adx;
    const int64_t sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t m0 = xMajor ? a.x() : a.y();
    const int64_t n0 = xMajor ? a.y() : a.x();
    const int64_t lo = xMajor ? limit.left() : limit.top();
    const int64_t hi = xMajor ? limit.right() : limit.bottom();
    int64_t i0, i1; // steps whose major coordinate is inside [lo, hi]
    if (sMajor > 0) {
        i0 = lo - m0;
        i1 = hi - m0;
    } else {
        i0 = m0 - hi;
        i1 = m0 - lo;
    }
    i0 = std::max<int64_t>(i0, 0);
    i1 = std::min<int64_t>(i1, n - 1);
    for (int64_t i = i0; i <= i1; ++i) {
        // Nearest minor coordinate, halves rounded up along the line: the
        // pixels Bresenham's error term chooses.
        const int64_t off = (2 * i * minorD + n) / (2 * n);
        const int64_t maj = m0 + sMajor * i, min = n0 + sMinor * off;
        if (xMajor)
            pixel(int(maj), int(min));
        else
            pixel(int(min), int(maj));
    }
}

// Scan conversion of a convex polygon: a pixel belongs to it when its
// integer coordinate lies inside, with left and top edges included and right
// and bottom ones excluded, so each pixel is written at most once per call.
template <typename F>
void rasterConvex(const QPointF* v, int n, const QRect& limit, F&& span)
{
    if (n < 3)
        return;
    double ymin = v[0].y(), ymax = v[0].y();
    for (int i = 1; i < n; ++i) {
        ymin = std::min(ymin, v[i].y());
        ymax = std::max(ymax, v[i].y());
    }
    if (!(ymax > ymin) || !std::isfinite(ymin) || !std::isfinite(ymax))
        return;
    const double yTop = std::max<double>(std::ceil(ymin), limit.top());
    const double yEnd = std::min<double>(std::ceil(ymax) - 1, limit.bottom());
    for (double yd = yTop; yd <= yEnd; yd += 1) {
        double xl = INFINITY, xr = -INFINITY;
        for (int i = 0; i < n; ++i) {
            const QPointF& p = v[i];
            const QPointF& q = v[(i + 1) % n];
            const double y0 = std::min(p.y(), q.y()), y1 = std::max(p.y(), q.y());
            if (!(yd >= y0 && yd < y1))
                continue;
            const double x = p.x() + (yd - p.y()) * (q.x() - p.x()) / (q.y() - p.y());
            xl = std::min(xl, x);
            xr = std::max(xr, x);
        }
        if (!(xr > xl))
            continue;
        const double a = std::max<double>(std::ceil(xl), limit.left());
        const double b = std::min<double>(std::ceil(xr), double(limit.right()) + 1);
        if (b > a)
            span(int(yd), int(a), int(b));
    }
}

} // namespace gdiraster
