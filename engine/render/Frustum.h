// The volume a projection sees, as six planes taken from a view-projection
// matrix (OpenGL clip space), for culling bounding spheres before drawing.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Matrix4.h"

namespace engine {

struct MeshData;

struct Frustum {
  // One plane: points p with dot(normal, p) + offset >= 0 are inside.
  struct Plane {
    Vector3 normal;    // inward, not unit length
    float offset = 0;  // m times |normal|
  };
  Plane planes[6];     // left, right, bottom, top, near, far

  // The frustum of `viewProj` (world to clip space).
  static Frustum fromMatrix(const Matrix4& viewProj);
  // Whether a sphere (world centre, radius in m) touches the volume; conservative near the corners.
  bool intersectsSphere(const Vector3& centre, float radius) const;
};

// The sphere around `mesh`'s vertices: centre (local) and radius (m); zero for an empty mesh.
void boundingSphere(const MeshData& mesh, Vector3& centre, float& radius);
// That sphere moved by `model`: world centre and radius grown by the largest axis scale.
void transformSphere(const Matrix4& model, const Vector3& centre, float radius, Vector3& worldCentre,
                     float& worldRadius);

}  // namespace engine
