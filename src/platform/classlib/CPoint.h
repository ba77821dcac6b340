// A POINT with arithmetic and the lParam unpacking the messages need.
#pragma once

#include "windef.h"

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
    constexpr CPoint(const POINT& p) : POINT(p) {}
    // A point packed in lParam (two signed 16-bit values).
    explicit constexpr CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}

    void Offset(int dx, int dy) { x += dx; y += dy; }
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr CPoint operator+(const POINT& o) const { return CPoint(x + o.x, y + o.y); }
    constexpr CPoint operator-(const POINT& o) const { return CPoint(x - o.x, y - o.y); }
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
};
