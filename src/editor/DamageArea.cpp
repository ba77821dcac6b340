#include "DamageArea.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPiece = 16.0;

// The parts of `r` outside `cut`, as up to four rectangles.
void Subtract(const CRect& r, const CRect& cut, std::vector<CRect>& out)
{
    CRect both;
    if (!both.IntersectRect(r, cut)) {
        out.push_back(r);
        return;
    }
    const CRect parts[] = {
        CRect(r.left, r.top, r.right, both.top),
        CRect(r.left, both.bottom, r.right, r.bottom),
        CRect(r.left, both.top, both.left, both.bottom),
        CRect(both.right, both.top, r.right, both.bottom),
    };
    for (const CRect& p : parts) {
        if (!p.IsRectEmpty())
            out.push_back(p);
    }
}

} // namespace

CRect DamageArea::StripBox(POINT origin, int angle, double u0, double u1, double v0, double v1)
{
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double u : {u0, u1}) {
        for (double v : {v0, v1}) {
            const double x = origin.x + u * c + v * s;
            const double y = origin.y - u * s + v * c;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    auto clamp = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    return CRect(clamp(std::floor(minX)) - 1, clamp(std::floor(minY)) - 1, clamp(std::ceil(maxX)) + 2,
                 clamp(std::ceil(maxY)) + 2);
}

void DamageArea::AddStrip(POINT origin, int angle, double u0, double u1, double v0, double v1)
{
    if (u1 < u0)
        std::swap(u0, u1);
    for (double u = u0; u < u1; u += kPiece)
        Add(StripBox(origin, angle, u, std::min(u + kPiece, u1), v0, v1));
}

void DamageArea::AddOutline(const CRect& r, int width)
{
    // Generous on both sides of each edge: which pixels a pen of that width
    // covers about the edge is the drawing layer's business.
    const int w = std::max(1, width) + 1;
    Add(CRect(r.left - w, r.top - w, r.right + w, r.top + w));
    Add(CRect(r.left - w, r.bottom - w, r.right + w, r.bottom + w));
    Add(CRect(r.left - w, r.top - w, r.left + w, r.bottom + w));
    Add(CRect(r.right - w, r.top - w, r.right + w, r.bottom + w));
}

void DamageArea::Add(const CRect& r)
{
    if (r.IsRectEmpty())
        return;
    std::vector<CRect> pieces{r};
    for (const CRect& have : m_rects) {
        std::vector<CRect> rest;
        for (const CRect& p : pieces)
            Subtract(p, have, rest);
        pieces.swap(rest);
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void DamageArea::ClipTo(const CRect& clip)
{
    std::vector<CRect> kept;
    for (const CRect& r : m_rects) {
        CRect part;
        if (part.IntersectRect(r, clip))
            kept.push_back(part);
    }
    m_rects.swap(kept);
}
