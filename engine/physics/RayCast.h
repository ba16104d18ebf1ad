// Private to the physics layer: the closest hit along a ray over the Bullet
// world, with our filters. Boxes (most ground) are met analytically; other
// shapes go through Bullet's exact (GJK) per-shape test.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace engine {

struct ColliderImpl;
struct RigidbodyImpl;
struct PhysicsWorldImpl;

struct RayResult {
  ColliderImpl* collider = nullptr;  // the collider hit
  btScalar fraction = 1;             // 0..1 along from -> to
  btVector3 point{0, 0, 0};          // m, world
  btVector3 normal{0, 1, 0};         // unit, world, against the ray
};

// Colliders on layers outside `layerMask`, triggers unless `hitTriggers`, and
// the body `ignore` (with its triggers) are passed through. A ray that starts
// inside a shape does not hit that shape.
// The resting static colliders come from the world's static ray tree, the
// bodies and the volumes they carry are tested box by box.
// The same ray through Bullet's broadphase trees, which hold everything: slow
// in a big scene, kept as the reference castRay's results are checked against.
bool castRayThroughBroadphase(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                              uint32_t layerMask, bool hitTriggers, const RigidbodyImpl* ignore, RayResult& out);
bool castRay(PhysicsWorldImpl& world, const btVector3& from, const btVector3& to, uint32_t layerMask,
             bool hitTriggers, const RigidbodyImpl* ignore, RayResult& out);

// The resting objects near one wheel, kept from step to step: a wheel's short
// ray stays inside the same small box for many steps. Static colliders and
// sleeping bodies sit in the broadphase's fixed tree and only come, go, move or
// wake when the world says so (its static epoch); bodies that move are in the
// broadphase's dynamic tree, which each ray walks.
//
// Triangle meshes and terrain are kept as their triangles inside the box, in
// world space: a wheel's ray then meets a handful of triangles instead of
// walking the mesh's whole tree from the top (and the far side of a big mesh,
// a barrier along the whole track, costs nothing at all).
struct CachedTriangle {
  btVector3 a;             // m, world, first corner
  btVector3 ab;            // m, second corner minus the first
  btVector3 ac;            // m, third corner minus the first
  btVector3 n;             // m^2, ab x ac: the face normal, twice the area long
  btVector3 lo;            // m, world, its box: a ray whose box misses it skips the test
  btVector3 hi;            // m
  ColliderImpl* collider;  // the mesh or terrain it belongs to
};
struct GroundCache {
  btVector3 lo{0, 0, 0};                      // m, world box the list covers
  btVector3 hi{0, 0, 0};                      // m
  uint64_t epoch = ~0ull;                     // static epoch the list was gathered in
  btVector3 lastFrom{0, 0, 0};                // m, world start of the last ray, which tells where the wheel is heading
  bool hasLast = false;                       // lastFrom is set
  std::vector<btCollisionObject*> resting;    // static colliders and bodies (no triggers) in the box when gathered, meshes and terrain aside
  std::vector<btCollisionObject*> surfaces;   // the static meshes and terrain in the box, tested through `triangles`
  std::vector<CachedTriangle> triangles;      // their triangles that reach into the box
  btAlignedObjectArray<const btDbvtNode*> stack;  // traversal scratch, kept to avoid allocations
};

// The closest non-trigger hit for a wheel: the cached objects around it, then
// what the broadphase's dynamic tree holds along the ray, skipping `ignore`.
bool castWheelRay(btDbvtBroadphase& broadphase, uint64_t staticEpoch, GroundCache& cache, const btVector3& from,
                  const btVector3& to, uint32_t layerMask, const RigidbodyImpl* ignore, RayResult& out);

}  // namespace engine
