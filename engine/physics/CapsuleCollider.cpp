/*
 * Builds a Bullet capsule along the chosen local axis from the scaled radius and height, and works
 * out its volume.
 */
#include "engine/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

void CapsuleCollider::reflect(Reflector& r) {
  reflectCommon(r);
  r.field("radius", radius, Limits::positive());
  r.field("height", height, Limits::nonNegative());
  r.field("direction", direction, Limits::between(0, 2));
}

void CapsuleCollider::buildShape(ColliderShape& out, const Vector3& scale, bool) const {
  const int axis = std::clamp(direction, 0, 2);
  const float s[3] = {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  // The larger scale across the axis sets the radius, as a capsule stays round.
  const float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  const float r = std::max(std::fabs(radius) * radial, 1e-4f);
  // Height includes both caps, so it cannot be under 2r: r = 0.5 and height 2 leave a cylinder of
  // 1, height 0.6 a sphere.
  const float total = std::max(std::fabs(height) * s[axis], 2 * r);
  const float cylinder = total - 2 * r;
  if (axis == 0) out.shape = std::make_unique<Padded<btCapsuleShapeX>>(r, cylinder);
  else if (axis == 1) out.shape = std::make_unique<Padded<btCapsuleShape>>(r, cylinder);
  else out.shape = std::make_unique<Padded<btCapsuleShapeZ>>(r, cylinder);
  out.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
}

}  // namespace engine
