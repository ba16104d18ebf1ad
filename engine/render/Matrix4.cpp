/*
 * Builds the model, view and projection matrices and the arithmetic to combine, apply and invert
 * them. Vectors are columns, so in a product the right-hand matrix acts first: projection * view *
 * model takes a local point to clip space. New matrices start as identity, and several methods
 * rely on that for the elements they do not write.
 */
#include "engine/render/Matrix4.h"

#include <cmath>

namespace engine {

Matrix4 Matrix4::trs(const Vector3& p, const Quaternion& q, const Vector3& s) {
  Matrix4 r;
  // Each column is where a scaled local axis ends up after the rotation, which is why the scale
  // acts before the rotation.
  Vector3 x = q * Vector3(s.x, 0, 0), y = q * Vector3(0, s.y, 0), z = q * Vector3(0, 0, s.z);
  r.m[0] = x.x; r.m[1] = x.y; r.m[2] = x.z; r.m[3] = 0;
  r.m[4] = y.x; r.m[5] = y.y; r.m[6] = y.z; r.m[7] = 0;
  r.m[8] = z.x; r.m[9] = z.y; r.m[10] = z.z; r.m[11] = 0;
  r.m[12] = p.x; r.m[13] = p.y; r.m[14] = p.z; r.m[15] = 1;
  return r;
}

// Inverts a rigid pose without the general inverse: the rotation is undone, and the position is
// negated and turned into view axes. A viewer at (0, 0, -10) without rotation gets t = (0, 0, 10),
// so the world origin lies 10 m ahead.
Matrix4 Matrix4::view(const Vector3& position, const Quaternion& rotation) {
  Quaternion inv = Quaternion::inverse(rotation.normalized());
  Matrix4 r = trs(Vector3::zero(), inv, Vector3::one());
  Vector3 t = inv * (-position);
  r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z;
  return r;
}

Matrix4 Matrix4::perspective(float fovY, float aspect, float n, float f) {
  Matrix4 r;
  // Cotangent of half the field of view: 90 degrees gives 1, and a narrower angle gives a larger
  // factor and so a bigger picture.
  float k = 1.0f / std::tan(fovY * kDeg2Rad * 0.5f);
  // Clears the identity diagonal; a 1 left in m[15] would be added to w.
  for (float& v : r.m) v = 0;
  // A zero or negative aspect counts as 1, which avoids dividing by zero.
  r.at(0, 0) = k / (aspect > 0 ? aspect : 1);
  r.at(1, 1) = k;
  // These two terms put z = n at -n and z = f at f before the divide, so -1 and +1 after it. The
  // call needs n and f to differ.
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2 * f * n / (f - n);
  // Copies view z into w. It is +1, not the -1 of right-handed OpenGL code, because forward is +z
  // here.
  r.at(3, 2) = 1;
  return r;
}

// Scales and shifts each axis so that the box edges land on -1 and +1: l = 0, rr = 10 gives scale
// 0.2 and shift -1, so x = 10 maps to 1. The bottom row stays (0, 0, 0, 1), so w remains 1.
// Opposite edges must differ.
Matrix4 Matrix4::orthographic(float l, float rr, float b, float t, float n, float f) {
  Matrix4 r;
  r.at(0, 0) = 2 / (rr - l);
  r.at(1, 1) = 2 / (t - b);
  r.at(2, 2) = 2 / (f - n);
  r.at(0, 3) = -(rr + l) / (rr - l);
  r.at(1, 3) = -(t + b) / (t - b);
  r.at(2, 3) = -(f + n) / (f - n);
  return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Vector3 Matrix4::transformPoint(const Vector3& p) const {
  float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // With w near zero the divide is skipped and the undivided values are returned.
  if (std::fabs(w) > kEpsilon && w != 1) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Leaves out the translation and does not renormalise, so any scale in the matrix changes the
// length of the result.
Vector3 Matrix4::transformDirection(const Vector3& d) const {
  return {at(0, 0) * d.x + at(0, 1) * d.y + at(0, 2) * d.z, at(1, 0) * d.x + at(1, 1) * d.y + at(1, 2) * d.z,
          at(2, 0) * d.x + at(2, 1) * d.y + at(2, 2) * d.z};
}

Matrix4 Matrix4::transposed() const {
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.at(i, j) = at(j, i);
  return r;
}

// Cofactor method: inv is filled with the adjugate, then divided by the determinant.
Matrix4 Matrix4::inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // First row of the adjugate times the first column of the matrix, which reuses cofactors already
  // computed.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4 r;
  // The limit is absolute, so tiny scales count as singular too: a uniform scale of 1e-7 has
  // determinant 1e-21 and yields the identity.
  if (std::fabs(det) < 1e-20f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace engine
