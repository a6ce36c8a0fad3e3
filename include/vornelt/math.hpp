// The framework's small numeric toolkit: an easing curve on a quadratic Bézier curve with five presets,
// interpolation and distances over the engine's value types, and 4 × 4 matrices in Direct3D's layout.
// Nothing here keeps state.
#pragma once

#include <vector>

#include "api.hpp"
#include "engine/types.hpp"

namespace Vornelt::Math {

using Engine::Point2D;
using Engine::Point3D;
using Engine::Quaternion;

/// A quadratic Bézier curve from the origin, pulled towards the first control point, to the second.
class VORNELT_API QuadraticBezier {
public:
    Point2D first_control_point;
    Point2D second_control_point;

    QuadraticBezier(Point2D first_control_point, Point2D second_control_point)
        : first_control_point(first_control_point), second_control_point(second_control_point) {}

    /// (0, 0) and (0, 0).
    static QuadraticBezier flat();
    /// (0, 0) and (1, 1).
    static QuadraticBezier linear();
    /// (0.4, 0) and (1, 1).
    static QuadraticBezier ease_in();
    /// (0, 0) and (0.6, 1).
    static QuadraticBezier ease_out();
    /// (0.4, 0) and (0.6, 1).
    static QuadraticBezier ease_in_out();

    /// One interpolation step: a + t × (b − a) per component.
    static Point2D calculate_point(Point2D a, Point2D b, float t);

    /// The curve's point at t (at 1 − t when `reverse`), by de Casteljau's construction; t is not clamped,
    /// so values outside 0 to 1 extrapolate along the same polynomial.
    Point2D get_point(float t, bool reverse = false) const;

    /// `count` points at evenly spaced t from 0 to 1; a single point is the one at t = 0.
    std::vector<Point2D> get_curve(unsigned int count) const;
};

/// Spherical interpolation along the shorter arc (the result is not renormalised). Nearly equal rotations,
/// and rotations nearly half a turn apart (dot product below 0.01 on the shorter arc), are interpolated
/// linearly.
VORNELT_API void interpolate_quat(const Quaternion &a, const Quaternion &b, Quaternion &out, float t);

/// out = a + t × (b − a); t is not clamped.
VORNELT_API void interpolate_point(const Point3D &a, const Point3D &b, Point3D &out, float t);

// Squared distances and distances, summed in extended precision.
VORNELT_API float distance_squared(float x1, float y1, float x2, float y2);
VORNELT_API float distance_squared(float x1, float y1, float z1, float x2, float y2, float z2);
VORNELT_API float distance_squared(const Point3D &a, const Point3D &b);
VORNELT_API float distance_squared(const Point2D &a, const Point2D &b);
VORNELT_API float distance(float x1, float y1, float x2, float y2);
VORNELT_API float distance(float x1, float y1, float z1, float x2, float y2, float z2);
VORNELT_API float distance(const Point3D &a, const Point3D &b);
/// The distance in the plane between a and the x and y of b (b.z is not used).
VORNELT_API float distance(const Point2D &a, const Point3D &b);

} // namespace Vornelt::Math

namespace Vornelt {

/// A 4 × 4 matrix in Direct3D's layout: row-major, points are row vectors multiplied on the left, so a
/// translation stands in row 4 (m[3]).
struct D3DMatrix {
    float m[4][4];
};
static_assert(sizeof(D3DMatrix) == 64);

/// out = a × b. `out` may be `a` or `b`.
VORNELT_API void MultiplyMatrix(const D3DMatrix &a, const D3DMatrix &b, D3DMatrix &out);

/// The identity with row 4 set to (x, y, z, 1).
VORNELT_API void CreateTranslationMatrix(D3DMatrix &out, float x, float y, float z);

/// x, y, z and 1 on the diagonal, 0 elsewhere.
VORNELT_API void CreateScalingMatrix(D3DMatrix &out, float x, float y, float z);

} // namespace Vornelt
