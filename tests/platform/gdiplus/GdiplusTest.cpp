/*
 * Checks matrix building, point transformation and startup bookkeeping through plain C calls. The
 * table-driven part plays a list of steps into a fresh matrix, transforms one point in place and
 * compares it with a whole-number result. The steps are applied in list order, so a prepended step
 * acts on the point before the steps listed ahead of it. The other tests check new matrices, point
 * arrays and refused arguments, and compare the counts of live matrices and active startups with a
 * count taken at their own start, so they need not begin at zero.
 */
#include "gdiplus.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One step of building a matrix.
struct Step {
    // The kind decides which fields apply reads: Set takes e alone, Translate takes a, b and
    // order, and Rotate takes a, in degrees, and order.
    enum Kind { Set, Translate, Rotate } kind;
    float a = 0, b = 0;          // translate: dx, dy; rotate: angle
    // With rotate(90) already in the matrix, prepending translate(10, 0) takes (1, 0) through (11,
    // 0) to (0, 11), while appending it takes (1, 0) through (0, 1) to (10, 1).
    MatrixOrder order = MatrixOrderPrepend;
    // Kept in the argument order of GdipSetMatrixElements: m11, m12, m21, m22, dx, dy. The default
    // is the identity.
    float e[6] = {1, 0, 0, 1, 0, 0};
};

Step rotate(float angle, MatrixOrder order = MatrixOrderPrepend)
{
    // The 0 fills b, which a rotation does not use; e falls back to its default.
    return Step{Step::Rotate, angle, 0, order};
}
Step translate(float dx, float dy, MatrixOrder order = MatrixOrderPrepend)
{
    return Step{Step::Translate, dx, dy, order};
}
Step set(float m11, float m12, float m21, float m22, float dx, float dy)
{
    // Names the kind alone; the remaining members take their defaults until e is overwritten
    // below.
    Step s{Step::Set};
    const float e[6] = {m11, m12, m21, m22, dx, dy};
    std::copy(e, e + 6, s.e);
    return s;
}
// The callers' turn of a point about an anchor: all three steps prepended.
std::vector<Step> turnAbout(int ax, int ay, float angle)
{
    // Since each step is prepended, the list works on a point from its end: move the anchor to the
    // origin, turn, move back. For (130, 100) about (100, 100) by -90 that gives (30, 0), then (0,
    // -30), then (100, 70).
    return {set(1, 0, 0, 1, 0, 0), translate(float(ax), float(ay)), rotate(angle), translate(float(-ax), float(-ay))};
}

// Hands back the status of the call it makes, so the caller can stop at the first step that fails.
// A kind outside the enum falls through to GenericError, which fails the caller's check for Ok.
GpStatus apply(GpMatrix* m, const Step& s)
{
    switch (s.kind) {
    case Step::Set: return GdipSetMatrixElements(m, s.e[0], s.e[1], s.e[2], s.e[3], s.e[4], s.e[5]);
    case Step::Translate: return GdipTranslateMatrix(m, s.a, s.b, s.order);
    case Step::Rotate: return GdipRotateMatrix(m, s.a, s.order);
    }
    return GenericError;
}

// Vector leaves the matrix's offset out of the result; Full adds it.
enum class Transform { Vector, Full };

struct TurnCase {
    std::string name;
    std::vector<Step> steps;
    Transform transform;
    GpPoint in;
    GpPoint expected;
};

// The name becomes part of the test's name, so googletest needs it to be unique within the suite
// and made of letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<TurnCase>& info)
{
    return info.param.name;
}

class MatrixTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(MatrixTurn, GivesTheNearestWholePoint)
{
    const TurnCase& c = GetParam();
    GpMatrixScope m;
    ASSERT_NE(m.get(), nullptr);
    for (const Step& s : c.steps)
        ASSERT_EQ(apply(m, s), Ok);
    // The transform writes its result over the point it is given, so it works on a copy of the
    // constant case.
    GpPoint p = c.in;
    const GpStatus st = c.transform == Transform::Vector ? GdipVectorTransformMatrixPointsI(m, &p, 1)
                                                         : GdipTransformMatrixPointsI(m, &p, 1);
    EXPECT_EQ(st, Ok);
    EXPECT_EQ(p.X, c.expected.X);
    EXPECT_EQ(p.Y, c.expected.Y);
}

// Far outside the int range but still finite as a float, even after the multiplication by 5 in
// ClampHigh, so the clamping is tested and not the refusal of infinities.
const float kBig = 1e30f;

// A turn gives x cos - y sin and x sin + y cos, with y pointing down. Down16ByMinus30 is (8,
// 13.86), hence (8, 14); Angle30Line1Prefix20 turns (20, 16) into (25.32, 3.86), hence (125, 104).
// FarPointBy90 would expose a cosine that is merely close to zero, because the error is multiplied
// by a billion. In ExtremesByHalfTurn, negating INT_MIN gives one more than INT_MAX and is
// clamped, while INT_MAX must come back exactly, which a float cannot hold.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixTurn, testing::Values(
    // Line advance and caret line: a vector turned, no offset.
    TurnCase{"Down16ByMinus45", {set(1, 0, 0, 1, 0, 0), rotate(-45)}, Transform::Vector, {0, 16}, {11, 11}},
    TurnCase{"Right16By45", {set(1, 0, 0, 1, 0, 0), rotate(45)}, Transform::Vector, {16, 0}, {11, 11}},
    TurnCase{"Down16ByMinus30", {set(1, 0, 0, 1, 0, 0), rotate(-30)}, Transform::Vector, {0, 16}, {8, 14}},
    TurnCase{"Right16By0", {rotate(0)}, Transform::Vector, {16, 0}, {16, 0}},
    // Quarter turns are exact, whatever the number of whole turns added.
    TurnCase{"Right16By90", {rotate(90)}, Transform::Vector, {16, 0}, {0, 16}},
    TurnCase{"Right16By180", {rotate(180)}, Transform::Vector, {16, 0}, {-16, 0}},
    TurnCase{"Right16By270", {rotate(270)}, Transform::Vector, {16, 0}, {0, -16}},
    TurnCase{"Right16By360", {rotate(360)}, Transform::Vector, {16, 0}, {16, 0}},
    TurnCase{"Right16ByMinus90", {rotate(-90)}, Transform::Vector, {16, 0}, {0, -16}},
    TurnCase{"Right16By450", {rotate(450)}, Transform::Vector, {16, 0}, {0, 16}},
    TurnCase{"Right16ByMinus3600090", {rotate(-3600090)}, Transform::Vector, {16, 0}, {0, -16}},
    TurnCase{"FarPointBy90", {rotate(90)}, Transform::Vector, {1000000000, 0}, {0, 1000000000}},
    // Halves go away from zero: sin 30 is exactly one half.
    TurnCase{"HalfUpBy30", {rotate(30)}, Transform::Vector, {1, 0}, {1, 1}},
    TurnCase{"HalfDownBy30", {rotate(30)}, Transform::Vector, {-1, 0}, {-1, -1}},
    TurnCase{"VectorIgnoresOffset", {translate(5, 7)}, Transform::Vector, {1, 2}, {1, 2}},
    TurnCase{"FullAddsOffset", {translate(5, 7)}, Transform::Full, {1, 2}, {6, 9}},
    // Order: prepended steps act on the point first, appended ones last.
    TurnCase{"PrependTranslatesFirst", {rotate(90), translate(10, 0, MatrixOrderPrepend)}, Transform::Full, {1, 0}, {0, 11}},
    TurnCase{"AppendTranslatesLast", {rotate(90), translate(10, 0, MatrixOrderAppend)}, Transform::Full, {1, 0}, {10, 1}},
    TurnCase{"AppendRotatesLast", {translate(10, 0), rotate(90, MatrixOrderAppend)}, Transform::Full, {1, 0}, {0, 11}},
    // A caret point turned about the anchor (100, 100), line height 16.
    TurnCase{"AnchorPointByMinus90", turnAbout(100, 100, -90), Transform::Full, {130, 100}, {100, 70}},
    TurnCase{"Angle0Line2Prefix30", turnAbout(100, 100, -0.0f), Transform::Full, {130, 132}, {130, 132}},
    TurnCase{"Angle90Line1Column0", turnAbout(100, 100, -90), Transform::Full, {100, 116}, {116, 100}},
    TurnCase{"Angle45Line0Prefix30", turnAbout(100, 100, -45), Transform::Full, {130, 100}, {121, 79}},
    TurnCase{"Angle45Line1Column0", turnAbout(100, 100, -45), Transform::Full, {100, 116}, {111, 111}},
    TurnCase{"Angle45Line3Column0", turnAbout(100, 100, -45), Transform::Full, {100, 148}, {134, 134}},
    TurnCase{"AngleMinus45Line1Column0", turnAbout(100, 100, 45), Transform::Full, {100, 116}, {89, 111}},
    TurnCase{"Angle30Line1Prefix20", turnAbout(100, 100, -30), Transform::Full, {120, 116}, {125, 104}},
    TurnCase{"AnchorItselfStays", turnAbout(100, 100, -73), Transform::Full, {100, 100}, {100, 100}},
    // Results beyond the int range are clamped.
    TurnCase{"ClampHigh", {set(kBig, 0, 0, kBig, 0, 0)}, Transform::Full, {5, -5}, {INT_MAX, INT_MIN}},
    TurnCase{"ClampOffset", {set(1, 0, 0, 1, kBig, -kBig)}, Transform::Full, {0, 0}, {INT_MAX, INT_MIN}},
    TurnCase{"ExtremesByHalfTurn", {rotate(180)}, Transform::Vector, {INT_MIN, INT_MAX}, {INT_MAX, -INT_MAX}}),
    caseName);

// Uses the raw create and delete calls instead of GpMatrixScope, so the matrix has to be deleted
// by hand at the end.
TEST(Matrix, NewMatrixIsTheIdentity)
{
    GpMatrix* m = nullptr;
    ASSERT_EQ(GdipCreateMatrix(&m), Ok);
    ASSERT_NE(m, nullptr);
    GpPoint p{3, -4};
    EXPECT_EQ(GdipTransformMatrixPointsI(m, &p, 1), Ok);
    EXPECT_EQ(p.X, 3);
    EXPECT_EQ(p.Y, -4);
    EXPECT_EQ(GdipDeleteMatrix(m), Ok);
}

TEST(Matrix, TransformsEveryPointOfAnArray)
{
    GpMatrixScope m;
    ASSERT_EQ(GdipRotateMatrix(m, 90, MatrixOrderPrepend), Ok);
    // A quarter turn maps (x, y) to (-y, x), so (2, 3) becomes (-3, 2); each point is replaced in
    // place.
    GpPoint pts[3] = {{1, 0}, {0, 1}, {2, 3}};
    ASSERT_EQ(GdipTransformMatrixPointsI(m, pts, 3), Ok);
    EXPECT_EQ(pts[0].X, 0);
    EXPECT_EQ(pts[0].Y, 1);
    EXPECT_EQ(pts[1].X, -1);
    EXPECT_EQ(pts[1].Y, 0);
    EXPECT_EQ(pts[2].X, -3);
    EXPECT_EQ(pts[2].Y, 2);
}

// Probing a matrix by transforming two points: equal probes mean the call
// under test left the matrix alone.
std::vector<int> probe(GpMatrix* m)
{
    GpPoint pts[2] = {{1000, 0}, {0, 1000}};
    // A fatal ASSERT returns without a value and would not compile in a function that returns a
    // vector.
    EXPECT_EQ(GdipTransformMatrixPointsI(m, pts, 2), Ok);
    return {pts[0].X, pts[0].Y, pts[1].X, pts[1].Y};
}

TEST(Matrix, BadArgumentsAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GpMatrixScope m;
    ASSERT_EQ(GdipRotateMatrix(m, 30, MatrixOrderPrepend), Ok);
    ASSERT_EQ(GdipTranslateMatrix(m, 7, -3, MatrixOrderPrepend), Ok);
    // The turned offset is about (7.56, 0.90), so this probe should read 874, 501, -492, 867. The
    // offset and the turn both show, and losing either would change the numbers.
    const std::vector<int> before = probe(m);

    struct Call {
        const char* name;
        GpStatus status;
    };
    // The calls run in order while this array is being filled; the loop below merely compares the
    // stored statuses.
    const Call calls[] = {
        {"create into null", GdipCreateMatrix(nullptr)},
        {"delete null", GdipDeleteMatrix(nullptr)},
        {"set on null", GdipSetMatrixElements(nullptr, 1, 0, 0, 1, 0, 0)},
        {"set NaN", GdipSetMatrixElements(m, nan, 0, 0, 1, 0, 0)},
        {"set infinite offset", GdipSetMatrixElements(m, 1, 0, 0, 1, 0, inf)},
        {"translate null", GdipTranslateMatrix(nullptr, 1, 1, MatrixOrderPrepend)},
        {"translate NaN", GdipTranslateMatrix(m, nan, 1, MatrixOrderPrepend)},
        {"translate bad order", GdipTranslateMatrix(m, 1, 1, MatrixOrder(7))},
        {"rotate null", GdipRotateMatrix(nullptr, 45, MatrixOrderPrepend)},
        {"rotate infinite", GdipRotateMatrix(m, -inf, MatrixOrderPrepend)},
        {"rotate NaN", GdipRotateMatrix(m, nan, MatrixOrderAppend)},
        {"rotate bad order", GdipRotateMatrix(m, 45, MatrixOrder(-1))},
    };
    for (const Call& c : calls)
        EXPECT_EQ(c.status, InvalidParameter) << c.name;
    // One probe covers all the calls together: a difference says that some call altered the
    // matrix, but not which one.
    EXPECT_EQ(probe(m), before);
}

TEST(Matrix, BadPointArgumentsAreRefusedAndChangeNothing)
{
    GpMatrixScope m;
    ASSERT_EQ(GdipRotateMatrix(m, 90, MatrixOrderPrepend), Ok);
    using Fn = GpStatus (*)(GpMatrix*, GpPoint*, INT);
    // Both transforms share one signature and must refuse the same arguments, including a count of
    // zero, which is not treated as an empty success.
    const Fn fns[] = {GdipTransformMatrixPointsI, GdipVectorTransformMatrixPointsI};
    for (Fn fn : fns) {
        GpPoint p{5, 6};
        EXPECT_EQ(fn(nullptr, &p, 1), InvalidParameter);
        EXPECT_EQ(fn(m, nullptr, 1), InvalidParameter);
        EXPECT_EQ(fn(m, &p, 0), InvalidParameter);
        EXPECT_EQ(fn(m, &p, -1), InvalidParameter);
        EXPECT_EQ(fn(m, &p, INT_MIN), InvalidParameter);
        EXPECT_EQ(p.X, 5);
        EXPECT_EQ(p.Y, 6);
    }
}

TEST(Matrix, ScopeDeletesItsMatrixWhenAnExceptionLeaves)
{
    const int live = GdipLiveMatrixCount();
    try {
        GpMatrixScope m;
        ASSERT_NE(m.get(), nullptr);
        EXPECT_EQ(GdipLiveMatrixCount(), live + 1);
        // Unwinding destroys the scope before the handler is entered, so the count after the try
        // block must already be back.
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(GdipLiveMatrixCount(), live);
}

TEST(Matrix, ScopeDeletesItsMatrixOnAnOrdinaryExit)
{
    const int live = GdipLiveMatrixCount();
    {
        // The inner braces end both lifetimes before the last count is read.
        GpMatrixScope a;
        GpMatrixScope b;
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(GdipLiveMatrixCount(), live + 2);
    }
    EXPECT_EQ(GdipLiveMatrixCount(), live);
}

TEST(Startup, VersionOneStartsAndShutdownEnds)
{
    const int active = GdiplusActiveStartupCount();
    GdiplusStartupInput input;
    EXPECT_EQ(input.GdiplusVersion, 1u);
    EXPECT_EQ(input.DebugEventCallback, nullptr);
    EXPECT_EQ(input.SuppressBackgroundThread, FALSE);
    EXPECT_EQ(input.SuppressExternalCodecs, FALSE);
    ULONG_PTR token = 0;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(GdiplusActiveStartupCount(), active + 1);
    GdiplusShutdown(token + 1); // not a token of ours
    EXPECT_EQ(GdiplusActiveStartupCount(), active + 1);
    GdiplusShutdown(token);
    EXPECT_EQ(GdiplusActiveStartupCount(), active);
}

TEST(Startup, BadArgumentsAreRefused)
{
    const int active = GdiplusActiveStartupCount();
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
    EXPECT_EQ(GdiplusStartup(&token, nullptr, nullptr), InvalidParameter);
    int output = 0;
    // A non-null output pointer is refused although the other arguments are valid.
    EXPECT_EQ(GdiplusStartup(&token, &input, &output), InvalidParameter);
    // Changed last because the calls above need a valid version, so that their refusal comes from
    // the pointers alone.
    input.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    EXPECT_EQ(token, 0u);
    EXPECT_EQ(GdiplusActiveStartupCount(), active);
}

} // namespace
