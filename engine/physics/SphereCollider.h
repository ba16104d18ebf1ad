// A sphere collider.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // m, scaled by the largest axis scale of the object
  void reflect(Reflector& r) override;

 protected:
  Shape shape() const override { return Shape::Sphere; }
  void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const override;
};

}  // namespace engine
