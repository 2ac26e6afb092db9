// Quaternion and matrix arithmetic for transforms.
#include "engine/base/Math.h"

#include <algorithm>

namespace skiff::engine {

Quaternion Quaternion::Euler(Vector3 degrees) {
    // Z first, then X, then Y: q = qy * qx * qz.
    float hx = degrees.x * DEG_TO_RAD * 0.5f, hy = degrees.y * DEG_TO_RAD * 0.5f, hz = degrees.z * DEG_TO_RAD * 0.5f;
    // A unit quaternion holds the sine and cosine of half the angle, so 90 degrees about X gives x
    // = w = 0.7071.
    Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
    Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler() for the Z-X-Y order; angles are normalised to [0, 360).
    float sinX = 2 * (w * x - y * z);
    // Rounding can push the value just past 1, and asin would then return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    ex = std::asin(sinX);
    // The limit is an X angle of about 89.2 degrees. Closer to 90, both atan2 arguments below
    // shrink towards zero and Y and Z can no longer be told apart.
    if (std::fabs(sinX) < 0.9999f) {
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    } else {
        // Gimbal lock: fold the whole remaining rotation into Y.
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    }
    // Brings -30 to 330 and turns values such as 359.9997 into 0, so rounding noise around zero
    // does not show up as a full turn. Because asin yields -90 to 90, X comes out in 0 to 90 or
    // from 270 up.
    auto normalise = [](float radians) {
        float d = std::fmod(radians * RAD_TO_DEG, 360.0f);
        if (d < 0) d += 360.0f;
        if (d >= 359.9995f) d = 0;
        return d;
    };
    return {normalise(ex), normalise(ey), normalise(ez)};
}

// The order of operands matters: under Rotate, a * b turns a vector by b first and then by a.
Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Computes q * p * q^-1 with the vector as a quaternion of w = 0. It needs a unit quaternion; one
// of length k would also scale the result by k squared.
Vector3 Quaternion::Rotate(Vector3 v) const {
    Quaternion p{v.x, v.y, v.z, 0};
    Quaternion r = (*this) * p * Inverse();
    return {r.x, r.y, r.z};
}

// Each of the first three columns is a rotated axis times its scale, so a point is scaled, then
// rotated, then moved. For 90 degrees about Z, zz and wz are both 0.5 and column 0 becomes (0,
// s.x, 0): the X axis turns onto Y.
Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4x4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
    r.m[0][1] = (2 * (xy + wz)) * s.x;
    r.m[0][2] = (2 * (xz - wy)) * s.x;
    r.m[0][3] = 0;
    r.m[1][0] = (2 * (xy - wz)) * s.y;
    r.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
    r.m[1][2] = (2 * (yz + wx)) * s.y;
    r.m[1][3] = 0;
    r.m[2][0] = (2 * (xz + wy)) * s.z;
    r.m[2][1] = (2 * (yz - wx)) * s.z;
    r.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
    r.m[2][3] = 0;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    r.m[3][3] = 1;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Row of the left matrix times column of the right one, so for affine matrices the
            // right operand acts on a point first.
            for (int k = 0; k < 4; ++k) sum += m[k][row] * o.m[c][k];
            r.m[c][row] = sum;
        }
    return r;
}

// Treats p as having w = 1 and ignores the bottom row, so there is no perspective divide.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation column, which suits directions and offsets; InverseAffine relies on
// that.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::InverseAffine() const {
    // Invert the 3x3 part by cofactors, then the translation.
    float a = m[0][0], b = m[1][0], c = m[2][0];
    float d = m[0][1], e = m[1][1], f = m[2][1];
    float g = m[0][2], h = m[1][2], i = m[2][2];
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The limit is absolute, not relative to the matrix: a uniform scale of 0.00005 has a
    // determinant of 1.25e-13 and already gives the identity.
    if (std::fabs(det) < 1e-12f) return Matrix4x4{};
    float inv = 1.0f / det;
    Matrix4x4 r;
    r.m[0][0] = (e * i - f * h) * inv;
    r.m[1][0] = (c * h - b * i) * inv;
    r.m[2][0] = (b * f - c * e) * inv;
    r.m[0][1] = (f * g - d * i) * inv;
    r.m[1][1] = (a * i - c * g) * inv;
    r.m[2][1] = (c * d - a * f) * inv;
    r.m[0][2] = (d * h - e * g) * inv;
    r.m[1][2] = (b * g - a * h) * inv;
    r.m[2][2] = (a * e - b * d) * inv;
    Vector3 t{m[3][0], m[3][1], m[3][2]};
    // If M(p) = A * p + t, its inverse is A^-1 * p - A^-1 * t, so the 3x3 part of r has to be
    // complete before t goes through it.
    Vector3 it = r.MultiplyVector(t);
    r.m[3][0] = -it.x;
    r.m[3][1] = -it.y;
    r.m[3][2] = -it.z;
    return r;
}

Color32 Color32::From(Color c) {
    // Clamping first keeps the rounded value within a byte; 0.5 becomes 127.5 and rounds to 128.
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

} // namespace skiff::engine
