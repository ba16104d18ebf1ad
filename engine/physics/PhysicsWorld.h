// One Bullet world per engine world: bodies, colliders, layers, triggers,
// ray casts and the wheel colliders, stepped at the fixed physics step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
struct PhysicsWorldImpl;

struct RaycastHit {
  float distance = 0;             // m from the ray origin
  Vector3 point;                  // m, world
  Vector3 normal;                 // unit, world, facing the ray
  Collider* collider = nullptr;   // the collider hit
  Rigidbody* rigidbody = nullptr; // its body, if any
  bool isTrigger = false;         // the collider is a trigger volume

  // The root object of the collider's hierarchy (walked up when asked: most rays never need it).
  GameObject* root() const;
};

class PhysicsWorld : public WorldSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  Vector3 gravity() const;                 // m/s^2
  void setGravity(const Vector3& g);

  // First hit along the ray within `length`, on layers in `layerMask` (a ray
  // that starts inside a shape does not hit that shape).
  std::optional<RaycastHit> raycast(const Vector3& origin, const Vector3& direction, float length,
                                    uint32_t layerMask = 0xffffffffu, bool hitTriggers = true) const;
  // One collider whose object's bounds meet a box.
  struct BoxOverlap {
    const Collider* collider = nullptr;  // the collider
    Vector3 lo, hi;                      // m, world, the bounds of what holds it (a body: all its colliders)
  };
  // Every collider on layers in `layerMask` (triggers only when `hitTriggers`)
  // whose bounds meet the box lo..hi (m, world), into `out` (cleared first; its
  // capacity is kept). A ray that stays inside the box can hit no collider
  // outside the list, with the same filters.
  void overlapBox(const Vector3& lo, const Vector3& hi, uint32_t layerMask, bool hitTriggers,
                  std::vector<BoxOverlap>& out) const;
  // Whether two layers collide (all do by default).
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;

  // Debug lines (from, to, colour) of every shape, for the developer overlay.
  void setDebugDrawer(std::function<void(const Vector3&, const Vector3&, const Color&)> drawLine);
  void debugDraw();

  // WorldSystem.
  void physicsStep(float dt) override;
  void sceneUnloading() override;

  PhysicsWorldImpl* impl() const { return impl_.get(); }
  World& world() const { return world_; }

 private:
  World& world_;                           // the engine world this serves
  std::unique_ptr<PhysicsWorldImpl> impl_; // Bullet objects
};

}  // namespace engine
