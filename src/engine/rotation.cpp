// Conversions between a rotation matrix and a quaternion. Kept free of Windows headers: pure math.
#include <cmath>

#include <vornelt/engine/types.hpp>

namespace Vornelt::Engine {

Quaternion::Quaternion(const RotationMatrix &matrix) noexcept {
    double m00 = matrix.m00, m01 = matrix.m01, m02 = matrix.m02;
    double m10 = matrix.m10, m11 = matrix.m11, m12 = matrix.m12;
    double m20 = matrix.m20, m21 = matrix.m21, m22 = matrix.m22;
    double trace = m00 + m11 + m22;
    double qi, qj, qk, qw;
    // The branch of the largest diagonal term keeps s far from 0; a NaN fails every test and ends in the
    // last branch, which gives NaN.
    if(trace > 0) {
        double s = 2 * std::sqrt(trace + 1);
        qw = s / 4;
        qi = (m21 - m12) / s;
        qj = (m02 - m20) / s;
        qk = (m10 - m01) / s;
    }
    else if(m00 > m11 && m00 > m22) {
        double s = 2 * std::sqrt(1 + m00 - m11 - m22);
        qw = (m21 - m12) / s;
        qi = s / 4;
        qj = (m01 + m10) / s;
        qk = (m02 + m20) / s;
    }
    else if(m11 > m22) {
        double s = 2 * std::sqrt(1 + m11 - m00 - m22);
        qw = (m02 - m20) / s;
        qi = (m01 + m10) / s;
        qj = s / 4;
        qk = (m12 + m21) / s;
    }
    else {
        double s = 2 * std::sqrt(1 + m22 - m00 - m11);
        qw = (m10 - m01) / s;
        qi = (m02 + m20) / s;
        qj = (m12 + m21) / s;
        qk = s / 4;
    }
    i = static_cast<float>(qi);
    j = static_cast<float>(qj);
    k = static_cast<float>(qk);
    w = static_cast<float>(qw);
}

RotationMatrix::RotationMatrix(const Quaternion &quaternion) noexcept {
    double qi = quaternion.i, qj = quaternion.j, qk = quaternion.k, qw = quaternion.w;
    double length = qi * qi + qj * qj + qk * qk + qw * qw;
    if(length == 0) {
        // No rotation at all: the identity rather than the division by zero.
        m00 = m11 = m22 = 1;
        m01 = m02 = m10 = m12 = m20 = m21 = 0;
        return;
    }
    double h = 1 / length;
    m00 = static_cast<float>(h * (qi * qi - qj * qj - qk * qk + qw * qw));
    m11 = static_cast<float>(h * (qj * qj - qi * qi - qk * qk + qw * qw));
    m22 = static_cast<float>(h * (qk * qk - qi * qi - qj * qj + qw * qw));
    m01 = static_cast<float>(2 * h * (qi * qj - qw * qk));
    m10 = static_cast<float>(2 * h * (qi * qj + qw * qk));
    m02 = static_cast<float>(2 * h * (qi * qk + qw * qj));
    m20 = static_cast<float>(2 * h * (qi * qk - qw * qj));
    m12 = static_cast<float>(2 * h * (qj * qk - qw * qi));
    m21 = static_cast<float>(2 * h * (qj * qk + qw * qi));
}

} // namespace Vornelt::Engine
