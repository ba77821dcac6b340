// The three matrix sequences of the editor and the caret, each on a fresh
// matrix as the callers use them, over a spread of angles.
#include "gdiplus.h"

#include <benchmark/benchmark.h>

namespace {

int nextAngle(int angle)
{
    return angle >= 180 ? -179 : angle + 7;
}

// Line advance: the line height turned by minus the text angle.
void BM_LineAdvance(benchmark::State& state)
{
    int angle = -179;
    for (auto _ : state) {
        GpMatrixScope m;
        GdipSetMatrixElements(m, 1, 0, 0, 1, 0, 0);
        GdipRotateMatrix(m, REAL(-angle), MatrixOrderPrepend);
        GpPoint p{0, 16};
        GdipVectorTransformMatrixPointsI(m, &p, 1);
        benchmark::DoNotOptimize(p);
        angle = nextAngle(angle);
    }
}
BENCHMARK(BM_LineAdvance);

// Caret line: the caret length turned by the caret angle.
void BM_CaretLine(benchmark::State& state)
{
    int angle = -179;
    for (auto _ : state) {
        GpMatrixScope m;
        GdipSetMatrixElements(m, 1, 0, 0, 1, 0, 0);
        GdipRotateMatrix(m, REAL(angle), MatrixOrderPrepend);
        GpPoint p{16, 0};
        GdipVectorTransformMatrixPointsI(m, &p, 1);
        benchmark::DoNotOptimize(p);
        angle = nextAngle(angle);
    }
}
BENCHMARK(BM_CaretLine);

// Caret point: a point of the unrotated text turned about the anchor.
void BM_CaretPoint(benchmark::State& state)
{
    int angle = -179;
    const GpPoint anchor{317, 245};
    for (auto _ : state) {
        GpMatrixScope m;
        GdipSetMatrixElements(m, 1, 0, 0, 1, 0, 0);
        GdipTranslateMatrix(m, REAL(anchor.X), REAL(anchor.Y), MatrixOrderPrepend);
        GdipRotateMatrix(m, REAL(-angle), MatrixOrderPrepend);
        GdipTranslateMatrix(m, REAL(-anchor.X), REAL(-anchor.Y), MatrixOrderPrepend);
        GpPoint p{anchor.X + 123, anchor.Y + 48};
        GdipTransformMatrixPointsI(m, &p, 1);
        benchmark::DoNotOptimize(p);
        angle = nextAngle(angle);
    }
}
BENCHMARK(BM_CaretPoint);

} // namespace
