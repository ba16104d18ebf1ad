// Private to the physics layer: the closest hit along a ray over the Bullet
// world, with our filters. Boxes (most ground) are met analytically; other
// shapes go through Bullet's exact (GJK) per-shape test.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace engine {

struct ColliderImpl;
struct RigidbodyImpl;

struct RayResult {
  ColliderImpl* collider = nullptr;  // the collider hit
  btScalar fraction = 1;             // 0..1 along from -> to
  btVector3 point{0, 0, 0};          // m, world
  btVector3 normal{0, 1, 0};         // unit, world, against the ray
};

// Colliders on layers outside `layerMask`, triggers unless `hitTriggers`, and
// the body `ignore` (with its triggers) are passed through. A ray that starts
// inside a shape does not hit that shape.
bool castRay(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to, uint32_t layerMask,
             bool hitTriggers, const RigidbodyImpl* ignore, RayResult& out);

}  // namespace engine
