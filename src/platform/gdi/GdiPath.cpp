/*
 * Collects figures as two parallel arrays, one type byte per point, which have to grow together.
 * begin() and abort() both empty them, while end() keeps them for reading. The adding methods do
 * not look at the state, so that check is the caller's.
 */
#include "GdiPath.h"

void GdiPath::begin()
{
    m_state = State::Open;
    m_figureOpen = false;
    m_points.clear();
    m_types.clear();
}

void GdiPath::abort()
{
    m_state = State::None;
    m_figureOpen = false;
    m_points.clear();
    m_types.clear();
}

void GdiPath::moveTo(QPointF p)
{
    m_points.push_back(p);
    m_types.push_back(PT_MOVETO);
    m_figureOpen = true;
}

void GdiPath::lineTo(QPointF p, QPointF currentPosition)
{
    // The first line after begin() or a closed figure adds two points: the current position, then
    // p.
    if (!m_figureOpen)
        moveTo(currentPosition);
    m_points.push_back(p);
    m_types.push_back(PT_LINETO);
}

void GdiPath::polygon(const QPointF* p, int n)
{
    if (n < 2)
        return;
    moveTo(p[0]);
    for (int i = 1; i < n; ++i) {
        m_points.push_back(p[i]);
        m_types.push_back(PT_LINETO);
    }
    // The closing edge is a flag, not a repeated point: a triangle stores three points with types
    // 6, 2 and 3.
    m_types.back() |= PT_CLOSEFIGURE;
    m_figureOpen = false;
}

void GdiPath::addFigures(const std::vector<QPointF>& points, const std::vector<BYTE>& types, const QTransform& t)
{
    const size_t base = m_points.size();
    m_points.resize(base + points.size());
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    QPointF* out = m_points.data() + base;
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x(), y = points[i].y();
        out[i] = QPointF(m11 * x + m21 * y + dx, m12 * x + m22 * y + dy);
    }
    m_types.insert(m_types.end(), types.begin(), types.end());
    m_figureOpen = false;
}
