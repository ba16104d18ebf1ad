// A capsule collider along one local axis.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  float height = 2;     // m, end to end including the caps
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
  void reflect(Reflector& r) override;

 protected:
  Shape shape() const override { return Shape::Capsule; }
  void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const override;
};

}  // namespace engine
