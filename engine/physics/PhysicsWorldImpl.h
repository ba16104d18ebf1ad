// Private to the physics layer: the Bullet world of one engine world and the
// registries of the bodies, colliders and wheels that live in it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/physics/ContactTracker.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StaticRayTree.h"

namespace engine {

class World;
class WheelCollider;

// Broadphase pair filter: layers, nothing between two unmoving things, and a
// body never against its own trigger volumes.
struct PairFilter : btOverlapFilterCallback {
  const uint32_t* layerMasks = nullptr;  // per layer, the layers it collides with
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Routes Bullet's debug lines to the developer overlay.
struct DebugLines : btIDebugDraw {
  std::function<void(const Vector3&, const Vector3&, const Color&)> drawLineFn;  // the overlay's line sink
  int mode = DBG_DrawWireframe | DBG_DrawContactPoints;                           // Bullet debug mode bits
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
  void drawContactPoint(const btVector3& p, const btVector3& n, btScalar distance, int lifeTime,
                        const btVector3& color) override;
  void reportErrorWarning(const char* text) override;
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int m) override { mode = m; }
  int getDebugMode() const override { return mode; }
};

struct PhysicsWorldImpl;

// Bullet's world with one change: before each step's collision pass Bullet
// refreshes the box of every awake object, which is every static trigger
// volume (they stay awake to keep reporting) and the whole list of objects
// walked to find them. Ours refreshes only what moves by itself, the bodies
// and the volumes that follow them; static colliders and volumes get their
// box refreshed when code moves them (PhysicsWorldImpl::syncMoved). Kinematic
// velocities are likewise worked out only for the bodies that code moved.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  StepWorld(PhysicsWorldImpl& owner, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
            btCollisionConfiguration* c)
      : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}
  void updateAabbs() override;
  void saveKinematicState(btScalar timeStep) override;
  void createPredictiveContacts(btScalar timeStep) override;
  void predictUnconstraintMotion(btScalar timeStep) override;

 private:
  // A body's box in the broad phase, where the body is now.
  void updateBodyAabb(btRigidBody& body);

  PhysicsWorldImpl& owner_;  // whose bodies are refreshed
};

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(World& w);
  ~PhysicsWorldImpl();
  PhysicsWorldImpl(const PhysicsWorldImpl&) = delete;
  PhysicsWorldImpl& operator=(const PhysicsWorldImpl&) = delete;

  World& world;                                   // the engine world served
  btDefaultCollisionConfiguration config;         // Bullet's default algorithms and pools
  btCollisionDispatcher dispatcher;               // narrow phase
  btDbvtBroadphase broadphase;                    // broad phase
  btSequentialImpulseConstraintSolver solver;     // contact and lock solver
  StepWorld dynamics;                             // the Bullet world
  PairFilter filter;                              // layer and pair rules
  uint32_t layerMasks[32];                        // bit j of entry i: layers i and j collide
  std::vector<ColliderImpl*> colliders;           // registered colliders
  std::vector<RigidbodyImpl*> bodies;             // registered bodies, parents before children
  std::vector<WheelCollider*> wheels;             // registered wheel colliders
  std::vector<ColliderImpl*> moved;               // colliders told of a move or layer change since the last sync
  ContactTracker contacts;                        // touching pairs and their events
  StaticRayTree rayTree;                          // the static colliders (no body) for general rays
  DebugLines debugLines;                          // debug drawer, set by the overlay
  bool dirty = false;                             // some attachment or shape waits for flush()
  bool bodyOrderDirty = false;                    // `bodies` must be re-sorted by depth
  uint64_t generation = 1;                        // bumps whenever a body comes or goes
  uint64_t stepIndex = 0;                         // physics steps run
  uint64_t wheelPass = 0;                         // counts wheel solves; bodies cache per-pass data under it
  bool inWheelPass = false;                       // a wheel solve is running (body poses hold still)
  uint64_t rebalanceAt = 0;                       // step at which to rebalance the broadphase trees (0: none due)
  uint64_t staticEpoch = 1;                       // bumps whenever a static or trigger object comes or goes, a static one moves, or a body comes, goes, sleeps or wakes

  // Registration (called by the components).
  void addCollider(ColliderImpl* c);
  void removeCollider(ColliderImpl* c, bool sendEvents);
  void addBody(RigidbodyImpl* b);
  void removeBody(RigidbodyImpl* b, bool teardown = false);
  void addWheel(WheelCollider* w);
  void removeWheel(WheelCollider* w);
  // Marks the colliders of an object and its descendants for re-attachment.
  void markSubtreeDirty(GameObject* o);

  // Brings attachments and shapes up to date.
  void flush();
  // One fixed step: sync, wheels, Bullet, write-back, events.
  void step(float dt);

  // Closest hit along a ray over the whole world; `ignore` skips one body and its triggers.
  bool raycast(const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers,
               const RigidbodyImpl* ignore, RaycastHit& out);
  // Static colliders and triggers follow objects that code moved, and any
  // collider takes its object's new layer: every one told since the last sync
  // is synced once (at the start of a step, and before a ray).
  void syncMoved();
  // Puts a collider on the list of those to sync.
  void queue(ColliderImpl* c);
  // Solver sweeps over all wheels' suspension and tyre rows per step.
  static constexpr int kWheelSweeps = 3;

 private:
  void syncCollider(ColliderImpl* c);
  // A static collider that was synced moved or changed layer: the wheels' ground caches gather again, unless it is a trigger.
  void groundChanged(const ColliderImpl& c);
  void syncBodies();
  void writeBack();
  void attach(ColliderImpl* c);
};

// The collider a contact or ray hit refers to: the compound child for bodies.
ColliderImpl* resolveCollider(const btCollisionObject* o, int childIndex);

}  // namespace engine
