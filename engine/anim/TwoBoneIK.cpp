/*
 * Solves a two-segment chain with the law of cosines and builds rotations from a pair of axes. The
 * solver works in the plane spanned by the root-to-target axis and a bend direction taken from the
 * hint, and returns positions only. aimAlongY turns a direction and a hint into a quaternion. Both
 * fall back to an arbitrary perpendicular when the hint lies on the main axis and so gives no
 * side.
 */
#include "engine/anim/TwoBoneIK.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Some unit vector at right angles to `u`.
Vector3 anyPerpendicular(const Vector3& u) {
  // Up is dropped once u is within about 26 degrees of the vertical, because the cross product of
  // near-parallel vectors is too short to normalise well.
  Vector3 a = std::fabs(u.y) < 0.9f ? Vector3::up() : Vector3::forward();
  return Vector3::cross(u, a).normalized();
}

}  // namespace

TwoBoneIKResult solveTwoBoneIK(const Vector3& root, float upperLength, float lowerLength, const Vector3& target,
                               const Vector3& hint) {
  TwoBoneIKResult out;
  const float l1 = std::max(upperLength, 1e-5f);
  const float l2 = std::max(lowerLength, 1e-5f);
  Vector3 toTarget = target - root;
  float dist = toTarget.magnitude();
  Vector3 u = dist > 1e-6f ? toTarget / dist : (hint - root).normalized();
  // A unit vector has squared length 1, so a value under 0.5 means there was no direction to
  // normalise.
  if (u.sqrMagnitude() < 0.5f) u = Vector3::down();
  const float minReach = std::fabs(l1 - l2);
  const float maxReach = l1 + l2;
  out.reached = dist >= minReach - 1e-5f && dist <= maxReach + 1e-5f;
  // Keeps d above zero for the division below, even with equal lengths, where minReach is 0.
  const float d = mathf::clamp(dist, minReach + 1e-5f, maxReach - 1e-5f);

  // The bend plane holds the chain axis and the hint.
  Vector3 bend = Vector3::projectOnPlane(hint - root, u).normalized();
  if (bend.sqrMagnitude() < 0.5f) bend = anyPerpendicular(u);

  // Lengths 3 and 4 at distance 5 give 18 / 30 = 0.6, so sinA is 0.8 and the middle lies 1.8 along
  // u and 2.4 along bend.
  float cosA = mathf::clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.0f, 1.0f);
  float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
  out.middle = root + u * (l1 * cosA) + bend * (l1 * sinA);
  out.end = out.reached ? target : root + u * d;
  return out;
}

Quaternion aimAlongY(const Vector3& direction, const Vector3& forwardHint) {
  Vector3 y = direction.normalized();
  if (y.sqrMagnitude() < 0.5f) return Quaternion::identity();
  Vector3 z = Vector3::projectOnPlane(forwardHint, y).normalized();
  if (z.sqrMagnitude() < 0.5f) z = anyPerpendicular(y);
  // y and z are unit and at right angles: the rotation whose columns are x = y cross z, y and z.
  const Vector3 x = Vector3::cross(y, z);
  const float m00 = x.x, m01 = y.x, m02 = z.x;
  const float m10 = x.y, m11 = y.y, m12 = z.y;
  const float m20 = x.z, m21 = y.z, m22 = z.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch divides by a term well away from zero; here w comes out above 0.5.
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

}  // namespace engine
