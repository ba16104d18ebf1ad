/*
 * Keeps one Bullet constraint in step with the two bodies it joins. Each step a joint asks
 * settled() whether anything has to change and calls update() only if so. update() discards a
 * constraint made for other bodies, takes it out of the world while a body is missing, and builds
 * or adds it when both are ready. The rest pose is stored apart from the constraint, so release()
 * does not lose it.
 */
#include "engine/physics/JointImpl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

bool live(const RigidbodyImpl* b) { return b && b->registered() && b->body && b->inWorld; }

void forget(RigidbodyImpl* body, JointImpl* j) {
  if (body) body->joints.erase(std::remove(body->joints.begin(), body->joints.end(), j), body->joints.end());
}

}  // namespace

void releaseJoint(JointImpl* j) { j->release(); }

btMatrix3x3 jointBasis(const Vector3& x, const Vector3& z) {
  btVector3 bx = toBt(x);
  if (bx.length2() < 1e-12f) bx = btVector3(1, 0, 0);
  bx.normalize();
  btVector3 bz = toBt(z);
  // Removes the part of z that lies along x: x = (1, 0, 0) and z = (1, 1, 0) leave (0, 1, 0). If
  // almost nothing is left, the two were parallel and a substitute is needed.
  bz -= bx * bx.dot(bz);
  if (bz.length2() < 1e-8f) {
    // Any direction at right angles to x.
    bz = std::fabs(bx.y()) < 0.9f ? bx.cross(btVector3(0, 1, 0)) : bx.cross(btVector3(0, 0, 1));
  }
  bz.normalize();
  // This order of the cross product keeps the basis right-handed. btMatrix3x3 takes its values row
  // by row, hence the interleaving below.
  const btVector3 by = bz.cross(bx);
  return btMatrix3x3(bx.x(), by.x(), bz.x(), bx.y(), by.y(), bz.y(), bx.z(), by.z(), bz.z());
}

bool JointImpl::update(Rigidbody* self, Rigidbody* other, const btTransform& local, bool collide, const Maker& make) {
  RigidbodyImpl* wantA = self ? self->impl() : nullptr;
  RigidbodyImpl* wantB = other ? other->impl() : nullptr;
  if (wantA == wantB) wantB = nullptr;  // a body joined to itself is joined to nothing
  // Tests other rather than wantB: no connected body means the world, which is ready, but a body
  // joined to itself has other set and wantB null, and so is never ready.
  const bool ready = live(wantA) && (!other || live(wantB));
  // disableCollisions is the opposite of collide, so equal values mean that the setting has
  // changed.
  if (constraint && (a != wantA || b != wantB || disableCollisions == collide)) {
    // Other bodies than the constraint was made for: start again (with a new rest pose).
    release();
    constraint.reset();
    framesReady = false;
  }
  if (!ready) {
    // The bodies are the same but one is out of the world, so the constraint is kept for adding
    // again later.
    if (world) {
      world->dynamics.removeConstraint(constraint.get());
      world = nullptr;
    }
    return false;
  }
  if (!constraint) {
    const bool sameRest = restKept && restSelf.get() == self && restLocal == local &&
                          (wantB ? !restToWorld && restOther.get() == other : restToWorld);
    if (sameRest) {
      frameA = restA;
      frameB = restB;
    } else {
      // The rest pose: where the objects are now.
      const btTransform jointWorld =
          btTransform(toBt(self->transform().rotation().normalized()), toBt(self->transform().position())) * local;
      // Expresses the joint in the body's centre-of-mass frame. Unrotated, with the centre at x =
      // 2 and the joint at x = 3, it lies at x = 1.
      frameA = wantA->comTransformFor(self->transform().position(), self->transform().rotation()).inverse() * jointWorld;
      frameB = wantB ? wantB->comTransformFor(other->transform().position(), other->transform().rotation()).inverse() *
                           jointWorld
                     : jointWorld;
      restKept = true;
      restSelf.reset(self);
      restOther.reset(wantB ? other : nullptr);
      restToWorld = !wantB;
      restLocal = local;
      restA = frameA;
      restB = frameB;
    }
    framesReady = true;
    constraint = make(*wantA->body, wantB ? *wantB->body : btTypedConstraint::getFixedBody(), frameA, frameB);
    a = wantA;
    b = wantB;
    disableCollisions = !collide;
    // Each body lists its joints; release() takes this one off both lists.
    a->joints.push_back(this);
    if (b) b->joints.push_back(this);
  }
  if (!world) {
    world = wantA->world;
    world->dynamics.addConstraint(constraint.get(), disableCollisions);
  }
  return true;
}

bool JointImpl::settled(Rigidbody* self, Rigidbody* other, bool collide) const {
  // Repeats the tests of update() and must change along with them.
  RigidbodyImpl* wantA = self ? self->impl() : nullptr;
  RigidbodyImpl* wantB = other ? other->impl() : nullptr;
  if (wantA == wantB) wantB = nullptr;
  if (constraint && (a != wantA || b != wantB || disableCollisions == collide)) return false;
  const bool ready = live(wantA) && (!other || live(wantB));
  // With a body missing, being out of the world is all that is required.
  return ready ? constraint && world : world == nullptr;
}

Rigidbody* JointImpl::ownBody() {
  if (Rigidbody* b = own.get()) return b;
  Rigidbody* b = owner->gameObject()->getComponent<Rigidbody>();
  // When no body is found the handle stays empty, so the next call searches again.
  own.reset(b);
  return b;
}

void JointImpl::release() {
  // Must come before the reset below, because the Bullet world holds a plain pointer to the
  // constraint.
  if (world && constraint) world->dynamics.removeConstraint(constraint.get());
  world = nullptr;
  forget(a, this);
  forget(b, this);
  a = b = nullptr;
  // The constraint refers to the bodies it was made for; without them it is worthless.
  constraint.reset();
  framesReady = false;
}

}  // namespace engine
