// Private to the physics layer: the Bullet-side records behind the physics
// components and the world, and the conversions between our math types and
// Bullet's. Nothing outside engine/physics includes this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
class GameObject;
class Transform;
struct PhysicsWorldImpl;
struct RigidbodyImpl;
struct ColliderImpl;
class AxisLock;
struct JointImpl;

// Takes a joint's constraint out of the world and lets go of its bodies (joints' own code).
void releaseJoint(JointImpl* joint);

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}
inline btTransform toBt(const Vector3& p, const Quaternion& q) { return btTransform(toBt(q), toBt(p)); }

// Bullet drops a compound child's contact when the child's box only just
// touches the other object's box (a ball rolling on flat ground loses it now
// and then and sinks for a step). Every shape we make reports its box grown by
// the contact breaking distance, which keeps resting contacts alive.
inline constexpr btScalar kShapeBoxPad = 0.02f;  // m
template <class S>
class Padded : public S {
 public:
  using S::S;
  void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
    S::getAabb(t, aabbMin, aabbMax);
    const btVector3 pad(kShapeBoxPad, kShapeBoxPad, kShapeBoxPad);
    aabbMin -= pad;
    aabbMax += pad;
  }
};

// What a Bullet collision object stands for; its user pointer points here.
enum class ObjectKind : uint8_t {
  Static,   // a collider without a body
  Trigger,  // a trigger volume (static, or following its body)
  Body,     // a rigid body with the compound of its colliders
};
struct ObjectInfo {
  ObjectKind kind = ObjectKind::Static;  // what the object is
  int layer = 0;                         // object layer 0..31 used by the pair filter
  ColliderImpl* collider = nullptr;      // Static and Trigger: the collider
  RigidbodyImpl* body = nullptr;         // Body: the body; Trigger: the body it follows, if any
  mutable uint64_t rayStamp = 0;         // the last wheel ray that tested this object
};

// A Bullet shape built from a collider's fields at a given scale.
struct ColliderShape {
  std::unique_ptr<btCollisionShape> shape;           // the shape, scale baked in
  std::unique_ptr<btStridingMeshInterface> mesh;     // triangle view for mesh shapes
  std::vector<btScalar> vertices;                    // m, scaled vertex storage the mesh view reads
  std::vector<int> indices;                          // triangle vertex indices the mesh view reads
  std::vector<float> heights;                        // m, heightfield samples the terrain shape reads
  btTransform offset = btTransform::getIdentity();   // shape pose in the collider's frame
  float volume = 0;                                  // m^3, splits a body's mass between its colliders
};

// A collider in the physics world. While registered it listens to its object,
// so a static one that code moves (or any whose layer changes) is synced at the
// next step or ray, and no other is looked at.
struct ColliderImpl final : ObjectListener {
  explicit ColliderImpl(Collider* c) : owner(c) { info.collider = this; }
  ColliderImpl(const ColliderImpl&) = delete;
  ColliderImpl& operator=(const ColliderImpl&) = delete;
  ~ColliderImpl() { stopListening(); }

  void poseChanged() override;
  void layerChanged() override;

  // What a ray's hit reports comes first, in the record's first cache line.
  Collider* owner;                                // the component, null once it is gone
  RigidbodyImpl* body = nullptr;                  // the body it belongs to (compound child or followed trigger)
  bool builtTrigger = false;                      // trigger flag the attachment was made with
  bool builtDynamic = false;                      // built for a dynamic body (meshes become hulls)
  bool objectInWorld = false;                     // `object` is in the Bullet world
  PhysicsWorldImpl* world = nullptr;              // set while registered
  ObjectInfo info;                                // for the own collision object
  ColliderShape built;                            // current shape (empty until first built)
  Vector3 builtScale;                             // lossy scale the shape was built for
  std::unique_ptr<btCollisionObject> object;      // own object: static collider or trigger
  btTransform localInBody = btTransform::getIdentity();  // collider frame relative to the body's object
  bool onBodyObject = false;                      // sits on the body's own object (fixed local pose)
  uint64_t seenVersion = ~0ull;                   // transform version last synced (static objects)
  uint64_t seenChainVersion = ~0ull;              // body colliders on child objects: newest local version
                                                  // between this object and the body's, when last framed
  bool dirty = true;                              // attachment must be re-evaluated at the next flush
  bool shapeDirty = true;                         // shape must be rebuilt at the next flush
  bool queued = false;                            // waits in the world's list of colliders to sync
  size_t slot = 0;                                // index in the world's collider list
  int32_t rayEntry = -1;                          // entry in the world's static ray tree, -1 = none
  int32_t looseSlot = -1;                         // place in that tree's list of loose colliders, -1 = none

  bool registered() const { return world != nullptr; }
  bool isTrigger() const { return builtTrigger; }
  // The collider's frame in world space (position with its centre offset, rotation; no scale).
  btTransform worldFrame() const;
};

// A rigid body in the physics world.
struct RigidbodyImpl {
  explicit RigidbodyImpl(Rigidbody* b);
  ~RigidbodyImpl();

  Rigidbody* owner;                               // the component
  PhysicsWorldImpl* world = nullptr;              // set while registered
  ObjectInfo info;                                // for the body's collision object
  std::unique_ptr<btRigidBody> body;              // made on first registration, kept after
  std::unique_ptr<btCompoundShape> compound;      // the colliders as children, in the centre-of-mass frame
  btEmptyShape empty;                             // shape while there are no colliders
  std::vector<ColliderImpl*> children;            // compound children, by child index
  std::vector<ColliderImpl*> triggers;            // trigger colliders following the body
  std::vector<JointImpl*> joints;                 // joints using this body, released when it leaves the world
  std::unique_ptr<AxisLock> lock;                 // rotation-lock rows, in the world while locked
  bool lockInWorld = false;                       // `lock` is added to the Bullet world
  bool inWorld = false;                           // `body` is added to the Bullet world
  bool massDirty = true;                          // mass and inertia must be recomputed
  Vector3 unitInertia{1, 1, 1};                   // kg*m^2 per kg, diagonal about the colliders' centroid
  // Settings as applied to Bullet (compared against the component's fields each step).
  float appliedMass = -1;                         // kg
  float appliedDrag = -1;                         // 1/s
  float appliedAngularDrag = -1;                  // 1/s
  bool appliedGravity = true;                     // gravity on
  bool appliedKinematic = false;                  // kinematic
  int appliedConstraints = 0;                     // RigidbodyConstraints bits
  Vector3 appliedCom;                             // m, local centre of mass in use
  float lockedRightTilt = 0;                      // right axis . world up held by the roll lock
  uint64_t seenVersion = ~0ull;                   // transform version after our last write
  bool poseSynced = true;                         // kinematic: Bullet's pose of it or of a part changed in this step's sync
  bool kinematicStill = false;                    // kinematic: left still, its velocities are zero already
  bool turnsKnown = false;                        // kinematic: the two rotations below are Bullet's
  btQuaternion posedRotation;                     // kinematic: rotation Bullet's pose was last given (unit)
  btQuaternion savedRotation;                     // kinematic: rotation at the last velocity reckoning (unit)
  int depth = 0;                                  // hierarchy depth, parents are written back first
  bool pendingPosition = false;                   // movePosition waits for the next step
  bool pendingRotation = false;                   // moveRotation waits for the next step
  Vector3 targetPosition;                         // m, movePosition target
  Quaternion targetRotation;                      // moveRotation target
  Vector3 pendingImpulse;                         // N*s, impulses given while out of the world
  Vector3 pendingTorqueImpulse;                   // N*m*s, torque impulses given while out of the world
  btMatrix3x3 lockedInvInertia;                   // 1/(kg*m^2), world inverse inertia without locked axes
  uint64_t lockedInvInertiaStep = ~0ull;          // wheel pass lockedInvInertia and the drift below were made for
  btVector3 stepDriftLinear{0, 0, 0};             // m/s, velocity gravity and forces add during this step
  btVector3 stepDriftAngular{0, 0, 0};            // rad/s, angular velocity the torques add during this step
  bool underBody = false;                         // a parent object carries a registered body
  bool wasAsleep = false;                         // asleep at the last write-back
  btVector3 preStepLinear{0, 0, 0};               // m/s, velocity just before the last solver step
  btVector3 preStepAngular{0, 0, 0};              // rad/s, angular velocity just before the last solver step

  bool registered() const { return world != nullptr; }
  bool kinematic() const { return appliedKinematic; }
  // Object pose <-> centre-of-mass pose.
  // `unit`, when given, receives the rotation as it went into the pose.
  btTransform comTransformFor(const Vector3& position, const Quaternion& rotation, btQuaternion* unit = nullptr) const;
  void objectPose(Vector3& position, Quaternion& rotation) const;
  // World inverse inertia with the locked rotation axes taken out (for impulses we apply ourselves).
  const btMatrix3x3& effectiveInvInertia();
  // Takes the locked inverse inertia and this step's drift once per wheel pass `pass` of a `dt` s step.
  void prepareStep(uint64_t pass, btScalar dt);
  // World directions the rotation locks hold still (up to three); `headingFirst`
  // tells whether the first one is the roll lock's heading row.
  int lockedAxes(btVector3 axes[3], bool* headingFirst = nullptr) const;
  // Takes the locked components out of the angular velocity.
  void projectAngularVelocity();
  // Remembers the right axis' tilt as the one the roll lock holds.
  void captureTilt();
  // A compound child's pose in the centre-of-mass frame.
  btTransform childTransform(const ColliderImpl& c) const;

  // Life in the Bullet world.
  void enterWorld(PhysicsWorldImpl& w);
  void leaveWorld();
  void addToWorld();
  void removeFromWorld();
  void updateLock();
  void addChild(ColliderImpl* c);
  void removeChild(ColliderImpl* c);
  void rebuildMass();
  void updateCcd();
  // Settings: compares the component's fields with what Bullet has and applies changes.
  void applySettings();
  void applyMass();
  void applyKinematic(bool on);
  void applyGravity(bool on);
  void applyConstraints(int bits);
  void applyCenterOfMass(const Vector3& com);
};

// Converts a per-second drag into Bullet's damping fraction at the fixed step.
btScalar dampingFromDrag(float perSecond, float dt);

}  // namespace engine
