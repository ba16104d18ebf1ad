// A triangle mesh collider (track pieces, ramps). On a moving body it acts as
// the convex hull of its vertices.
#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  std::vector<Vector3> vertices;  // m, local
  std::vector<int> triangles;     // vertex indices, three per triangle, clockwise seen from the front
  void reflect(Reflector& r) override;

 protected:
  Shape shape() const override { return Shape::Mesh; }
  void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const override;
};

}  // namespace engine
