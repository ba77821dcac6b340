/*
 * Keeps 2-D affine matrices and applies them to whole-number points. Translation and rotation each
 * build a one-step matrix and multiply it into the caller's on the side the order names; both
 * point transforms share one loop that rounds and clamps. Arguments are checked before anything is
 * written, so a refused call leaves its matrix or points as they were. Two atomic counters track
 * live matrices and open startups, and the matrix functions do not require a startup.
 */
#include "gdiplus.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <new>
#include <numbers>

// Elements are kept in double: the points are whole numbers and the callers
// expect each result to be the nearest one, which single precision would
// sometimes miss after a few composed steps.
struct GpMatrix {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

namespace {

// Raised and lowered by successful creates and deletes.
std::atomic<int> g_liveMatrices{0};
std::atomic<int> g_activeStartups{0};
constexpr ULONG_PTR kStartupToken = 0x6D617472; // any non-zero value

// a * b for row vectors: a's effect comes first.
GpMatrix multiply(const GpMatrix& a, const GpMatrix& b)
{
    GpMatrix r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    // a's offset is turned by b before b's own is added. A shift by (10, 0) followed by a quarter
    // turn (0, 1, -1, 0) gives the offset (0, 10).
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return r;
}

void combine(GpMatrix* matrix, const GpMatrix& step, MatrixOrder order)
{
    *matrix = order == MatrixOrderPrepend ? multiply(step, *matrix) : multiply(*matrix, step);
}

bool validOrder(MatrixOrder order)
{
    return order == MatrixOrderPrepend || order == MatrixOrderAppend;
}

// Sine and cosine of an angle in degrees. The angle is reduced to a quarter
// turn plus a rest within ±45 degrees, so that multiples of 90 come out exact
// (cos 90 is 0, not 6e-17) and ±30 gives a sine of exactly ±0.5.
void sinCosDegrees(double degrees, double* s, double* c)
{
    // fmod keeps the sign of its argument, so -90 stays -90 and is moved up to 270 below.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    // For 330 degrees the quarter is 4 and the rest -30, which takes the exact ±30 branch; the
    // sine comes out as -0.5.
    const double quarter = std::nearbyint(a / 90.0);
    const double rest = a - quarter * 90.0;
    double rs, rc;
    if (rest == 0) {
        rs = 0;
        rc = 1;
    } else if (std::fabs(rest) == 30.0) {
        rs = std::copysign(0.5, rest);
        rc = std::sqrt(3.0) / 2.0;
    } else {
        const double radians = rest * (std::numbers::pi / 180.0);
        rs = std::sin(radians);
        rc = std::cos(radians);
    }
    // The mask folds quarter 4, reached from 315 degrees up, back onto 0.
    switch (int(quarter) & 3) {
    case 0: *s = rs;  *c = rc;  break;
    case 1: *s = rc;  *c = -rs; break;
    case 2: *s = -rs; *c = -rc; break;
    default: *s = -rc; *c = rs; break;
    }
}

INT toWhole(double v)
{
    // NaN fails both range tests below and would reach lround, whose result for it is unspecified.
    if (std::isnan(v))
        return 0;
    // Clamping comes before rounding because lround's result is unspecified for values outside
    // long's range.
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return INT(std::lround(v)); // halves away from zero
}

GpStatus transformPoints(const GpMatrix* matrix, GpPoint* points, INT count, bool withOffset)
{
    if (!matrix || !points || count < 1)
        return InvalidParameter;
    const double dx = withOffset ? matrix->dx : 0.0;
    const double dy = withOffset ? matrix->dy : 0.0;
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are copied first, since the new Y needs the old X.
        const double x = points[i].X;
        const double y = points[i].Y;
        points[i].X = toWhole(x * matrix->m11 + y * matrix->m21 + dx);
        points[i].Y = toWhole(x * matrix->m12 + y * matrix->m22 + dy);
    }
    return Ok;
}

} // namespace

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output)
{
    if (!token || !input || output)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    ++g_activeStartups;
    *token = kStartupToken;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    // A token that GdiplusStartup did not give out is ignored.
    if (token != kStartupToken)
        return;
    int active = g_activeStartups.load();
    // A failed exchange reloads active, so the loop retries with the current count. Extra or
    // simultaneous shutdowns cannot take it below zero.
    while (active > 0 && !g_activeStartups.compare_exchange_weak(active, active - 1)) {
    }
}

GpStatus GdipCreateMatrix(GpMatrix** matrix)
{
    if (!matrix)
        return InvalidParameter;
    GpMatrix* created = new (std::nothrow) GpMatrix;
    // The caller's pointer is left unwritten on failure, which is why GpMatrixScope sets its own
    // to null.
    if (!created)
        return OutOfMemory;
    ++g_liveMatrices;
    *matrix = created;
    return Ok;
}

GpStatus GdipDeleteMatrix(GpMatrix* matrix)
{
    if (!matrix)
        return InvalidParameter;
    delete matrix;
    --g_liveMatrices;
    return Ok;
}

GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    if (!matrix)
        return InvalidParameter;
    for (REAL v : {m11, m12, m21, m22, dx, dy}) {
        if (!std::isfinite(v))
            return InvalidParameter;
    }
    *matrix = GpMatrix{m11, m12, m21, m22, dx, dy};
    return Ok;
}

GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, MatrixOrder order)
{
    if (!matrix || !validOrder(order) || !std::isfinite(offsetX) || !std::isfinite(offsetY))
        return InvalidParameter;
    combine(matrix, GpMatrix{1, 0, 0, 1, offsetX, offsetY}, order);
    return Ok;
}

GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order)
{
    if (!matrix || !validOrder(order) || !std::isfinite(angle))
        return InvalidParameter;
    double s, c;
    sinCosDegrees(angle, &s, &c);
    // Row vector (1, 0) picks out the first row, so a 90 degree turn sends it to (0, 1).
    combine(matrix, GpMatrix{c, s, -s, c, 0, 0}, order);
    return Ok;
}

GpStatus GdipVectorTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count)
{
    return transformPoints(matrix, points, count, false);
}

GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* points, INT count)
{
    return transformPoints(matrix, points, count, true);
}

int GdipLiveMatrixCount()
{
    return g_liveMatrices.load();
}

int GdiplusActiveStartupCount()
{
    return g_activeStartups.load();
}
