// Math value types and the shared helpers every subsystem uses.
//
// Coordinates are left-handed: x right, y up, z forward. Angles are degrees at
// every interface. A rotation from Euler angles turns about z (roll) first,
// then x (pitch), then y (yaw): q = yaw * pitch * roll.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1e-6f;

struct Vector2 {
  float x = 0;  // first component
  float y = 0;  // second component

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
  float x = 0;  // right (+) / left (-)
  float y = 0;  // up (+) / down (-)
  float z = 0;  // forward (+) / back (-)

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  Vector3 normalized() const {
    float m = magnitude();
    return m > kEpsilon ? *this / m : zero();
  }
  static constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 lerp(const Vector3& a, const Vector3& b, float k);
  static Vector3 lerpUnclamped(const Vector3& a, const Vector3& b, float k) { return a + (b - a) * k; }
  static Vector3 project(const Vector3& v, const Vector3& onNormal);
  static Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - project(v, planeNormal); }
  // Unsigned angle between two directions, degrees 0..180.
  static float angle(const Vector3& a, const Vector3& b);
};

inline constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Quaternion {
  float x = 0;  // vector part, x
  float y = 0;  // vector part, y
  float z = 0;  // vector part, z
  float w = 1;  // scalar part

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  // Rotation of `degrees` about `axis` (need not be unit length).
  static Quaternion angleAxis(float degrees, const Vector3& axis);
  // Rotation from Euler angles in degrees: roll about z, then pitch about x, then yaw about y.
  static Quaternion euler(float pitch, float yaw, float roll);
  static Quaternion euler(const Vector3& e) { return euler(e.x, e.y, e.z); }
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  static Quaternion fromToRotation(const Vector3& from, const Vector3& to);
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float k);
  static Quaternion inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
  static float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations, 0..180.
  static float angle(const Quaternion& a, const Quaternion& b);

  // Euler angles in degrees, each in [0, 360): x pitch, y yaw, z roll.
  Vector3 eulerAngles() const;
  // Inline, as it runs for every transform refresh and every bone of a pose.
  Quaternion normalized() const {
    const float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < kEpsilon) return identity();
    return {x / m, y / m, z / m, w / m};
  }

  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  Vector3 operator*(const Vector3& v) const {
    // v' = v + 2w (q x v) + 2 q x (q x v)
    const Vector3 q{x, y, z};
    const Vector3 t = Vector3::cross(q, v) * 2.0f;
    return v + t * w + Vector3::cross(q, t);
  }
  bool operator==(const Quaternion&) const = default;
};

// A colour as RGBA floats 0..1.
struct Color {
  float r = 1;  // red 0..1
  float g = 1;  // green 0..1
  float b = 1;  // blue 0..1
  float a = 1;  // alpha 0..1, 1 = opaque

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static Color lerp(const Color& a, const Color& b, float k);
  constexpr bool operator==(const Color&) const = default;
};

// The shared scalar helpers. Angles are degrees.
namespace mathf {

inline float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float k) { return a + (b - a) * k; }
inline float lerpClamped(float a, float b, float k) { return a + (b - a) * clamp01(k); }
inline float sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
// x - floor(x / 360) * 360, clamped to 0..360.
inline float wrap(float x) { return clamp(x - std::floor(x / 360.0f) * 360.0f, 0.0f, 360.0f); }
// Shortest signed difference from angle a to angle b, in -180..180.
inline float shortestDifference(float a, float b) {
  float d = wrap(b - a);
  return d > 180.0f ? d - 360.0f : d;
}
// a + shortestDifference(a, b) * clamp01(k).
inline float angleLerp(float a, float b, float k) { return a + shortestDifference(a, b) * clamp01(k); }
// x = t if |t - x| <= d, else x + d * sign(t - x).
inline float moveTowards(float x, float t, float d) { return std::fabs(t - x) <= d ? t : x + d * sign(t - x); }
// v + (w - v) * clamp01(t).
inline float ease(float v, float w, float t) { return v + (w - v) * clamp01(t); }
inline bool approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
inline Vector3 moveTowards(const Vector3& x, const Vector3& t, float d) {
  Vector3 delta = t - x;
  float m = delta.magnitude();
  return m <= d || m < kEpsilon ? t : x + delta / m * d;
}

}  // namespace mathf

inline Vector3 Vector3::lerp(const Vector3& a, const Vector3& b, float k) { return a + (b - a) * mathf::clamp01(k); }
inline Color Color::lerp(const Color& a, const Color& b, float k) {
  k = mathf::clamp01(k);
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

}  // namespace engine
