// Deriving from btBoxShape emits Bullet's inline plane helpers here, which trip
// GCC's maybe-uninitialized check inside Bullet's own vector code (clang has
// no such check).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "engine/physics/BoxCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

void BoxCollider::reflect(Reflector& r) {
  reflectCommon(r);
  r.field("size", size, Limits::positive());
}

void BoxCollider::buildShape(ColliderShape& out, const Vector3& scale, bool) const {
  const btVector3 half(std::max(std::fabs(size.x * scale.x) * 0.5f, 1e-4f),
                       std::max(std::fabs(size.y * scale.y) * 0.5f, 1e-4f),
                       std::max(std::fabs(size.z * scale.z) * 0.5f, 1e-4f));
  auto box = std::make_unique<Padded<btBoxShape>>(half);
  // Bullet keeps its margin inside the box; thin boxes need a thinner one.
  box->setMargin(std::min<btScalar>(0.04f, half[half.minAxis()] * 0.3f));
  out.shape = std::move(box);
  out.volume = static_cast<float>(8 * half.x() * half.y() * half.z());
}

}  // namespace engine
