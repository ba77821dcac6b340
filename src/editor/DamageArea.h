// The area a keystroke's rendering may change, as rectangles that do not
// overlap: drawing that inverts (the frame) or blends (the text) must touch
// each pixel of it once.
#pragma once

#include "afxwin.h"

#include <vector>

inline bool ContainsRect(const CRect& outer, const CRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class DamageArea {
public:
    // Adds the box of the part [u0, u1] x [v0, v1] of a line drawn at
    // `origin` and turned by `angle` degrees (counter-clockwise on screen),
    // in pieces at most one line height long, so that a turned line is
    // covered by small boxes rather than by one square around it all.
    void AddStrip(POINT origin, int angle, double u0, double u1, double v0, double v1);
    // Adds where the outlines of two rectangles differ: an edge that stays
    // on its line changes only where one of the two reaches beyond the other.
    void AddOutlineChange(const CRect& from, const CRect& to, int width);
    void Add(const CRect& r);
    // Keeps only what lies inside `clip`.
    void ClipTo(const CRect& clip);

    const std::vector<CRect>& Rects() const { return m_rects; }
    bool IsEmpty() const { return m_rects.empty(); }

    // The box of the turned part, a little larger than its corners.
    static CRect StripBox(POINT origin, int angle, double u0, double u1, double v0, double v1);

private:
    std::vector<CRect> m_rects; // pairwise disjoint, none empty
};
