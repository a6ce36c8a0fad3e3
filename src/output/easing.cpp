/*
 * Evaluates easing curves that start at (0, 0), bend towards the first control point and end at
 * the second. The named presets only choose those two points; get_curve samples get_point at even
 * steps of t.
 */
#include <vornelt/math.hpp>

namespace Vornelt::Math {

QuadraticBezier QuadraticBezier::flat() {
    return {{0.0f, 0.0f}, {0.0f, 0.0f}};
}

QuadraticBezier QuadraticBezier::linear() {
    return {{0.0f, 0.0f}, {1.0f, 1.0f}};
}

QuadraticBezier QuadraticBezier::ease_in() {
    return {{0.4f, 0.0f}, {1.0f, 1.0f}};
}

QuadraticBezier QuadraticBezier::ease_out() {
    return {{0.0f, 0.0f}, {0.6f, 1.0f}};
}

QuadraticBezier QuadraticBezier::ease_in_out() {
    return {{0.4f, 0.0f}, {0.6f, 1.0f}};
}

Point2D QuadraticBezier::calculate_point(Point2D a, Point2D b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// Blends along both legs, then between the two results. With control points (0, 0) and (1, 1), t =
// 0.5 gives q0 = (0, 0), q1 = (0.5, 0.5) and the point (0.25, 0.25). Reversing swaps t for 1 - t,
// so the curve runs from its end to its start.
Point2D QuadraticBezier::get_point(float t, bool reverse) const {
    float time = reverse ? 1.0f - t : t;
    Point2D q0 = calculate_point({0.0f, 0.0f}, first_control_point, time);
    Point2D q1 = calculate_point(first_control_point, second_control_point, time);
    return calculate_point(q0, q1, time);
}

std::vector<Point2D> QuadraticBezier::get_curve(unsigned int count) const {
    std::vector<Point2D> points;
    points.reserve(count);
    // With one point the step would be 1 / 0; that point is the curve's start.
    float step = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    for(unsigned int i = 0; i < count; i++) {
        points.push_back(get_point(static_cast<float>(i) * step));
    }
    return points;
}

} // namespace Vornelt::Math
