// Private to the physics layer: the Bullet constraint behind a joint
// component and the bookkeeping that keeps it in the Bullet world exactly
// while both of its bodies are.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <functional>
#include <memory>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

class Component;
class Rigidbody;

struct JointImpl {
  // Makes the Bullet constraint between body a and body b (the fixed body for the world) with the frames given.
  using Maker = std::function<std::unique_ptr<btTypedConstraint>(btRigidBody& a, btRigidBody& b, const btTransform& frameA,
                                                                 const btTransform& frameB)>;

  explicit JointImpl(Component* o) : owner(o) {}
  ~JointImpl() { release(); }
  JointImpl(const JointImpl&) = delete;
  JointImpl& operator=(const JointImpl&) = delete;

  Component* owner;                                 // the joint component
  RigidbodyImpl* a = nullptr;                       // this object's body while the constraint exists
  RigidbodyImpl* b = nullptr;                       // the connected body, null = fixed to the world
  std::unique_ptr<btTypedConstraint> constraint;    // the constraint, made at the first connection
  PhysicsWorldImpl* world = nullptr;                // the world it is added to, null = not added
  bool disableCollisions = true;                    // the two bodies do not collide
  bool framesReady = false;                         // frameA/frameB hold the rest pose
  btTransform frameA = btTransform::getIdentity();  // joint frame in a's centre-of-mass frame
  btTransform frameB = btTransform::getIdentity();  // joint frame in b's centre-of-mass frame (world when b is null)
  // The rest pose outlives the constraint: a body that leaves the world and comes back (a ragdoll
  // switched off and on again) is joined again with the rest pose of its first connection.
  bool restKept = false;                            // the fields below hold a rest pose
  Handle<Rigidbody> restSelf;                       // the body it was taken for on this object
  Handle<Rigidbody> restOther;                      // the connected body it was taken for
  bool restToWorld = false;                         // it was taken against the world (no connected body)
  btTransform restLocal = btTransform::getIdentity();  // the joint frame in this object's frame it was taken with
  btTransform restA = btTransform::getIdentity();   // frameA of the rest pose
  btTransform restB = btTransform::getIdentity();   // frameB of the rest pose
  Handle<Rigidbody> own;                            // the body on the joint's own object, as last found

  // Brings the constraint in line with the bodies: built on the first connection (the rest pose is the
  // bodies' relative pose then, with the joint frame `local` in this object's frame, and is kept for the
  // same bodies and frame), in the Bullet world while both bodies are. Returns whether it is in the world.
  bool update(Rigidbody* self, Rigidbody* other, const btTransform& local, bool collide, const Maker& make);
  // True when update() with these arguments would change nothing (checked every step before
  // the joint frame is even worked out).
  bool settled(Rigidbody* self, Rigidbody* other, bool collide) const;
  // The body on the joint's own object, found once and kept while it lives.
  Rigidbody* ownBody();
  // Takes the constraint out of the world and lets go of the bodies.
  void release();
  bool connected() const { return world != nullptr; }
};

// A basis whose first column is `x` and whose third lies along `z` as far as it can (both local directions).
btMatrix3x3 jointBasis(const Vector3& x, const Vector3& z);

}  // namespace engine
