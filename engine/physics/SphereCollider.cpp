/*
 * Turns a sphere's radius and its object's scale into a Bullet sphere shape and its volume.
 */
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

void SphereCollider::reflect(Reflector& r) {
  reflectCommon(r);
  r.field("radius", radius, Limits::positive());
}

void SphereCollider::buildShape(ColliderShape& out, const Vector3& scale, bool) const {
  // Absolute values let mirrored axes count: scale (1, -3, 2) gives 3, so radius 0.5 becomes 1.5.
  const float s = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
  // The floor keeps shape and volume above zero when radius or scale is zero.
  const float r = std::max(std::fabs(radius) * s, 1e-4f);
  out.shape = std::make_unique<Padded<btSphereShape>>(r);
  out.volume = 4.0f / 3.0f * kPi * r * r * r;
}

}  // namespace engine
