// Where an input method may open its windows beside the rotated caret.
#pragma once

#include "windef.h"

// The rectangle an input method is told to keep clear (device coordinates).
// Input methods open their candidate windows below such a rectangle at its
// left edge, or above it where the screen has no room below, and so does the
// composition window. The rectangle starts at the caret's far end and reaches
// over the whole part of the line that lies right of it, so that a window of
// any size opened either way leaves the line uncovered. `line` is the current
// line's box, a convex quadrilateral with its corners in order.
RECT CandidateExcludeArea(const POINT (&line)[4], POINT farEnd);
