/*
 * Turns a view-projection matrix into six inward planes and tests spheres against them. A mesh's
 * local sphere comes from boundingSphere, is moved to world space by transformSphere and can then
 * be given to intersectsSphere.
 */
#include "engine/render/Frustum.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/MeshData.h"

namespace engine {

Frustum Frustum::fromMatrix(const Matrix4& m) {
  // Clip-space tests -w <= x, y, z <= w as rows of the matrix.
  auto row = [&](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  Frustum f;
  // x >= -w becomes (r3 + r0) . p >= 0 and x <= w becomes (r3 - r0) . p >= 0, hence the two signs
  // per row.
  auto set = [&](int i, const std::array<float, 4>& a, float sign) {
    f.planes[i].normal = {r3[0] + sign * a[0], r3[1] + sign * a[1], r3[2] + sign * a[2]};
    f.planes[i].offset = r3[3] + sign * a[3];
  };
  set(0, r0, 1);
  set(1, r0, -1);
  set(2, r1, 1);
  set(3, r1, -1);
  set(4, r2, 1);
  set(5, r2, -1);
  return f;
}

bool Frustum::intersectsSphere(const Vector3& c, float radius) const {
  // Normals are not unit length, so the radius is scaled to match. Normal (0, 0, 2) with offset -2
  // is the plane z = 1; a radius 1 sphere at the origin gives -2 < -2, which is false, so touching
  // counts as inside.
  for (const Plane& p : planes)
    if (Vector3::dot(p.normal, c) + p.offset < -radius * p.normal.magnitude()) return false;
  return true;
}

void boundingSphere(const MeshData& mesh, Vector3& centre, float& radius) {
  Vector3 half;
  mesh.bounds(centre, half);
  float r2 = 0;
  // The centre is that of the box, so the sphere holds every vertex but need not be the smallest
  // one.
  for (const Vector3& v : mesh.vertices) r2 = std::max(r2, (v - centre).sqrMagnitude());
  radius = std::sqrt(r2);
}

void transformSphere(const Matrix4& model, const Vector3& centre, float radius, Vector3& worldCentre,
                     float& worldRadius) {
  worldCentre = {model.at(0, 0) * centre.x + model.at(0, 1) * centre.y + model.at(0, 2) * centre.z + model.at(0, 3),
                 model.at(1, 0) * centre.x + model.at(1, 1) * centre.y + model.at(1, 2) * centre.z + model.at(1, 3),
                 model.at(2, 0) * centre.x + model.at(2, 1) * centre.y + model.at(2, 2) * centre.z + model.at(2, 3)};
  float scale = 0;
  // The columns are the transformed axes; scale (1, 2, 3) turns radius 2 into 6.
  for (int c = 0; c < 3; ++c)
    scale = std::max(scale, Vector3(model.at(0, c), model.at(1, c), model.at(2, c)).magnitude());
  worldRadius = radius * scale;
}

}  // namespace engine
