// A box collider: an oriented box around the object's centre offset.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  Vector3 size = Vector3::one();  // m, full extents along the local axes (scaled by the object)
  void reflect(Reflector& r) override;

 protected:
  Shape shape() const override { return Shape::Box; }
  void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const override;
};

}  // namespace engine
