// The editor's angle and the three forms its users need. The angle is a whole
// number of degrees, counter-clockwise on the screen; any int is accepted.
#pragma once

#include "afxwin.h"
#include "gdiplus.h"

#include <cstdint>

namespace EditorAngle {

// Every use starts from the angle reduced to [0, 360), computed in 64 bits so
// that no int overflows on the way.
inline int Reduced(int angle)
{
    int64_t r = int64_t(angle) % 360;
    if (r < 0)
        r += 360;
    return int(r);
}

// A font's escapement counts tenths of a degree, counter-clockwise like the
// angle itself.
inline LONG Escapement(int angle)
{
    return Reduced(angle) * 10;
}

// The matrix turns x toward y, clockwise on the y-down screen, so text turned
// counter-clockwise by the angle is turned by minus the angle there.
inline REAL MatrixDegrees(int angle)
{
    return -REAL(Reduced(angle));
}

// The caret runs from the top of a character cell toward the next line, along
// the line advance (sin a, cos a): its vector (length, 0) turned by the matrix
// gets there at 90 - a degrees, kept in [0, 360).
inline int CaretDegrees(int angle)
{
    return (450 - Reduced(angle)) % 360;
}

} // namespace EditorAngle
