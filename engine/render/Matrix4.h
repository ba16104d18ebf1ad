// 4x4 matrices for the renderer, column-major as OpenGL takes them.
// Left-handed view space: x right, y up, z forward (into the screen).
#pragma once

#include "engine/core/Math.h"

namespace engine {

struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major: m[column * 4 + row]

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  static Matrix4 identity() { return {}; }
  // Translation, rotation and scale, applied scale first.
  static Matrix4 trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  // The world-to-view matrix of a viewer at `position` with `rotation` (it looks along its +z).
  static Matrix4 view(const Vector3& position, const Quaternion& rotation);
  // Perspective projection to OpenGL clip space; fovY in degrees, z from near (-1) to far (+1).
  static Matrix4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
  // Orthographic projection of the box [l, r] x [b, t] x [n, f] of view space to clip space.
  static Matrix4 orthographic(float l, float r, float b, float t, float n, float f);

  Matrix4 operator*(const Matrix4& o) const;
  Vector3 transformPoint(const Vector3& p) const;     // with perspective divide
  Vector3 transformDirection(const Vector3& d) const; // upper 3x3 only
  Matrix4 inverse() const;                            // identity when singular
  Matrix4 transposed() const;
};

}  // namespace engine
