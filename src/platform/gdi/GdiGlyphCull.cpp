#include "GdiGlyphCull.h"

#include <algorithm>

GdiGlyphCull::GdiGlyphCull(const GdiFontFace& face, const GdiTextRun& run, const QTransform& toPixels,
                           const QRectF& visible)
    : m_face(face), m_run(run), m_toPixels(toPixels), m_visible(visible)
{
    m_pieceCull = !run.pieces.empty() && !visible.isNull();
    if (visible.isNull() || !toPixels.isInvertible())
        return;
    m_reach = toPixels.inverted().map(QPolygonF(visible.adjusted(-2, -2, 2, 2)));
    m_reachBox = m_reach.boundingRect();
    m_glyphCull = m_reachBox.width() < run.advance || m_reachBox.height() < face.ascent + face.descent;
    if (!m_glyphCull || m_reach.size() < 4)
        return;
    // The parallelogram's two edge directions; the box's own axes are
    // tested through m_reachBox.
    for (int k = 0; k < 2; ++k) {
        const QPointF e = m_reach[k + 1] - m_reach[k];
        m_axis[k][0] = -e.y();
        m_axis[k][1] = e.x();
        for (int c = 0; c < 4; ++c) {
            const double d = m_reach[c].x() * m_axis[k][0] + m_reach[c].y() * m_axis[k][1];
            m_lo[k] = c ? std::min(m_lo[k], d) : d;
            m_hi[k] = c ? std::max(m_hi[k], d) : d;
        }
    }
}

bool GdiGlyphCull::mayReach(const QRectF& g) const
{
    if (g.right() < m_reachBox.left() || g.left() > m_reachBox.right() || g.bottom() < m_reachBox.top() ||
        g.top() > m_reachBox.bottom())
        return false;
    if (m_reach.size() < 4)
        return true;
    const QPointF corners[4] = {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()};
    for (int k = 0; k < 2; ++k) {
        double a = 0, b = 0;
        for (int c = 0; c < 4; ++c) {
            const double d = corners[c].x() * m_axis[k][0] + corners[c].y() * m_axis[k][1];
            a = c ? std::min(a, d) : d;
            b = c ? std::max(b, d) : d;
        }
        if (b < m_lo[k] || a > m_hi[k])
            return false;
    }
    return true;
}

void GdiGlyphCull::keepGlyphs(double x, const QGlyphRun& g, std::vector<GdiGlyphPart>& out) const
{
    if (!m_glyphCull) {
        out.push_back(GdiGlyphPart{x, g});
        return;
    }
    const QList<quint32> indexes = g.glyphIndexes();
    const QList<QPointF> positions = g.positions();
    // Any glyph's ink lies within its widest advance, and a line height, of
    // its pen position.
    const double wide =
        std::max<double>(g.rawFont().maxCharWidth(), double(m_face.ascent + m_face.descent)) + 2;
    QList<quint32> keptIndexes;
    QList<QPointF> keptPositions;
    for (qsizetype k = 0; k < indexes.size() && k < positions.size(); ++k) {
        const QPointF at = positions[k] + QPointF(x, 0);
        if (mayReach(QRectF(at.x() - wide, at.y() - wide, 3 * wide, 2 * wide))) {
            keptIndexes.append(indexes[k]);
            keptPositions.append(positions[k]);
        }
    }
    if (keptIndexes.isEmpty())
        return;
    if (keptIndexes.size() == indexes.size()) {
        out.push_back(GdiGlyphPart{x, g});
        return;
    }
    QGlyphRun part = g;
    part.setGlyphIndexes(keptIndexes);
    part.setPositions(keptPositions);
    out.push_back(GdiGlyphPart{x, part});
}

std::vector<GdiGlyphPart> GdiGlyphCull::parts() const
{
    std::vector<GdiGlyphPart> out;
    m_run.forEachPiece([&](const GdiTextRun& piece, double x) {
        if (m_pieceCull &&
            !m_toPixels.mapRect(piece.inkBox.translated(x, 0)).adjusted(-2, -2, 2, 2).intersects(m_visible))
            return;
        for (const QGlyphRun& g : piece.glyphs)
            keepGlyphs(x, g, out);
    });
    return out;
}
