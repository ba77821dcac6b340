/*
 * Each function sets up its own matrix, applies it to a single integer point and returns the
 * rounded result, so no error carries over between calls.
 */
#include "Rotation.h"

namespace {

// A fresh matrix for one step, set to the identity as every sequence begins.
class StepMatrix {
public:
    StepMatrix()
    {
        if (m_scope.get())
            GdipSetMatrixElements(m_scope.get(), 1, 0, 0, 1, 0, 0);
    }
    GpMatrix* get() const { return m_scope.get(); }

private:
    GpMatrixScope m_scope;
};

} // namespace

POINT RotatedVector(POINT vector, REAL degrees)
{
    StepMatrix matrix;
    GdipRotateMatrix(matrix.get(), degrees, MatrixOrderPrepend);
    GpPoint p{vector.x, vector.y};
    GdipVectorTransformMatrixPointsI(matrix.get(), &p, 1);
    return POINT{p.X, p.Y};
}

POINT RotatedAbout(POINT point, POINT centre, REAL degrees)
{
    StepMatrix matrix;
    // Prepended steps act in reverse order of the calls: minus the centre, turn, back. For (12,
    // 10) about (10, 10) by 90 degrees: (2, 0), then (0, 2), then (10, 12).
    GdipTranslateMatrix(matrix.get(), REAL(centre.x), REAL(centre.y), MatrixOrderPrepend);
    GdipRotateMatrix(matrix.get(), degrees, MatrixOrderPrepend);
    GdipTranslateMatrix(matrix.get(), -REAL(centre.x), -REAL(centre.y), MatrixOrderPrepend);
    GpPoint p{point.x, point.y};
    GdipTransformMatrixPointsI(matrix.get(), &p, 1);
    return POINT{p.X, p.Y};
}
