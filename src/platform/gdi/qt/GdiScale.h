// How the pixels of a surface or bitmap lie under its device units when it
// is kept at a display's device pixel ratio r.
//
// One rule for every operation: pixel p belongs to the device unit that
// holds its centre, so unit x spans the pixels whose centres lie in
// [x*r, (x+1)*r), from first(x) = ceil(x*r - 1/2) to first(x+1) - 1. Every
// unit covers a whole number of pixels (at r = 1.5 they alternate 1, 2, 1,
// 2, ...), a rectangle of units covers exactly the pixels of its units, and
// two drawings of one shape touch the same pixels, so an inverted figure
// drawn twice is gone at every ratio.
//
// The ratio is kept as a whole number of 120ths (1.25 = 150/120, 1.5 =
// 180/120), so the rule is computed in integers and is the same everywhere.
#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cstdint>

class GdiScale {
public:
    static constexpr int64_t kDen = 120;

    GdiScale() = default;
    // Ratios below 1 are kept at 1: a unit never shrinks below a pixel.
    static GdiScale fromRatio(double ratio)
    {
        GdiScale s;
        if (ratio > 1 && ratio < 16)
            s.m_num = std::max<int64_t>(kDen, int64_t(ratio * kDen + 0.5));
        return s;
    }

    double ratio() const { return double(m_num) / double(kDen); }
    bool isUnit() const { return m_num == kDen; }
    bool operator==(const GdiScale& o) const { return m_num == o.m_num; }
    bool operator!=(const GdiScale& o) const { return m_num != o.m_num; }

    // The first pixel of unit x: ceil(x*r - 1/2).
    int pixel(int64_t x) const { return clampInt(ceilDiv(2 * x * m_num - kDen, 2 * kDen)); }
    // The unit that holds the centre of pixel p: floor((p + 1/2) / r).
    int unitOf(int64_t p) const { return clampInt(floorDiv((2 * p + 1) * kDen, 2 * m_num)); }

    // The pixels of a rectangle of units; empty stays empty.
    QRect pixels(const QRect& units) const
    {
        if (isUnit() || units.isEmpty())
            return units;
        const int l = pixel(units.left()), t = pixel(units.top());
        const int r = pixel(int64_t(units.left()) + units.width()), b = pixel(int64_t(units.top()) + units.height());
        return QRect(l, t, r - l, b - t);
    }
    // The units whose pixels meet a rectangle of pixels.
    QRect units(const QRect& pixels) const
    {
        if (isUnit() || pixels.isEmpty())
            return pixels;
        const int l = unitOf(pixels.left()), t = unitOf(pixels.top());
        const int r = unitOf(pixels.right()), b = unitOf(pixels.bottom());
        return QRect(QPoint(l, t), QPoint(r, b));
    }
    // The pixel size of an image that holds w x h units.
    QSize pixelSize(int w, int h) const { return QSize(pixel(w), pixel(h)); }
    // The whole units an image of this pixel size holds.
    QSize unitsIn(const QSize& pixels) const
    {
        if (isUnit())
            return pixels;
        return QSize(std::max(0, unitOf(pixels.width())), std::max(0, unitOf(pixels.height())));
    }

    // Whether moving by d units moves every pixel by the same whole number.
    bool wholeShift(int64_t d) const { return (d * m_num) % kDen == 0; }
    int shift(int64_t d) const { return clampInt(d * m_num / kDen); }

    // A polygon's vertex, where a unit's own point is its centre, in pixels
    // whose own points are theirs: centres go to centres.
    QPointF samplePoint(const QPointF& v) const
    {
        const double r = ratio();
        return QPointF((v.x() + 0.5) * r - 0.5, (v.y() + 0.5) * r - 0.5);
    }
    // For QPainter, whose coordinates are the pixels' edges.
    QTransform transform() const { return QTransform::fromScale(ratio(), ratio()); }

    // Which source pixel lies under the centre of destination pixel p when
    // units at `to` (this scale) take what lies `d` units further on at `from`.
    int sourcePixel(int64_t p, int64_t d, const GdiScale& from) const
    {
        // floor(((p + 1/2) / r + d) * r')
        return clampInt(floorDiv(((2 * p + 1) * kDen + 2 * d * m_num) * from.m_num, 2 * m_num * kDen));
    }

private:
    static int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    static int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }
    static int clampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

    int64_t m_num = kDen;
};
