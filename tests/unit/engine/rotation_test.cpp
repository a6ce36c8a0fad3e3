// Conversions between quaternions and rotation matrices, against a reference built independently from
// the rotation's axis and angle (Rodrigues' formula), and their degenerate inputs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <vornelt/engine/types.hpp>

namespace {

using Vornelt::Engine::Quaternion;
using Vornelt::Engine::RotationMatrix;

using Matrix = std::array<std::array<double, 3>, 3>;

// Compares the engine's conversions with a reference worked out in double precision. An AxisAngle
// feeds two separate paths: rodrigues makes the expected matrix and quaternion_of the expected
// quaternion. rows_of and matrix_of carry values between the engine's named cells and the nested
// arrays used for comparing. The axis must have length 1, because neither path scales it.
struct AxisAngle {
    double x, y, z;
    double angle;
};

/// The rotation of `angle` radians about a unit axis, by Rodrigues' formula.
Matrix rodrigues(const AxisAngle &rotation) {
    // A quarter turn about z has c = 0, s = 1 and t = 1, which gives the rows (0, -1, 0), (1, 0,
    // 0), (0, 0, 1): the matrix multiplies column vectors and turns x towards y.
    double c = std::cos(rotation.angle), s = std::sin(rotation.angle), t = 1 - c;
    double x = rotation.x, y = rotation.y, z = rotation.z;
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

Quaternion quaternion_of(const AxisAngle &rotation) {
    // A quaternion holds half the angle: a half turn about x has sin = 1 and cos = 0, so i is 1
    // and w is 0 but for rounding.
    double s = std::sin(rotation.angle / 2);
    return {static_cast<float>(rotation.x * s), static_cast<float>(rotation.y * s), static_cast<float>(rotation.z * s),
            static_cast<float>(std::cos(rotation.angle / 2))};
}

Matrix rows_of(const RotationMatrix &m) {
    return {{{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}}};
}

RotationMatrix matrix_of(const Matrix &rows) {
    RotationMatrix m;
    // Listed row by row to match the division and remainder below: cell 5 is row 1, column 2, so
    // m12.
    float *cells[9] = {&m.m00, &m.m01, &m.m02, &m.m10, &m.m11, &m.m12, &m.m20, &m.m21, &m.m22};
    for(int cell = 0; cell < 9; cell++) {
        *cells[cell] = static_cast<float>(rows[cell / 3][cell % 3]);
    }
    return m;
}

// A tolerance of 0 asks for equal values, and a NaN cell fails whatever the tolerance.
void expect_matrix_near(const Matrix &actual, const Matrix &expected, double tolerance) {
    for(int row = 0; row < 3; row++) {
        for(int column = 0; column < 3; column++) {
            EXPECT_NEAR(actual[row][column], expected[row][column], tolerance) << "at " << row << "," << column;
        }
    }
}

/// q and -q are the same rotation.
void expect_same_rotation(const Quaternion &actual, const Quaternion &expected, double tolerance) {
    // A negative dot product means the two point opposite ways, so the actual one is flipped
    // before comparing. For (0, 0, 0, -1) against (0, 0, 0, 1) it is -1, and the flip makes them
    // equal.
    double sign =
        actual.i * expected.i + actual.j * expected.j + actual.k * expected.k + actual.w * expected.w < 0 ? -1 : 1;
    EXPECT_NEAR(sign * actual.i, expected.i, tolerance);
    EXPECT_NEAR(sign * actual.j, expected.j, tolerance);
    EXPECT_NEAR(sign * actual.k, expected.k, tolerance);
    EXPECT_NEAR(sign * actual.w, expected.w, tolerance);
}

TEST(Rotation, MatchesTheAxisAngleReference) {
    constexpr double quarter = std::numbers::pi / 2, half = std::numbers::pi;
    // Identity, quarter turns about each axis, and half turns about each axis (each half turn takes a
    // different branch of the conversion: its largest diagonal term is m00, m11 or m22).
    const AxisAngle rotations[] = {
        {1, 0, 0, 0},    {1, 0, 0, quarter}, {0, 1, 0, quarter}, {0, 0, 1, quarter}, {1, 0, 0, -quarter},
        {1, 0, 0, half}, {0, 1, 0, half},    {0, 0, 1, half},    {0.6, 0.8, 0, 2.5}, {0, 0.6, -0.8, 3.0},
    };
    for(const AxisAngle &rotation : rotations) {
        SCOPED_TRACE(testing::Message() << rotation.x << " " << rotation.y << " " << rotation.z << " "
                                        << rotation.angle);
        expect_matrix_near(rows_of(RotationMatrix(quaternion_of(rotation))), rodrigues(rotation), 1e-6);
        // Starts from the reference matrix and not from the engine's own, so that a mistake made
        // the same way in both directions cannot cancel out.
        expect_same_rotation(Quaternion(matrix_of(rodrigues(rotation))), quaternion_of(rotation), 1e-6);
    }
}

TEST(Rotation, RandomUnitQuaternionsRoundTrip) {
    // The fixed seed repeats the same samples on each run, so the sample number in a failure
    // message can be found again.
    std::mt19937 random(20240315);
    std::normal_distribution<double> normal;
    for(int sample = 0; sample < 1000; sample++) {
        // Four normal draws scaled to length 1 spread evenly over the unit quaternions, with no
        // direction favoured.
        double i = normal(random), j = normal(random), k = normal(random), w = normal(random);
        double length = std::sqrt(i * i + j * j + k * k + w * w);
        Quaternion quaternion(static_cast<float>(i / length), static_cast<float>(j / length),
                              static_cast<float>(k / length), static_cast<float>(w / length));
        SCOPED_TRACE(sample);
        // The reference matrix comes from the quaternion's axis and angle.
        double vector = std::sqrt(double(quaternion.i) * quaternion.i + double(quaternion.j) * quaternion.j +
                                  double(quaternion.k) * quaternion.k);
        // The vector part has length sin(angle / 2), so dividing by it leaves the unit axis. atan2
        // keeps its precision where w is close to 1, where an arc cosine would lose digits.
        AxisAngle rotation{quaternion.i / vector, quaternion.j / vector, quaternion.k / vector,
                           2 * std::atan2(vector, double(quaternion.w))};
        RotationMatrix matrix(quaternion);
        expect_matrix_near(rows_of(matrix), rodrigues(rotation), 1e-6);
        expect_same_rotation(Quaternion(matrix), quaternion, 1e-6);
    }
}

TEST(Rotation, DegenerateInputs) {
    const Matrix identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // A quaternion of length 0 is no rotation; a longer one scales away.
    expect_matrix_near(rows_of(RotationMatrix(Quaternion(0, 0, 0, 0))), identity, 0);
    // The tolerance of 0 demands the exact identity: a length of 2 must leave no trace in the
    // cells.
    expect_matrix_near(rows_of(RotationMatrix(Quaternion(0, 0, 0, 2))), identity, 0);
    Quaternion of_identity(matrix_of(identity));
    EXPECT_EQ(of_identity.i, 0);
    EXPECT_EQ(of_identity.j, 0);
    EXPECT_EQ(of_identity.k, 0);
    EXPECT_EQ(of_identity.w, 1);

    // NaN in gives NaN out, either way.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first matrix has its NaN in m00 alone. Comparisons with NaN are false, so a choice by
    // the largest diagonal term could pass over it; all four parts must be NaN all the same.
    for(const Matrix &rows :
        {Matrix{{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, Matrix{{{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}}}}) {
        Quaternion quaternion(matrix_of(rows));
        EXPECT_TRUE(std::isnan(quaternion.i) && std::isnan(quaternion.j) && std::isnan(quaternion.k) &&
                    std::isnan(quaternion.w));
    }
    // Only i is NaN, yet all nine cells must be, even m00, whose usual formula 1 - 2(j * j + k *
    // k) leaves i out.
    RotationMatrix of_nan(Quaternion(nan, 0, 0, 1));
    for(const auto &row : rows_of(of_nan)) {
        for(double cell : row) {
            EXPECT_TRUE(std::isnan(cell));
        }
    }
}

} // namespace
