#include "DamageArea.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPiece = 16.0;
// Two places of an edge at most this far apart are covered by one band.
constexpr int kNearEdges = 16;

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

double Area(const CRect& r)
{
    return double(r.Width()) * double(r.Height());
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

void DamageArea::AddOutlineChange(const CRect& from, const CRect& to, int width)
{
    const int w = std::max(1, width) + 1;
    // One edge of each outline: at `at`, spanning [lo, hi] across.
    const auto edge = [&](bool horizontal, int atA, int loA, int hiA, int atB, int loB, int hiB) {
        const auto band = [&](int at, int lo, int hi) {
            Add(horizontal ? CRect(lo - w, at - w, hi + w, at + w) : CRect(at - w, lo - w, at + w, hi + w));
        };
        if (atA != atB) {
            // An edge that moved a little (the right edge as a line grows by
            // a character) is one band over both places: each band costs a
            // restore, a frame and the lines it meets.
            const int apart = atA < atB ? atB - atA : atA - atB;
            if (apart <= kNearEdges) {
                const int at0 = std::min(atA, atB), at1 = std::max(atA, atB);
                const int lo = std::min(loA, loB), hi = std::max(hiA, hiB);
                Add(horizontal ? CRect(lo - w, at0 - w, hi + w, at1 + w) : CRect(at0 - w, lo - w, at1 + w, hi + w));
                return;
            }
            band(atA, loA, hiA);
            band(atB, loB, hiB);
            return;
        }
        if (loA != loB)
            band(atA, std::min(loA, loB), std::max(loA, loB));
        if (hiA != hiB)
            band(atA, std::min(hiA, hiB), std::max(hiA, hiB));
    };
    edge(true, from.top, from.left, from.right, to.top, to.left, to.right);
    edge(true, from.bottom, from.left, from.right, to.bottom, to.left, to.right);
    edge(false, from.left, from.top, from.bottom, to.left, to.top, to.bottom);
    edge(false, from.right, from.top, from.bottom, to.right, to.top, to.bottom);
}

void DamageArea::Add(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    // Boxes that overlap much become one: each box costs a restore, a frame
    // and the lines that meet it, whatever its size.
    CRect r = rect;
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = m_rects.begin(); it != m_rects.end(); ++it) {
            CRect both;
            if (!both.IntersectRect(r, *it))
                continue;
            CRect joint;
            joint.UnionRect(r, *it);
            if (Area(joint) * 4 > (Area(r) + Area(*it)) * 5)
                continue;
            r = joint;
            m_rects.erase(it);
            merged = true;
            break;
        }
    }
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
