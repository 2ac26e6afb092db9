/*
 * Gives scene code its small value types, with the short operations inline and the longer
 * quaternion, matrix and colour conversions in Math.cpp. A rotation usually starts as Euler angles
 * in degrees, becomes a Quaternion, and is combined with translation and scale by Matrix4x4::TRS,
 * after which points and directions go through the matrix. Quaternion and matrix products both
 * apply their right operand first. Color carries float channels for arithmetic, while Color32
 * carries bytes for stored pixels. Nothing here normalises or range-checks its input unless a
 * method does so explicitly, as Color32::From does.
 */
#pragma once
// Small value types of the scene: vectors, quaternions, 4x4 matrices, colours and rectangles.

#include <cmath>
#include <cstdint>

namespace skiff::engine {

constexpr float DEG_TO_RAD = 3.14159265358979323846f / 180.0f;
constexpr float RAD_TO_DEG = 180.0f / 3.14159265358979323846f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 Scale(Vector2 o) const { return {x * o.x, y * o.y}; }
    // Compares the floats exactly, as the other types here do, so values reached by different
    // calculations may differ in the last bit and compare unequal.
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Deliberately usable as an implicit conversion: a Vector2 can be passed where a Vector3 is
    // expected and lands on the plane z = 0. XY() goes back and drops z.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    // Multiplies component by component; this is not a dot product.
    constexpr Vector3 Scale(Vector3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr bool operator==(const Vector3&) const = default;
    constexpr Vector2 XY() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vector3 One() { return {1, 1, 1}; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
    // The default w = 1 makes a fresh quaternion the identity rotation, which Identity() depends
    // on.
    float x = 0, y = 0, z = 0, w = 1;

    static Quaternion Identity() { return {}; }
    // Rotation by Euler angles in degrees, applied about Z, then X, then Y (the scene's convention).
    static Quaternion Euler(Vector3 degrees);
    Vector3 EulerAngles() const;
    Quaternion operator*(const Quaternion& o) const;
    Vector3 Rotate(Vector3 v) const;
    // This is the conjugate, which equals the inverse only at unit length. Products do not
    // renormalise, so long chains can drift away from it.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
};

// Column-major 4x4 matrix; m[column][row].
struct Matrix4x4 {
    // Each inner brace is a column, so the translation sits in m[3][0] to m[3][2]. InverseAffine
    // returns this default for a singular matrix.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 TRS(Vector3 translation, Quaternion rotation, Vector3 scale);
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    // The inverse of an affine transform; a singular matrix (a zero scale) gives the identity.
    Matrix4x4 InverseAffine() const;
};

struct Color {
    // Defaults to opaque white, so Color{} differs from Clear().
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Color32 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color32&) const = default;
    static Color32 From(Color c);
    // Passing the result back through Color32::From restores the same bytes: 128 becomes about
    // 0.50196 and rounds to 128 again.
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 Min() const { return {x, y}; }
    constexpr Vector2 Max() const { return {x + width, y + height}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    // The lower edges are inside and the upper ones outside, so rectangles that share an edge do
    // not both claim a point on it. With x = 0 and width = 10, 0 is in and 10 is out; a zero or
    // negative size contains nothing.
    constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
};

// t is not clamped, so values outside 0 to 1 extrapolate: Lerp(0, 10, 1.5) is 15. The overloads
// below inherit this for each component.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)}; }
inline Color Lerp(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

} // namespace skiff::engine
