// The easing curves, interpolations, distances and matrices against formulas written out here in double
// precision: the closed form of the Bézier curve, slerp by its angle, the matrix product by definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <vornelt/math.hpp>

namespace {

using Vornelt::D3DMatrix;
using Vornelt::Engine::Point2D;
using Vornelt::Engine::Point3D;
using Vornelt::Engine::Quaternion;
using Vornelt::Math::QuadraticBezier;

// Checks the math library against reference results that are computed here in another way, or
// against numbers worked out by hand. The helpers bezier, slerp and product_by_definition
// calculate in double and round to float at the end, so their own error stays well below the
// tolerances. The comparison helpers take a label that names the failing case. The tests share no
// changing state and can run in any order. Several inputs lie outside zero to one, since the
// curves and interpolations are expected to extrapolate rather than clamp.
constexpr double tolerance = 1e-6;

// The control points are held beside the curve so that the expected values do not come from the
// object under test.
struct Preset {
    const char *name;
    QuadraticBezier curve;
    Point2D first, second; // as written in the presets' table
};

const Preset presets[] = {
    {"flat", QuadraticBezier::flat(), {0, 0}, {0, 0}},
    {"linear", QuadraticBezier::linear(), {0, 0}, {1, 1}},
    {"ease_in", QuadraticBezier::ease_in(), {0.4f, 0}, {1, 1}},
    {"ease_out", QuadraticBezier::ease_out(), {0, 0}, {0.6f, 1}},
    {"ease_in_out", QuadraticBezier::ease_in_out(), {0.4f, 0}, {0.6f, 1}},
};

/// (1 − T)² P0 + 2 (1 − T) T P1 + T² P2 with P0 at the origin.
Point2D bezier(const Preset &preset, double t) {
    // The first term vanishes because P0 is the origin. For ease_in at T = 0.5, x is 2 · 0.5 · 0.5
    // · 0.4 + 0.25 · 1 = 0.45.
    auto at = [&](double p1, double p2) { return static_cast<float>(2 * (1 - t) * t * p1 + t * t * p2); };
    return {at(preset.first.x, preset.second.x), at(preset.first.y, preset.second.y)};
}

TEST(Easing, PresetsFollowTheClosedFormOfTheirCurveInsideAndOutsideZeroToOne) {
    for(const Preset &preset : presets) {
        EXPECT_EQ(preset.curve.first_control_point.x, preset.first.x) << preset.name;
        EXPECT_EQ(preset.curve.first_control_point.y, preset.first.y) << preset.name;
        EXPECT_EQ(preset.curve.second_control_point.x, preset.second.x) << preset.name;
        EXPECT_EQ(preset.curve.second_control_point.y, preset.second.y) << preset.name;
        // The last two values lie outside the curve's range and must follow the same polynomial:
        // linear gives T², so 2.25 at 1.5.
        for(float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, -0.5f, 1.5f}) {
            Point2D expected = bezier(preset, t);
            Point2D forward = preset.curve.get_point(t);
            // Reversing measures the time from the other end, so 0.75 reversed has to be the same
            // point as 0.25 forward.
            Point2D backward = preset.curve.get_point(1.0f - t, true);
            EXPECT_NEAR(forward.x, expected.x, tolerance) << preset.name << " at " << t;
            EXPECT_NEAR(forward.y, expected.y, tolerance) << preset.name << " at " << t;
            EXPECT_NEAR(backward.x, expected.x, tolerance) << preset.name << " reversed at " << 1 - t;
            EXPECT_NEAR(backward.y, expected.y, tolerance) << preset.name << " reversed at " << 1 - t;
        }
        // Every curve starts at the origin and ends at its second control point.
        EXPECT_EQ(preset.curve.get_point(0).x, 0.0f);
        EXPECT_EQ(preset.curve.get_point(0).y, 0.0f);
        EXPECT_NEAR(preset.curve.get_point(1).x, preset.second.x, tolerance) << preset.name;
        EXPECT_NEAR(preset.curve.get_point(1).y, preset.second.y, tolerance) << preset.name;
    }
}

TEST(Easing, TheMidpointsOfThePresetsAreTheKnownValues) {
    struct Case {
        QuadraticBezier curve;
        float x, y;
    };
    // At one half the first control point weighs 1/2 and the second 1/4: for ease_in_out, x = 0.2
    // + 0.15 = 0.35. These numbers do not pass through bezier, so a mistake in that helper would
    // show up here.
    for(const Case &c :
        {Case{QuadraticBezier::ease_in(), 0.45f, 0.25f}, Case{QuadraticBezier::ease_in_out(), 0.35f, 0.25f},
         Case{QuadraticBezier::ease_out(), 0.15f, 0.25f}, Case{QuadraticBezier::linear(), 0.25f, 0.25f}}) {
        EXPECT_NEAR(c.curve.get_point(0.5f).x, c.x, tolerance);
        EXPECT_NEAR(c.curve.get_point(0.5f).y, c.y, tolerance);
    }
}

TEST(Easing, OneInterpolationStepRunsFromAToB) {
    Point2D a{1, -2}, b{5, 6};
    // A time of 2 goes one full step beyond b, to (9, 14).
    for(float t : {0.0f, 0.25f, 1.0f, 2.0f}) {
        Point2D point = QuadraticBezier::calculate_point(a, b, t);
        EXPECT_FLOAT_EQ(point.x, 1 + 4 * t) << t;
        EXPECT_FLOAT_EQ(point.y, -2 + 8 * t) << t;
    }
}

TEST(Easing, CurvesAreSampledEvenlyAndAOnePointCurveIsItsStart) {
    QuadraticBezier curve({0.3f, 0.9f}, {0.8f, 0.2f});
    // Wraps a curve that is no preset so that bezier can compute its expected points.
    Preset custom{"custom", curve, {0.3f, 0.9f}, {0.8f, 0.2f}};
    struct Case {
        unsigned count;
        std::vector<double> times;
    };
    // The times are i / (count − 1), a step of 0.25 for five points. That divisor is zero for a
    // single point, which is therefore expected at time 0; a count of zero gives an empty list.
    for(const Case &c : {Case{0, {}}, Case{1, {0}}, Case{2, {0, 1}}, Case{5, {0, 0.25, 0.5, 0.75, 1}}}) {
        std::vector<Point2D> points = curve.get_curve(c.count);
        // The loop indexes the times by the number of points, so a difference in size has to stop
        // the test first.
        ASSERT_EQ(points.size(), c.times.size()) << c.count;
        for(std::size_t i = 0; i < points.size(); i++) {
            EXPECT_NEAR(points[i].x, bezier(custom, c.times[i]).x, tolerance) << c.count << " points, " << i;
            EXPECT_NEAR(points[i].y, bezier(custom, c.times[i]).y, tolerance) << c.count << " points, " << i;
        }
    }
}

/// Slerp by the angle between the rotations, on the shorter arc.
Quaternion slerp(const Quaternion &a, const Quaternion &b, double t) {
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations.
    double d = double{a.i} * b.i + double{a.j} * b.j + double{a.k} * b.k + double{a.w} * b.w;
    // A negative dot product means that b lies on the far side; negating its weight gives the same
    // rotation along the shorter arc.
    double sign = d < 0 ? -1 : 1;
    // Rounded float components can push the dot product slightly above 1, where acos would return
    // NaN.
    double theta = std::acos(std::min(1.0, std::abs(d)));
    // Needs inputs that differ as rotations: with theta at 0 this is 0 / 0. Equal rotations are
    // therefore compared with a known result instead of with this helper.
    double from = std::sin((1 - t) * theta) / std::sin(theta);
    double to = sign * std::sin(t * theta) / std::sin(theta);
    auto mix = [&](float x, float y) { return static_cast<float>(from * x + to * y); };
    return {mix(a.i, b.i), mix(a.j, b.j), mix(a.k, b.k), mix(a.w, b.w)};
}

Quaternion rotation_about_k(double degrees) {
    // Quaternions hold half the angle, and dividing by 360 combines that half with the conversion
    // to radians: 90° gives π/4, so k and w are both about 0.7071.
    double half = degrees * std::numbers::pi / 360;
    return {0, 0, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

// Compares component by component, so q and −q count as different although they are the same
// rotation. The sign of the result is thus checked as well.
void expect_quaternion_near(const Quaternion &actual, const Quaternion &expected, const char *what) {
    EXPECT_NEAR(actual.i, expected.i, 1e-5) << what;
    EXPECT_NEAR(actual.j, expected.j, 1e-5) << what;
    EXPECT_NEAR(actual.k, expected.k, 1e-5) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-5) << what;
}

Quaternion interpolated(const Quaternion &a, const Quaternion &b, float t) {
    // No component of a unit quaternion can be 9, so a call that returns without writing its
    // output fails the comparison.
    Quaternion out{9, 9, 9, 9};
    Vornelt::Math::interpolate_quat(a, b, out, t);
    return out;
}

TEST(QuaternionInterpolation, FollowsTheArcBetweenTwoRotations) {
    const Quaternion identity{0, 0, 0, 1};
    expect_quaternion_near(interpolated(identity, rotation_about_k(90), 0.5f), rotation_about_k(45), "half of 90°");

    // The squares of i, j and k add up to 0.45, so w is the square root of 0.55.
    const Quaternion tilted{0.2f, -0.4f, 0.5f, 0.741619849f}; // a unit quaternion
    struct Case {
        const char *what;
        Quaternion a, b;
        float t;
    };
    // In the last case the dot product is about −0.866: b has to be negated, and the halfway point
    // is then a rotation of 30° about k.
    const Case cases[] = {
        {"a quarter of 120°", identity, rotation_about_k(120), 0.25f},
        {"past the end", identity, rotation_about_k(60), 1.5f},
        {"tilted to k", tilted, rotation_about_k(30), 0.7f},
        {"the longer arc's other sign", identity, Quaternion{0, 0, -0.5f, -0.866025404f}, 0.5f},
    };
    for(const Case &c : cases) {
        expect_quaternion_near(interpolated(c.a, c.b, c.t), slerp(c.a, c.b, c.t), c.what);
    }
}

TEST(QuaternionInterpolation, DegenerateArcsFallBackToLinearWeights) {
    const Quaternion unit{0.5f, 0.5f, 0.5f, 0.5f};
    for(float t : {0.0f, 0.3f, 1.0f}) {
        expect_quaternion_near(interpolated(unit, unit, t), unit, "equal rotations");
    }
    // b and −b are the same rotation: the shorter arc is taken either way.
    Quaternion b = rotation_about_k(70);
    Quaternion minus_b{-b.i, -b.j, -b.k, -b.w};
    // The dot product is cos 30° for b and −cos 30° for its negative; both calls must arrive at
    // the rotation of 34°.
    expect_quaternion_near(interpolated(rotation_about_k(10), minus_b, 0.4f),
                           interpolated(rotation_about_k(10), b, 0.4f), "a and -b");
    // Nearly half a turn apart (dot product 0.005): interpolated linearly, never left untouched.
    Quaternion a{1, 0, 0, 0};
    Quaternion c{0.005f, 0.99998750f, 0, 0};
    Quaternion out = interpolated(a, c, 0.25f);
    // The weights are plainly 0.75 and 0.25 and the result is not brought back to unit length.
    // Slerp would give about 0.92 for i instead of 0.75125, so the two methods cannot be confused
    // here.
    expect_quaternion_near(out, {0.75f + 0.25f * 0.005f, 0.25f * 0.99998750f, 0, 0}, "nearly opposite rotations");
}

TEST(PointInterpolation, MovesAlongTheLineWithoutClamping) {
    Point3D a{1, 2, 3}, b{-3, 6, 3};
    // At −1 the point lies before a, at (5, −2, 3), and at 2 beyond b, at (−7, 10, 3). The z of
    // both ends is equal and must not drift.
    for(float t : {0.0f, 0.5f, 1.0f, -1.0f, 2.0f}) {
        Point3D out{};
        Vornelt::Math::interpolate_point(a, b, out, t);
        EXPECT_FLOAT_EQ(out.x, 1 - 4 * t) << t;
        EXPECT_FLOAT_EQ(out.y, 2 + 4 * t) << t;
        EXPECT_FLOAT_EQ(out.z, 3) << t;
    }
}

TEST(Distances, EveryOverloadMeasuresTheSameSpace) {
    using namespace Vornelt::Math;
    EXPECT_FLOAT_EQ(distance(0, 0, 3, 4), 5);
    EXPECT_FLOAT_EQ(distance_squared(0, 0, 3, 4), 25);
    // The differences are 3, 4 and 12, so the squares add up to 169 and the distance is 13 in the
    // overloads that follow.
    EXPECT_FLOAT_EQ(distance(1, 2, 3, 4, 6, 15), std::sqrt(9.0f + 16 + 144));
    EXPECT_FLOAT_EQ(distance_squared(1, 2, 3, 4, 6, 15), 169);
    EXPECT_FLOAT_EQ(distance(Point3D{1, 2, 3}, Point3D{4, 6, 15}), 13);
    EXPECT_FLOAT_EQ(distance_squared(Point3D{1, 2, 3}, Point3D{4, 6, 15}), 169);
    EXPECT_FLOAT_EQ(distance_squared(Point2D{-1, -1}, Point2D{2, 3}), 25);
    // The plane distance leaves b's height out.
    EXPECT_FLOAT_EQ(distance(Point2D{0, 0}, Point3D{3, 4, 100}), 5);
    EXPECT_EQ(distance(Point2D{7, 7}, Point3D{7, 7, -50}), 0);
}

D3DMatrix product_by_definition(const D3DMatrix &a, const D3DMatrix &b) {
    D3DMatrix out{};
    for(int i = 0; i < 4; i++) {
        for(int j = 0; j < 4; j++) {
            double sum = 0;
            for(int k = 0; k < 4; k++) {
                // Widening the first factor makes the multiplication and the sum run in double.
                sum += double{a.m[i][k]} * b.m[k][j];
            }
            out.m[i][j] = static_cast<float>(sum);
        }
    }
    return out;
}

void expect_matrix_near(const D3DMatrix &actual, const D3DMatrix &expected, const char *what) {
    for(int i = 0; i < 4; i++) {
        for(int j = 0; j < 4; j++) {
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5) << what << " [" << i << "][" << j << "]";
        }
    }
}

/// The row vector p times m.
std::array<float, 4> transformed(const std::array<float, 4> &p, const D3DMatrix &m) {
    std::array<float, 4> out{};
    for(int j = 0; j < 4; j++) {
        // With p[3] = 1 the fourth row is added in full, which is why the translation is stored
        // there.
        out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + p[3] * m.m[3][j];
    }
    return out;
}

TEST(Matrices, TranslationAndScalingInTheRowVectorConvention) {
    D3DMatrix translation{}, scaling{};
    Vornelt::CreateTranslationMatrix(translation, 1, 2, 3);
    Vornelt::CreateScalingMatrix(scaling, 2, 3, 4);
    expect_matrix_near(translation, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}}, "translation");
    expect_matrix_near(scaling, {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}}, "scaling");
    EXPECT_EQ(transformed({0, 0, 0, 1}, translation), (std::array<float, 4>{1, 2, 3, 1}));

    // Translation × scaling moves first, then scales.
    D3DMatrix moved_then_scaled{};
    Vornelt::MultiplyMatrix(translation, scaling, moved_then_scaled);
    // (1 + 1) · 2 = 4, (1 + 2) · 3 = 9 and (1 + 3) · 4 = 16. The opposite order would give 3, 5
    // and 7. Such small whole numbers are exact in float, so equality can be tested.
    EXPECT_EQ(transformed({1, 1, 1, 1}, moved_then_scaled), (std::array<float, 4>{4, 9, 16, 1}));
}

TEST(Matrices, TheProductIsRightWhenTheOutputIsAnInput) {
    // Neither matrix is symmetric, so swapped factors or a transposed result would not go
    // unnoticed.
    D3DMatrix a{{{1, 2, 3, 4}, {5, 6, 7, 8}, {-1, 0.5f, 2, 0}, {0, 1, 0, 1}}};
    D3DMatrix b{{{0, 1, 0, 2}, {3, 0, -1, 0}, {1, 1, 1, 1}, {2, 0, 0.25f, 1}}};
    D3DMatrix expected = product_by_definition(a, b);
    D3DMatrix out{};
    Vornelt::MultiplyMatrix(a, b, out);
    expect_matrix_near(out, expected, "separate output");
    D3DMatrix left = a;
    // Writing results straight into the output would spoil entries still to be read: element
    // [0][0] becomes 17, and [0][1] would then be 17 · 1 + 3 · 1 = 20 instead of 1 · 1 + 3 · 1 =
    // 4.
    Vornelt::MultiplyMatrix(left, b, left);
    expect_matrix_near(left, expected, "output is a");
    D3DMatrix right = b;
    // Here the columns of the second factor are at risk: each of its entries is needed for all
    // four rows of the result.
    Vornelt::MultiplyMatrix(a, right, right);
    expect_matrix_near(right, expected, "output is b");
    D3DMatrix square = a;
    Vornelt::MultiplyMatrix(square, square, square);
    // The expected square is computed from a, because the call has already overwritten its own
    // input.
    expect_matrix_near(square, product_by_definition(a, a), "a times a into a");
}

} // namespace
