/*
 * Interpolates rotations and points and measures distances in two and three dimensions. Rotations
 * follow the arc between them, with linear weights where the arc's sine is too small or its
 * direction unclear. The distances share one long double squaring step, and the point overloads
 * forward their coordinates to the scalar ones.
 */
#include <cmath>

#include <vornelt/math.hpp>

namespace Vornelt::Math {

void interpolate_quat(const Quaternion &a, const Quaternion &b, Quaternion &out, float t) {
    float d = a.i * b.i + a.j * b.j + a.k * b.k + a.w * b.w;
    Quaternion to = b;
    // A quaternion and its negation are the same rotation, so the flip changes the path but not
    // the end.
    if(d < 0) {
        d = -d; // the shorter arc
        to = {-b.i, -b.j, -b.k, -b.w};
    }
    float from_weight = 1.0f - t;
    float to_weight = t;
    // Nearly opposite rotations have no well-defined arc; like nearly equal ones they are interpolated
    // linearly rather than left out.
    if(d >= 0.01f) {
        // Rounding can push the dot product of unit quaternions past 1, where acos would give NaN.
        float theta = std::fabs(d) < 1.0f ? std::acos(d) : 0.0f;
        float sine_squared = 1.0f - d * d;
        // Nearly equal rotations would divide by a sine close to zero, so they keep the linear
        // weights. With d = 0.5 and t = 0.5 the angle is 60 degrees and both weights are sin 30 /
        // sin 60, about 0.577.
        if(sine_squared > 0.00001f) {
            float sine = std::sqrt(sine_squared);
            from_weight = std::sin((1.0f - t) * theta) / sine;
            to_weight = std::sin(t * theta) / sine;
        }
    }
    out = {from_weight * a.i + to_weight * to.i, from_weight * a.j + to_weight * to.j,
           from_weight * a.k + to_weight * to.k, from_weight * a.w + to_weight * to.w};
}

void interpolate_point(const Point3D &a, const Point3D &b, Point3D &out, float t) {
    // t is not clamped: a value outside 0 to 1 extrapolates past a or b.
    out = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

namespace {

long double square_of_difference(float a, float b) {
    long double difference = static_cast<long double>(a) - static_cast<long double>(b);
    return difference * difference;
}

} // namespace

float distance_squared(float x1, float y1, float x2, float y2) {
    return static_cast<float>(square_of_difference(x1, x2) + square_of_difference(y1, y2));
}

float distance_squared(float x1, float y1, float z1, float x2, float y2, float z2) {
    return static_cast<float>(square_of_difference(x1, x2) + square_of_difference(y1, y2) +
                              square_of_difference(z1, z2));
}

float distance_squared(const Point3D &a, const Point3D &b) {
    return distance_squared(a.x, a.y, a.z, b.x, b.y, b.z);
}

float distance_squared(const Point2D &a, const Point2D &b) {
    return distance_squared(a.x, a.y, b.x, b.y);
}

float distance(float x1, float y1, float x2, float y2) {
    // The root is taken before narrowing to float, so a distance of 1e20 survives although its
    // square exceeds the float range.
    return static_cast<float>(std::sqrt(square_of_difference(x1, x2) + square_of_difference(y1, y2)));
}

float distance(float x1, float y1, float z1, float x2, float y2, float z2) {
    return static_cast<float>(
        std::sqrt(square_of_difference(x1, x2) + square_of_difference(y1, y2) + square_of_difference(z1, z2)));
}

float distance(const Point3D &a, const Point3D &b) {
    return distance(a.x, a.y, a.z, b.x, b.y, b.z);
}

float distance(const Point2D &a, const Point3D &b) {
    return distance(a.x, a.y, b.x, b.y);
}

} // namespace Vornelt::Math
