// Which glyphs of a text run can put a pixel into the part of the image that
// may be painted: a keystroke's change is a small area, and a long line drawn
// into it need not rasterise the glyphs far from it.
#pragma once

#include "GdiFontFace.h"
#include "GdiTextRun.h"

#include <QGlyphRun>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <vector>

// A glyph run of a line with the pen position of its piece on the baseline.
struct GdiGlyphPart {
    double x = 0;
    QGlyphRun glyphs;
};

class GdiGlyphCull {
public:
    // `visible` is what may be painted, in pixels (null: everything), and
    // `toPixels` places the run there.
    GdiGlyphCull(const GdiFontFace& face, const GdiTextRun& run, const QTransform& toPixels, const QRectF& visible);

    // The run's glyphs that may reach the visible part, piece by piece;
    // empty when none can.
    std::vector<GdiGlyphPart> parts() const;

private:
    // Whether a box in the run's coordinates may meet the visible part: the
    // part turned into them is a parallelogram, tested by separating axes.
    bool mayReach(const QRectF& box) const;
    void keepGlyphs(double x, const QGlyphRun& glyphs, std::vector<GdiGlyphPart>& out) const;

    const GdiFontFace& m_face;
    const GdiTextRun& m_run;
    QTransform m_toPixels;
    QRectF m_visible;
    bool m_pieceCull = false; // whole pieces outside the visible part are left out
    bool m_glyphCull = false; // so are single glyphs, where the part is smaller than the line
    QPolygonF m_reach;
    QRectF m_reachBox;
    double m_axis[2][2] = {{0, 0}, {0, 0}};
    double m_lo[2] = {0, 0};
    double m_hi[2] = {0, 0};
};
