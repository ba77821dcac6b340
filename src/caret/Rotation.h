// Turning whole-number points through a fresh matrix, the one way the caret,
// the line advance and the candidate window turn theirs, so that they agree
// to the unit. Degrees are the matrix's: positive turns x toward y, which is
// clockwise on the y-down screen.
#pragma once

#include "afxwin.h"
#include "gdiplus.h"

// The vector turned about the origin, each coordinate rounded to the nearest
// whole number.
POINT RotatedVector(POINT vector, REAL degrees);
// The point turned about `centre`: moved by minus the centre, turned and moved
// back by one matrix, then rounded once.
POINT RotatedAbout(POINT point, POINT centre, REAL degrees);
