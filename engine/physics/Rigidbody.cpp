#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/AxisLock.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {
// A spin-up past the body's limit is cut back to it (deg/s; 0 = none).
void limitSpin(btRigidBody& b, float maxDegPerSecond) {
  // Scales the whole vector, so the axis of spin is kept: at a limit of 180 deg/s the cap is 3.14
  // rad/s, and a spin of 6.28 rad/s is halved.
  if (maxDegPerSecond <= 0) return;
  const btScalar w = b.getAngularVelocity().length();
  const btScalar cap = maxDegPerSecond * kDeg2Rad;
  if (w > cap) b.setAngularVelocity(b.getAngularVelocity() * (cap / w));
}
}  // namespace


namespace {

constexpr btScalar kSleepLinear = 0.1f;   // m/s below which a body may fall asleep
constexpr btScalar kSleepAngular = 0.1f;  // rad/s below which a body may fall asleep
// Also the mass used to scale accelerations and velocity changes, so those match what applyMass
// gave Bullet.
constexpr float kMinMass = 1e-4f;         // kg, the lightest body we simulate

// Per world axis, 0 where movement is frozen and 1 where it is free, which is the form Bullet
// multiplies linear motion by.
btVector3 linearFactorFor(int bits) {
  return {bits & kFreezePositionX ? 0.0f : 1.0f, bits & kFreezePositionY ? 0.0f : 1.0f,
          bits & kFreezePositionZ ? 0.0f : 1.0f};
}

// True only when all three rotation bits are set; a partial freeze takes the AxisLock route
// instead.
bool allRotationFrozen(int bits) { return (bits & kFreezeRotation) == kFreezeRotation; }

// Removes from `m` (a symmetric inverse inertia) the response along `axis`.
void removeAxis(btMatrix3x3& m, const btVector3& axis) {
  // Subtracts (m a)(m a)^T / (a . m a), after which m * axis is zero. The axis need not be unit
  // length, as its scale cancels. With m = diag(2, 4, 5) and the x axis: ma = (2, 0, 0), d = 2,
  // and entry [0][0] becomes 2 - 4 / 2 = 0.
  const btVector3 ma = m * axis;
  const btScalar d = axis.dot(ma);
  // No response is left along this axis, for instance because it was removed already; dividing by
  // d would blow up.
  if (d <= SIMD_EPSILON) return;
  const btScalar s = 1 / d;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] -= ma[r] * ma[c] * s;
}

}  // namespace

// Solves (1 - d)^dt = 1 - drag * dt for d. Drag 2 at dt 0.02 keeps 0.96 per step, so d = 1 -
// 0.96^50 = 0.87. Drag of 1/dt or more keeps nothing and gives d = 1. Needs dt above zero.
btScalar dampingFromDrag(float perSecond, float dt) {
  // Per step the speed is scaled by (1 - drag * dt); Bullet scales by (1 - d)^dt.
  const double keep = std::max(0.0, 1.0 - static_cast<double>(std::max(perSecond, 0.0f)) * dt);
  return static_cast<btScalar>(std::clamp(1.0 - std::pow(keep, 1.0 / dt), 0.0, 1.0));
}

// --- RigidbodyImpl -------------------------------------------------------------------

RigidbodyImpl::RigidbodyImpl(Rigidbody* b) : owner(b) {
  // The ray casts find this through the body's user pointer and read the kind and body from it.
  info.kind = ObjectKind::Body;
  info.body = this;
}

RigidbodyImpl::~RigidbodyImpl() = default;

btTransform RigidbodyImpl::comTransformFor(const Vector3& position, const Quaternion& rotation, btQuaternion* unit) const {
  const btQuaternion q = toBt(rotation.normalized());
  if (unit) *unit = q;
  // Most bodies keep the centre of mass at their origin: nothing to turn then.
  if (appliedCom == Vector3::zero()) return btTransform(q, toBt(position));
  return btTransform(q, toBt(position) + quatRotate(q, toBt(appliedCom)));
}

void RigidbodyImpl::objectPose(Vector3& position, Quaternion& rotation) const {
  const btTransform& t = body->getWorldTransform();
  const btQuaternion q = t.getRotation();
  rotation = fromBt(q);
  position = appliedCom == Vector3::zero() ? fromBt(t.getOrigin()) : fromBt(t.getOrigin() - quatRotate(q, toBt(appliedCom)));
}

// Fills `axes` with the world axes of a partial rotation freeze and returns how many. They are not
// all unit length. No freeze and a full freeze both return 0, the full one being handled through
// the angular factor; callers must test for it separately.
int RigidbodyImpl::lockedAxes(btVector3 axes[3], bool* headingFirst) const {
  if (headingFirst) *headingFirst = false;
  if (!body || appliedKinematic) return 0;
  const int bits = appliedConstraints & kFreezeRotation;
  if (bits == 0 || bits == kFreezeRotation) return 0;
  const btMatrix3x3& basis = body->getWorldTransform().getBasis();
  const btVector3 right = basis.getColumn(0), up = basis.getColumn(1);
  int n = 0;
  if (bits & kFreezeRotationZ) {
    // Turning about the horizontal heading is what changes the right axis' tilt.
    const btVector3 heading = right.cross(btVector3(0, 1, 0));
    // The heading's length is the horizontal part of the right axis. Below 0.1, with that axis
    // within about 6 degrees of vertical, the heading is ill-defined and the Z lock is left out.
    if (heading.length2() > 0.01f) {
      axes[n++] = heading;
      if (headingFirst) *headingFirst = true;
    }
  }
  if (bits & kFreezeRotationX) axes[n++] = right;
  if (bits & kFreezeRotationY) axes[n++] = up;
  return n;
}

// The world inverse inertia with the locked axes taken out. The result is a reference to a member
// that a later call may overwrite. The cached matrix is reused only during a wheel pass that
// prepareStep has stamped, since poses hold still then.
const btMatrix3x3& RigidbodyImpl::effectiveInvInertia() {
  if (world && world->inWheelPass && lockedInvInertiaStep == world->wheelPass) return lockedInvInertia;
  lockedInvInertia = body->getInvInertiaTensorWorld();
  if (allRotationFrozen(appliedConstraints)) {
    lockedInvInertia.setValue(0, 0, 0, 0, 0, 0, 0, 0, 0);
    return lockedInvInertia;
  }
  btVector3 axes[3];
  const int n = lockedAxes(axes);
  // Each axis is removed from what the previous ones left, so the earlier axes stay at zero
  // response even when the axes are not perpendicular.
  for (int i = 0; i < n; ++i) removeAxis(lockedInvInertia, axes[i]);
  return lockedInvInertia;
}

// Runs its work once per body and pass, however many callers ask for the same pass.
void RigidbodyImpl::prepareStep(uint64_t pass, btScalar dt) {
  if (lockedInvInertiaStep == pass) return;
  // An impossible stamp makes effectiveInvInertia compute afresh; the real stamp is set last, when
  // all the cached values are ready.
  lockedInvInertiaStep = ~0ull;
  effectiveInvInertia();
  stepDriftLinear = stepDriftAngular = btVector3(0, 0, 0);
  if (!appliedKinematic && body->isActive()) {
    // The velocity that pending forces and gravity add over dt. Gravity is an acceleration, so it
    // takes the linear factor but not the inverse mass. Kinematic and sleeping bodies keep zero
    // drift.
    stepDriftLinear = (body->getTotalForce() * body->getInvMass() + body->getGravity() * body->getLinearFactor()) * dt;
    stepDriftAngular = body->getInvInertiaTensorWorld() * body->getTotalTorque() * dt;
  }
  lockedInvInertiaStep = pass;
}

// Needs appliedConstraints up to date. Velocity about free axes may change too, because the
// correction is an impulse acting through the inertia.
void RigidbodyImpl::projectAngularVelocity() {
  if (!body || appliedKinematic) return;
  if (allRotationFrozen(appliedConstraints)) {
    body->setAngularVelocity(btVector3(0, 0, 0));
    return;
  }
  btVector3 axes[3];
  const int n = lockedAxes(axes);
  if (n == 0) return;
  // The smallest torque impulse about the locked axes that stops turning about them.
  btMatrix3x3 m = body->getInvInertiaTensorWorld();
  btVector3 w = body->getAngularVelocity();
  for (int i = 0; i < n; ++i) {
    // With equal inertia on all axes and y locked, w = (1, 2, 3) becomes (1, 0, 3). Taking the
    // axis out of m afterwards keeps later corrections from bringing its spin back.
    const btVector3 ma = m * axes[i];
    const btScalar d = axes[i].dot(ma);
    if (d <= SIMD_EPSILON) continue;
    w -= ma * (axes[i].dot(w) / d);
    removeAxis(m, axes[i]);
  }
  body->setAngularVelocity(w);
}

void RigidbodyImpl::captureTilt() {
  // The y part of the unit right axis is the sine of its tilt: 0 when level, 0.5 at 30 degrees.
  if (body) lockedRightTilt = static_cast<float>(body->getWorldTransform().getBasis().getColumn(0).y());
}

// Read right to left: the shape's own offset, the collider's place in the object, then a shift to
// the centre of mass. A collider at the object's origin with the centre at (0, 0.5, 0) lands at
// (0, -0.5, 0).
btTransform RigidbodyImpl::childTransform(const ColliderImpl& c) const {
  return btTransform(btQuaternion::getIdentity(), -toBt(appliedCom)) * c.localInBody * c.built.offset;
}

void RigidbodyImpl::addToWorld() {
  if (inWorld || !world) return;
  // The group and mask are given outright because Bullet would otherwise put a kinematic body in
  // its static group.
  world->dynamics.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  inWorld = true;
  ++world->staticEpoch;  // the wheels' caches of resting objects gather again
  if (appliedKinematic) body->forceActivationState(DISABLE_DEACTIVATION);
  updateLock();
}

void RigidbodyImpl::removeFromWorld() {
  if (!inWorld) return;
  // The lock refers to the body, so it leaves the solver first. updateLock puts it back when the
  // body returns.
  if (lockInWorld) {
    world->dynamics.removeConstraint(lock.get());
    lockInWorld = false;
  }
  world->dynamics.removeRigidBody(body.get());
  inWorld = false;
  ++world->staticEpoch;  // no wheel's cache may keep it
}

void RigidbodyImpl::updateLock() {
  const int bits = appliedConstraints & kFreezeRotation;
  // Only a partial freeze on a moving body needs the constraint: X with Z does, all three do not.
  const bool want = inWorld && !appliedKinematic && bits != 0 && bits != kFreezeRotation;
  if (want == lockInWorld) return;
  if (want) world->dynamics.addConstraint(lock.get(), true);
  else world->dynamics.removeConstraint(lock.get());
  lockInWorld = want;
}

void RigidbodyImpl::addChild(ColliderImpl* c) {
  // The body leaves the world while its shape changes and returns only if it was there before.
  const bool wasIn = inWorld;
  removeFromWorld();
  if (!compound) compound = std::make_unique<btCompoundShape>(false, 4);
  compound->addChildShape(childTransform(*c), c->built.shape.get());
  // `children` and the compound's child list must keep the same order: the ray cast pairs
  // children[i] with child shape i.
  children.push_back(c);
  body->setCollisionShape(compound.get());
  // The mass is only marked stale here, and the world's `dirty` flag says that flush() has work.
  massDirty = true;
  if (world) world->dirty = true;
  if (wasIn) addToWorld();
}

void RigidbodyImpl::removeChild(ColliderImpl* c) {
  auto it = std::find(children.begin(), children.end(), c);
  if (it == children.end()) return;
  const bool wasIn = inWorld;
  removeFromWorld();
  const int i = static_cast<int>(it - children.begin());
  // Bullet moves the last child into the freed slot; the list follows.
  compound->removeChildShapeByIndex(i);
  compound->recalculateLocalAabb();
  children[i] = children.back();
  children.pop_back();
  // The body must have a shape at all times, so it falls back to the empty one. The compound stays
  // for the next addChild.
  if (children.empty()) body->setCollisionShape(&empty);
  massDirty = true;
  if (world) world->dirty = true;
  if (wasIn) addToWorld();
}

// Computes unitInertia for a 1 kg body; applyMass scales it by the real mass, so a change of mass
// alone needs no rebuild.
void RigidbodyImpl::rebuildMass() {
  massDirty = false;
  // Inertia per kg of the colliders at uniform density, about their centroid,
  // in the object's axes (products of inertia are left out).
  float totalVolume = 0;
  for (ColliderImpl* c : children) totalVolume += std::max(c->built.volume, 0.0f);
  const size_t n = children.size();
  btVector3 centroid(0, 0, 0);
  std::vector<btScalar> share(n);
  for (size_t i = 0; i < n; ++i) {
    // Volumes 3 and 1 give shares 0.75 and 0.25. If no collider has volume, all count equally,
    // which avoids dividing by zero.
    share[i] = totalVolume > 0 ? std::max(children[i]->built.volume, 0.0f) / totalVolume : btScalar(1) / n;
    centroid += (children[i]->localInBody * children[i]->built.offset).getOrigin() * share[i];
  }
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (size_t i = 0; i < n; ++i) {
    const btCollisionShape* shape = children[i]->built.shape.get();
    const btTransform frame = children[i]->localInBody * children[i]->built.offset;
    btVector3 local(0, 0, 0);
    if (shape->isConvex()) {
      shape->calculateLocalInertia(share[i], local);
    } else {
      btVector3 lo, hi;
      // Shapes that are not convex count as a solid box of their bounds: sides 2, 1, 1 at full
      // share give (2, 5, 5) / 12.
      shape->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 e = hi - lo;
      local = btVector3(e.y() * e.y() + e.z() * e.z(), e.x() * e.x() + e.z() * e.z(), e.x() * e.x() + e.y() * e.y()) *
              (share[i] / 12);
    }
    const btMatrix3x3& r = frame.getBasis();
    // R * diag(local) * R^T turns the shape's own inertia into the object's axes.
    btMatrix3x3 rotated = r.scaled(local) * r.transpose();
    const btVector3 d = frame.getOrigin() - centroid;
    // Parallel axis theorem: a full share at d = (2, 0, 0) adds 0 about x and 4 about y and z.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) rotated[a][b] += share[i] * ((a == b ? d.length2() : 0) - d[a] * d[b]);
    tensor = tensor + rotated;
  }
  // A body without colliders turns like a solid cube of 1 m sides: (1 + 1) / 12. The floor below
  // matters because Bullet reads zero inertia as an axis that cannot turn.
  if (n == 0) unitInertia = {1.0f / 6, 1.0f / 6, 1.0f / 6};
  else
    unitInertia = {std::max(static_cast<float>(tensor[0][0]), 1e-4f), std::max(static_cast<float>(tensor[1][1]), 1e-4f),
                   std::max(static_cast<float>(tensor[2][2]), 1e-4f)};
  applyMass();

  updateCcd();
}

void RigidbodyImpl::updateCcd() {
  // Fast bodies sweep a sphere about their centre of mass so that they do not
  // tunnel through thin ground. Bullet sweeps from the centre of mass, so a
  // centre of mass moved near or out of the shape (a bike's, at tyre height)
  // would catch the ground on every step: no sweep then.
  body->setCcdMotionThreshold(0);
  // The threshold was zeroed above, so each early return leaves sweeping off.
  if (children.empty() || !compound) return;
  btVector3 lo, hi;
  compound->getAabb(btTransform::getIdentity(), lo, hi);  // in the centre-of-mass frame
  const btVector3 pad(kShapeBoxPad, kShapeBoxPad, kShapeBoxPad);
  // Takes the padding back off both sides to get the bounds of the shape itself.
  lo += pad;
  hi -= pad;
  const btVector3 half = (hi - lo) * 0.5f;
  // Bounds of 2 x 1 x 4 m have a smallest half side of 0.5, giving a radius of 0.2. The sweep then
  // starts once a step moves the body over 0.2 m, which is 10 m/s at a 0.02 s step.
  const btScalar radius = std::max<btScalar>(half[half.minAxis()] * 0.4f, 0.01f);
  // The sphere about the centre of mass must fit inside the bounds on every axis.
  for (int a = 0; a < 3; ++a)
    if (lo[a] > -radius || hi[a] < radius) return;
  body->setCcdMotionThreshold(radius);
  body->setCcdSweptSphereRadius(radius);
}

void RigidbodyImpl::applyMass() {
  // Stores the raw value, not the clamped one; otherwise a mass below the minimum would look
  // changed on every applySettings.
  appliedMass = owner->mass;
  const float m = std::max(owner->mass, kMinMass);
  if (appliedKinematic) {
    // Zero mass means immovable to Bullet, which also sets the static flag; the next statement
    // swaps that for the kinematic one.
    body->setMassProps(0, btVector3(0, 0, 0));
    body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    body->setMassProps(m, toBt(unitInertia) * m);
    body->setCollisionFlags(body->getCollisionFlags() &
                            ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
  }
  // setMassProps changes only the local inertia; this refreshes the world-space inverse from it.
  body->updateInertiaTensor();
}

void RigidbodyImpl::applyKinematic(bool on) {
  const bool wasIn = inWorld;
  removeFromWorld();
  appliedKinematic = on;
  kinematicStill = turnsKnown = false;
  applyMass();
  if (on) {
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // A released body keeps the motion its transform last gave it.
    body->forceActivationState(ACTIVE_TAG);
    body->setDeactivationTime(0);
  }
  if (wasIn) addToWorld();
}

void RigidbodyImpl::applyGravity(bool on) {
  appliedGravity = on;
  // Without this flag Bullet would set the world's gravity again each time addToWorld adds the
  // body.
  body->setFlags(on ? 0 : BT_DISABLE_WORLD_GRAVITY);
  body->setGravity(on && world ? world->dynamics.getGravity() : btVector3(0, 0, 0));
}

void RigidbodyImpl::applyConstraints(int bits) {
  const int before = appliedConstraints;
  appliedConstraints = bits;
  const btVector3 lf = linearFactorFor(bits);
  body->setLinearFactor(lf);
  // Drops the speed already held along axes that are now frozen; the factor alone affects only
  // later impulses and forces.
  body->setLinearVelocity(body->getLinearVelocity() * lf);
  // Bullet's angular factor works on world axes, so it suits a full freeze but not locks that turn
  // with the body.
  body->setAngularFactor(allRotationFrozen(bits) ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
  // Captured only when the Z bit goes from off to on, so changing other bits does not move the
  // stored tilt.
  if ((bits & kFreezeRotationZ) && !(before & kFreezeRotationZ)) captureTilt();
  projectAngularVelocity();
  updateLock();
}

void RigidbodyImpl::applyCenterOfMass(const Vector3& com) {
  Vector3 p;
  Quaternion q;
  objectPose(p, q);
  const btVector3 oldCentre = body->getCenterOfMassPosition();
  appliedCom = com;
  const btTransform t = comTransformFor(p, q);
  if (!appliedKinematic)
    body->setLinearVelocity(body->getLinearVelocity() + body->getAngularVelocity().cross(t.getOrigin() - oldCentre));
  body->setCenterOfMassTransform(t);
  body->setInterpolationWorldTransform(t);
  turnsKnown = false;
  for (size_t i = 0; i < children.size(); ++i)
    compound->updateChildTransform(static_cast<int>(i), childTransform(*children[i]), i + 1 == children.size());
  updateCcd();
}

void RigidbodyImpl::applySettings() {
  // Before the first enterWorld there is no body, and the values simply wait in the component's
  // fields.
  if (!body) return;
  Rigidbody& o = *owner;
  // Goes first because applyKinematic also applies the mass, which makes the next check pass
  // without repeating it.
  if (o.isKinematic != appliedKinematic) applyKinematic(o.isKinematic);
  if (o.mass != appliedMass) applyMass();
  if (o.drag != appliedDrag || o.angularDrag != appliedAngularDrag) {
    appliedDrag = o.drag;
    appliedAngularDrag = o.angularDrag;
    const float dt = world ? world->world.time().fixedDeltaTime : 0.02f;
    body->setDamping(dampingFromDrag(o.drag, dt), dampingFromDrag(o.angularDrag, dt));
  }
  if (o.useGravity != appliedGravity) applyGravity(o.useGravity);
  if (o.constraints != appliedConstraints) applyConstraints(o.constraints);
  if (!(o.centerOfMass == appliedCom)) applyCenterOfMass(o.centerOfMass);
}

void RigidbodyImpl::enterWorld(PhysicsWorldImpl& w) {
  world = &w;
  if (!body) {
    btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &empty, btVector3(1, 1, 1));
    body = std::make_unique<btRigidBody>(ci);
    body->setUserPointer(&info);
    body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    lock = std::make_unique<AxisLock>(*body, *this);
  }
  Rigidbody& o = *owner;
  Transform& t = o.transform();
  info.layer = o.gameObject()->layer();
  appliedCom = o.centerOfMass;
  appliedKinematic = o.isKinematic;
  appliedConstraints = ~o.constraints;  // forces the first apply
  applyMass();
  appliedDrag = appliedAngularDrag = -1;
  appliedGravity = !o.useGravity;
  applySettings();

  const btTransform pose = comTransformFor(t.position(), t.rotation());
  body->setCenterOfMassTransform(pose);
  body->setInterpolationWorldTransform(pose);
  body->setLinearVelocity(btVector3(0, 0, 0));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  body->clearForces();
  body->forceActivationState(appliedKinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  body->setDeactivationTime(0);
  kinematicStill = turnsKnown = false;
  captureTilt();
  massDirty = true;
  addToWorld();
  if (!appliedKinematic) {
    body->applyCentralImpulse(toBt(pendingImpulse));
    body->applyTorqueImpulse(toBt(pendingTorqueImpulse));
    limitSpin(*body, owner->maxAngularSpeed);
  }
  pendingImpulse = pendingTorqueImpulse = Vector3::zero();
  pendingPosition = pendingRotation = false;
  seenVersion = t.version();
}

void RigidbodyImpl::leaveWorld() {
  // Joints cannot stay in the solver with a body that is gone.
  while (!joints.empty()) releaseJoint(joints.back());
  removeFromWorld();
  // The body holds a bare pointer to the compound, so it must let go before the reset below frees
  // it.
  if (body) body->setCollisionShape(&empty);
  compound.reset();
  children.clear();
  triggers.clear();
  pendingImpulse = pendingTorqueImpulse = Vector3::zero();
  pendingPosition = pendingRotation = false;
  massDirty = true;
  // Cleared last, since removeFromWorld still needs it.
  world = nullptr;
}

// --- Rigidbody -------------------------------------------------------------------------

Rigidbody::Rigidbody() : impl_(std::make_unique<RigidbodyImpl>(this)) {}

Rigidbody::~Rigidbody() {
  if (impl_->registered()) impl_->world->removeBody(impl_.get(), true);
}

void Rigidbody::reflect(Reflector& r) {
  r.field("mass", mass, Limits::positive());
  r.field("drag", drag, Limits::nonNegative());
  r.field("angularDrag", angularDrag, Limits::nonNegative());
  r.field("useGravity", useGravity);
  r.field("isKinematic", isKinematic);
  r.field("constraints", constraints);
  r.field("centerOfMass", centerOfMass);
  r.field("maxAngularSpeed", maxAngularSpeed, Limits::nonNegative());
}

void Rigidbody::onEnabled() { world().system<PhysicsWorld>().impl()->addBody(impl_.get()); }

void Rigidbody::onDisabled() {
  if (impl_->registered()) impl_->world->removeBody(impl_.get());
}

// Harmless after an earlier disable, because onDisabled checks registration first.
void Rigidbody::onDestroyed() { onDisabled(); }

namespace {
bool live(const RigidbodyImpl& b) { return b.registered() && b.body && b.inWorld; }
}  // namespace

Vector3 Rigidbody::velocity() const { return live(*impl_) ? fromBt(impl_->body->getLinearVelocity()) : Vector3{}; }

void Rigidbody::setVelocity(const Vector3& v) {
  if (!live(*impl_) || impl_->kinematic()) return;
  btRigidBody& b = *impl_->body;
  b.setLinearVelocity(toBt(v) * b.getLinearFactor());
  // Setting a zero velocity does not wake a sleeping body.
  if (v.sqrMagnitude() > 0) b.activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  return live(*impl_) ? fromBt(impl_->body->getAngularVelocity()) * kRad2Deg : Vector3{};
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
  if (!live(*impl_) || impl_->kinematic()) return;
  btRigidBody& b = *impl_->body;
  b.setAngularVelocity(toBt(w * kDeg2Rad));
  impl_->projectAngularVelocity();
  if (w.sqrMagnitude() > 0) b.activate(true);
}

Vector3 Rigidbody::position() const {
  if (!live(*impl_)) return transform().position();
  Vector3 p;
  Quaternion q;
  impl_->objectPose(p, q);
  return p;
}

Quaternion Rigidbody::rotation() const {
  if (!live(*impl_)) return transform().rotation();
  return fromBt(impl_->body->getWorldTransform().getRotation());
}

void Rigidbody::setRotation(const Quaternion& q) {
  if (!live(*impl_)) {
    transform().setRotation(q);
    return;
  }
  const btTransform t = impl_->comTransformFor(position(), q);
  btRigidBody& b = *impl_->body;
  b.setCenterOfMassTransform(t);
  b.setInterpolationWorldTransform(t);
  b.activate(true);
  impl_->turnsKnown = false;
  transform().setRotation(q);
  impl_->seenVersion = transform().version();
  impl_->captureTilt();
}

void Rigidbody::moveRotation(const Quaternion& q) {
  if (!live(*impl_)) {
    transform().setRotation(q);
    return;
  }
  // Only records a target; a later call before it is used replaces it.
  impl_->pendingRotation = true;
  impl_->targetRotation = q.normalized();
}

void Rigidbody::movePosition(const Vector3& p) {
  if (!live(*impl_)) {
    transform().setPosition(p);
    return;
  }
  impl_->pendingPosition = true;
  impl_->targetPosition = p;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  if (!live(*impl_)) return transform().position() + transform().rotation() * centerOfMass;
  return fromBt(impl_->body->getCenterOfMassPosition());
}

bool Rigidbody::isSleeping() const {
  return live(*impl_) && !impl_->kinematic() && impl_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
  if (live(*impl_)) impl_->body->activate(true);
}

void Rigidbody::setMass(float kg) {
  mass = kg;
  impl_->applySettings();
}
void Rigidbody::setDrag(float perSecond) {
  drag = perSecond;
  impl_->applySettings();
}
void Rigidbody::setAngularDrag(float perSecond) {
  angularDrag = perSecond;
  impl_->applySettings();
}
void Rigidbody::setKinematic(bool on) {
  isKinematic = on;
  impl_->applySettings();
}
void Rigidbody::setUseGravity(bool on) {
  useGravity = on;
  impl_->applySettings();
}
void Rigidbody::setConstraints(int bits) {
  constraints = bits;
  impl_->applySettings();
}
void Rigidbody::setCenterOfMass(const Vector3& local) {
  centerOfMass = local;
  impl_->applySettings();
}

void Rigidbody::addForce(const Vector3& f, ForceMode mode) {
  if (!live(*impl_)) {
    // Impulses are kept, velocity changes become impulses (5 m/s on 2 kg is 10 N s), and forces or
    // accelerations are dropped because they have no step to act over.
    if (mode == ForceMode::Impulse) impl_->pendingImpulse += f;
    else if (mode == ForceMode::VelocityChange) impl_->pendingImpulse += f * mass;
    return;
  }
  if (impl_->kinematic()) return;
  btRigidBody& b = *impl_->body;
  const btVector3 v = toBt(f);
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(v); break;
    case ForceMode::Acceleration: b.applyCentralForce(v * std::max(mass, kMinMass)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(v); break;
    case ForceMode::VelocityChange: b.applyCentralImpulse(v * std::max(mass, kMinMass)); break;
  }
  if (f.sqrMagnitude() > 0) b.activate(true);
}

void Rigidbody::addForceAtPosition(const Vector3& f, const Vector3& worldPoint, ForceMode mode) {
  if (!live(*impl_)) {
    // Without a live body the point is ignored and no spin is stored.
    addForce(f, mode);
    return;
  }
  if (impl_->kinematic()) return;
  btRigidBody& b = *impl_->body;
  // Bullet wants the arm from the centre of mass, not a world point.
  const btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
  const btScalar m = std::max(mass, kMinMass);
  switch (mode) {
    case ForceMode::Force: b.applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: b.applyForce(toBt(f) * m, rel); break;
    case ForceMode::Impulse: b.applyImpulse(toBt(f), rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(toBt(f) * m, rel); break;
  }
  if (f.sqrMagnitude() > 0) b.activate(true);
}

void Rigidbody::addRelativeForce(const Vector3& localF, ForceMode mode) { addForce(rotation() * localF, mode); }

void Rigidbody::addTorque(const Vector3& t, ForceMode mode) {
  if (!live(*impl_)) {
    if (mode == ForceMode::Impulse) impl_->pendingTorqueImpulse += t;
    return;
  }
  if (impl_->kinematic()) return;
  btRigidBody& b = *impl_->body;
  switch (mode) {
    case ForceMode::Force: b.applyTorque(toBt(t)); break;
    case ForceMode::Impulse:
      b.applyTorqueImpulse(toBt(t));
      // The only torque mode here that applies maxAngularSpeed at once.
      limitSpin(b, maxAngularSpeed);
      break;
    case ForceMode::VelocityChange:
      b.setAngularVelocity(b.getAngularVelocity() + toBt(t * kDeg2Rad) * b.getAngularFactor());
      impl_->projectAngularVelocity();
      break;
    case ForceMode::Acceleration: {
      // The torque that gives this angular acceleration (deg/s^2).
      const btMatrix3x3& r = b.getWorldTransform().getBasis();
      // Turns the principal inertia into world axes, R * diag(I) * R^T, then multiplies by the
      // acceleration in rad/s^2.
      const btVector3 inertia = toBt(impl_->unitInertia) * std::max(mass, kMinMass);
      b.applyTorque(r.scaled(inertia) * r.transpose() * toBt(t * kDeg2Rad));
      break;
    }
  }
  if (t.sqrMagnitude() > 0) b.activate(true);
}

Vector3 Rigidbody::pointVelocity(const Vector3& worldPoint) const {
  if (!live(*impl_)) return Vector3{};
  const btRigidBody& b = *impl_->body;
  // v + w x r, with r from the centre of mass: spinning at 2 rad/s about y, a point 1 m along x
  // adds 2 m/s along -z.
  return fromBt(b.getLinearVelocity() + b.getAngularVelocity().cross(toBt(worldPoint) - b.getCenterOfMassPosition()));
}

}  // namespace engine
