// The figures a DC's path collects between BeginPath and EndPath.
#pragma once

#include "wingdi.h"

#include <QPointF>
#include <QTransform>

#include <vector>

// The path of a DC, in device coordinates; read back in logical units.
class GdiPath {
public:
    enum class State { None, Open, Closed };

    State state() const { return m_state; }
    bool open() const { return m_state == State::Open; }
    void begin();
    void end() { m_state = State::Closed; }
    void abort();

    void moveTo(QPointF p);
    void lineTo(QPointF p, QPointF currentPosition);
    // A closed figure through the points.
    void polygon(const QPointF* p, int n);
    // Closed figures (text outlines) mapped to device coordinates.
    void addFigures(const std::vector<QPointF>& points, const std::vector<BYTE>& types, const QTransform& toDevice);

    const std::vector<QPointF>& points() const { return m_points; }
    const std::vector<BYTE>& types() const { return m_types; }

private:
    State m_state = State::None;
    bool m_figureOpen = false;
    std::vector<QPointF> m_points;
    std::vector<BYTE> m_types;
};
