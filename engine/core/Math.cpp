#include "engine/core/Math.h"

namespace engine {

Vector3 Vector3::project(const Vector3& v, const Vector3& onNormal) {
  // This is the squared length, so normals shorter than about 0.001 give zero. Dividing by it
  // below saves normalising onNormal.
  float s = dot(onNormal, onNormal);
  if (s < kEpsilon) return zero();
  return onNormal * (dot(v, onNormal) / s);
}

float Vector3::angle(const Vector3& a, const Vector3& b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-15f) return 0;
  // Rounding can push the cosine just past 1, where acos returns NaN; the clamp prevents that.
  return std::acos(mathf::clamp(dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}

Quaternion Quaternion::angleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  // A quaternion stores half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::euler(float pitch, float yaw, float roll) {
  return angleAxis(yaw, Vector3::up()) * angleAxis(pitch, Vector3::right()) * angleAxis(roll, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
  // Worked in double: near the poles yaw and roll come from small matrix
  // elements, and float cancellation there would tilt the rebuilt rotation.
  double m = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (m < kEpsilon) return Vector3::zero();
  double qx = x / m, qy = y / m, qz = z / m, qw = w / m;
  // For q = Ry * Rx * Rz: m12 = -sin(pitch), m10 = cos(pitch) sin(roll), m11 = cos(pitch) cos(roll).
  double sinPitch = 2.0 * (qw * qx - qy * qz);
  double m10 = 2.0 * (qx * qy + qw * qz);
  double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  double cosPitch = std::hypot(m10, m11);
  constexpr double kHalfPi = 1.57079632679489661923;
  double pitch, yaw, roll;
  // Here m10 and m11 are both nearly zero, so their atan2 would give a meaningless roll.
  if (cosPitch < 1e-6) {
    // Looking straight up or down: roll folds into yaw.
    pitch = std::copysign(kHalfPi, sinPitch);
    yaw = std::atan2(-2.0 * (qx * qz - qw * qy), 1.0 - 2.0 * (qy * qy + qz * qz));
    roll = 0;
  } else {
    pitch = std::atan2(sinPitch, cosPitch);
    yaw = std::atan2(2.0 * (qx * qz + qw * qy), 1.0 - 2.0 * (qx * qx + qy * qy));
    roll = std::atan2(m10, m11);
  }
  auto norm = [](double rad) {
    float d = mathf::wrap(static_cast<float>(rad * (180.0 / 3.14159265358979323846)));
    // A tiny negative angle such as -0.000001 wraps to exactly 360 in float, which would break the
    // [0, 360) range.
    return d >= 360.0f ? 0.0f : d;
  };
  return {norm(pitch), norm(yaw), norm(roll)};
}

Quaternion Quaternion::lookRotation(const Vector3& forwardIn, const Vector3& upIn) {
  Vector3 f = forwardIn.normalized();
  if (f.sqrMagnitude() < kEpsilon) return identity();
  Vector3 r = Vector3::cross(upIn, f);
  if (r.sqrMagnitude() < 1e-8f) {
    // Forward parallel to up: pick any perpendicular right.
    r = Vector3::cross(std::fabs(f.x) < 0.9f ? Vector3::right() : Vector3::forward(), f);
    // Still perpendicular to f. For f = (0, 1, 0) the line above gives (0, 0, 1) and this one
    // gives (1, 0, 0).
    r = Vector3::cross(f, r);
  }
  r = r.normalized();
  Vector3 u = Vector3::cross(f, r);
  // Columns of the rotation matrix are r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch solves first for a component that is safely away from zero, as the others are
  // divided by it. A half turn about y has trace -1 and m11 = 1, so the third branch gets s = 4
  // and y = 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::fromToRotation(const Vector3& from, const Vector3& to) {
  Vector3 a = from.normalized(), b = to.normalized();
  float d = Vector3::dot(a, b);
  if (d > 0.999999f) return identity();
  // For opposite directions the cross product vanishes, so any perpendicular axis serves for the
  // half turn. The second try covers a lying along x.
  if (d < -0.999999f) {
    Vector3 axis = Vector3::cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(Vector3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vector3 c = Vector3::cross(a, b);
  // Cross product and 1 + d are the half-angle quaternion times a common factor, which normalising
  // removes. At 90 degrees, a unit cross and w = 1 become 0.707 each.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& bIn, float k) {
  k = mathf::clamp01(k);
  Quaternion b = bIn;
  float c = dot(a, b);
  // q and -q are the same rotation; flipping b takes the shorter way round.
  if (c < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    c = -c;
  }
  // Nearly equal rotations make sin(theta) almost zero, so blend linearly and renormalise instead
  // of dividing by it.
  if (c > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k, a.w + (b.w - a.w) * k}
        .normalized();
  }
  float theta = std::acos(c);
  float s = std::sin(theta);
  float wa = std::sin((1 - k) * theta) / s, wb = std::sin(k * theta) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as equal, which keeps the result within 0..180.
  float d = std::fabs(dot(a.normalized(), b.normalized()));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

}  // namespace engine
