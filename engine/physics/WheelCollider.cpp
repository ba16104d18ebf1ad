#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/RayCast.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
constexpr float kSlipSpeedFloor = 1.0f;  // m/s, ground speed below which the slip ratio is taken against this
constexpr float kStopBias = 0.2f;        // share of a bottomed-out overlap pushed out per step
constexpr float kMaxStopSpeed = 3.0f;    // m/s, fastest push out of a bottomed-out overlap
constexpr float kSmallestExtremumSlip = 1e-4f;  // floor of a curve's peak slip when slips are measured against it

}  // namespace

TyreGrip combinedGrip(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float forwardSlip,
                      float sidewaysSlip) {
  // Each slip measured against its own curve's peak slip; the two together make
  // one slip n whose size reads both curves.
  const float ef = std::max(forward.extremumSlip, kSmallestExtremumSlip);
  const float es = std::max(sideways.extremumSlip, kSmallestExtremumSlip);
  const float sf = std::fabs(forwardSlip), ss = std::fabs(sidewaysSlip);
  const float nf = sf / ef, ns = ss / es;
  const float kf = std::max(forward.stiffness, 0.0f), ks = std::max(sideways.stiffness, 0.0f);
  TyreGrip g;
  if (ns == 0 || nf == 0 || forwardSlip > 0) {
    // A slip along one row alone reads that row's curve at that slip, as a single curve does.
    // So does a wheel the drive turns ahead of the ground: the bike's drive torque spins its
    // light rear wheel to two to five times the ground speed whenever the engine is in its
    // strong band, and sharing the ellipse at that slip would leave the rear no sideways grip
    // and swing the bike out on every opened throttle.
    g.forward = forward.evaluate(forwardSlip) * kf;
    g.sideways = sideways.evaluate(sidewaysSlip) * ks;
    return g;
  }
  const float n = std::sqrt(nf * nf + ns * ns);
  const float vf = forward.evaluate(n * ef) * kf, vs = sideways.evaluate(n * es) * ks;
  // Where on the ellipse (F, S) = (vf cos a, vs sin a): up to the peak the rows share by their
  // measured slips, so neither carries more than its own curve would; past it the share turns,
  // by twice the peak, to the point whose force points straight against the slide (a locked
  // wheel slides like a block, whichever way it is steered).
  float a = std::atan2(ns, nf);
  if (n > 1 && vf > 0 && vs > 0) a = mathf::lerp(a, std::atan2(vf * ss, vs * sf), mathf::clamp01(n - 1));
  g.forward = vf * std::cos(a);
  g.sideways = vs * std::sin(a);
  return g;
}

// --- friction curve and spring ---------------------------------------------------------

float WheelFrictionCurve::evaluate(float slip) const {
  const float s = std::fabs(slip);
  if (extremumSlip <= 0) return s > 0 ? (s >= asymptoteSlip ? asymptoteValue : extremumValue) : 0.0f;
  if (s <= extremumSlip) {
    const float t = s / extremumSlip;
    return extremumValue * t * (2 - t);
  }
  if (s >= asymptoteSlip) return asymptoteValue;
  const float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  return extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
}

void WheelFrictionCurve::reflect(Reflector& r) {
  r.field("extremumSlip", extremumSlip, Limits::positive());
  r.field("extremumValue", extremumValue, Limits::nonNegative());
  r.field("asymptoteSlip", asymptoteSlip, Limits::positive());
  r.field("asymptoteValue", asymptoteValue, Limits::nonNegative());
  r.field("stiffness", stiffness, Limits::nonNegative());
}

void JointSpring::reflect(Reflector& r) {
  r.field("spring", spring, Limits::nonNegative());
  r.field("damper", damper, Limits::nonNegative());
  r.field("targetPosition", targetPosition, Limits::fraction());
}

// --- per-step state ---------------------------------------------------------------------

// One solver row: a direction at the contact, with what a unit impulse along it
// does to the wheel's body (A) and, oppositely, to the body under it (B).
struct WheelRow {
  btVector3 dir{0, 1, 0};     // unit, world
  btVector3 armA{0, 0, 0};    // m, (contact - A's centre of mass) x dir
  btVector3 moveA{0, 0, 0};   // m/s per N*s, A's velocity change
  btVector3 turnA{0, 0, 0};   // rad/s per N*s, A's angular velocity change
  btVector3 armB{0, 0, 0};    // m, the same for B
  btVector3 moveB{0, 0, 0};   // m/s per N*s
  btVector3 turnB{0, 0, 0};   // rad/s per N*s
  btScalar invMass = 0;       // 1/kg, relative velocity change per N*s
};

struct WheelCollider::StepState {
  PhysicsWorldImpl* physics = nullptr;  // the world the wheel is registered in
  Rigidbody* bodyComponent = nullptr;   // the nearest body on the parents
  uint64_t bodyGeneration = 0;          // world generation the body was looked up in
  bool active = false;                  // grounded on a movable body: rows are solved
  RigidbodyImpl* body = nullptr;        // the body the wheel carries (A)
  RigidbodyImpl* ground = nullptr;      // a body under the wheel, if any (B)
  bool pushGround = false;              // B is dynamic and takes the reaction
  btVector3 top{0, 0, 0};               // m, world suspension top
  btVector3 up{0, 1, 0};                // unit, world suspension axis (body up)
  btVector3 point{0, 0, 0};             // m, world point where the forces act
  btMatrix3x3 basis = btMatrix3x3::getIdentity();  // world axes of the wheel frame (no steering)
  float steerFor = 0;                   // deg, steering angle the sine and cosine are for
  float steerSin = 0;                   // sine of the steering angle
  float steerCos = 1;                   // cosine of the steering angle
  btScalar inertia = 1;                 // kg*m^2, spin inertia
  btScalar radius = 1;                  // m
  btScalar springError = 0;             // m, compression beyond the target
  btScalar springK = 0;                 // N/m
  btScalar damperEff = 0;               // N*s/m, damper plus the implicit spring term k*dt
  btScalar bottomBias = -1;             // m/s, push-out speed when bottomed out (< 0: not bottomed)
  WheelRow upRow;                       // suspension axis
  WheelRow forwardRow;                  // rolling direction in the ground plane
  WheelRow sideRow;                     // axle direction in the ground plane
  btScalar suspension = 0;              // N*s, accumulated suspension impulse
  btScalar stop = 0;                    // N*s, accumulated bump-stop impulse
  btScalar forwardImpulse = 0;          // N*s, accumulated tyre impulse along the rolling direction
  btScalar sideImpulse = 0;             // N*s, accumulated tyre impulse along the axle
  btScalar brakeImpulse = 0;            // N*m*s, accumulated brake impulse on the spin, + slows forward spin
  btScalar forwardGrip = 0;             // force per load the forward row may take this step (its share of the ellipse)
  btScalar sideGrip = 0;                // force per load the sideways row may take this step (its share of the ellipse)
  float lastForce = 0;                  // N, suspension force of the last solved step (kept while asleep)
  GroundCache groundCache;              // static colliders around the wheel's ray

  void setup(WheelRow& row, const btVector3& dir) const {
    row.dir = dir;
    const btRigidBody& a = *body->body;
    row.armA = (point - a.getCenterOfMassPosition()).cross(dir);
    row.moveA = dir * a.getLinearFactor() * a.getInvMass();
    row.turnA = body->lockedInvInertia * row.armA;
    row.invMass = dir.dot(row.moveA) + row.armA.dot(row.turnA);
    row.armB = row.moveB = row.turnB = btVector3(0, 0, 0);
    if (ground) row.armB = (point - ground->body->getCenterOfMassPosition()).cross(dir);
    if (pushGround) {
      const btRigidBody& b = *ground->body;
      row.moveB = dir * b.getLinearFactor() * b.getInvMass();
      row.turnB = ground->lockedInvInertia * row.armB;
      row.invMass += dir.dot(row.moveB) + row.armB.dot(row.turnB);
    }
    row.invMass = std::max<btScalar>(row.invMass, 1e-9f);
  }
  // Relative speed along the row; `predicted` adds what gravity and forces give this step.
  btScalar speed(const WheelRow& row, bool predicted) const {
    const btRigidBody& a = *body->body;
    btVector3 v = a.getLinearVelocity(), w = a.getAngularVelocity();
    if (predicted) {
      v += body->stepDriftLinear;
      w += body->stepDriftAngular;
    }
    btScalar s = row.dir.dot(v) + row.armA.dot(w);
    if (ground) {
      const btRigidBody& b = *ground->body;
      btVector3 vb = b.getLinearVelocity(), wb = b.getAngularVelocity();
      if (predicted) {
        vb += ground->stepDriftLinear;
        wb += ground->stepDriftAngular;
      }
      s -= row.dir.dot(vb) + row.armB.dot(wb);
    }
    return s;
  }
  void push(const WheelRow& row, btScalar impulse) const {
    btRigidBody& a = *body->body;
    a.setLinearVelocity(a.getLinearVelocity() + row.moveA * impulse);
    a.setAngularVelocity(a.getAngularVelocity() + row.turnA * impulse);
    if (pushGround) {
      btRigidBody& b = *ground->body;
      b.setLinearVelocity(b.getLinearVelocity() - row.moveB * impulse);
      b.setAngularVelocity(b.getAngularVelocity() - row.turnB * impulse);
    }
  }
};

WheelCollider::WheelCollider() : step_(std::make_unique<StepState>()) {}

WheelCollider::~WheelCollider() {
  if (step_->physics) step_->physics->removeWheel(this);
}

void WheelCollider::reflect(Reflector& r) {
  r.field("radius", radius, Limits::positive());
  r.field("mass", mass, Limits::positive());
  r.field("suspensionDistance", suspensionDistance, Limits::nonNegative());
  r.field("forceAppPointDistance", forceAppPointDistance);
  r.field("wheelDampingRate", wheelDampingRate, Limits::nonNegative());
  r.field("center", center);
  r.field("suspensionSpring", suspensionSpring);
  r.field("forwardFriction", forwardFriction);
  r.field("sidewaysFriction", sidewaysFriction);
  r.field("layerMask", layerMask);
  r.field("motorTorque", motorTorque);
  r.field("brakeTorque", brakeTorque, Limits::nonNegative());
  r.field("steerAngle", steerAngle);
}

void WheelCollider::onEnabled() {
  PhysicsWorldImpl* w = world().system<PhysicsWorld>().impl();
  step_->physics = w;
  step_->bodyGeneration = 0;
  w->addWheel(this);
}

void WheelCollider::onDisabled() {
  if (step_->physics) step_->physics->removeWheel(this);
  step_->physics = nullptr;
  step_->active = false;
  grounded_ = false;
  compression_ = 0;
  // A wheel taken out of the world stops turning, as its body stops moving:
  // an object hidden and shown again (a bike put back on a checkpoint) starts at rest.
  spin_ = 0;
  rpm_ = 0;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  StepState& s = *step_;
  if (!s.physics) return gameObject()->getComponentInParent<Rigidbody>();
  if (s.bodyGeneration != s.physics->generation) {
    s.bodyComponent = nullptr;
    for (GameObject* o = gameObject(); o && !s.bodyComponent; o = o->parent())
      if (Rigidbody* rb = o->getComponent<Rigidbody>(); rb && rb->impl()->world == s.physics) s.bodyComponent = rb;
    s.bodyGeneration = s.physics->generation;
  }
  return s.bodyComponent;
}

bool WheelCollider::getGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::getWorldPose(Vector3& position, Quaternion& rotation) const {
  const StepState& s = *step_;
  if (!s.physics) {
    const Transform& t = transform();
    position = t.transformPoint(center) - t.up() * suspensionDistance;
    rotation = t.rotation() * Quaternion::angleAxis(steerAngle, Vector3::up()) *
               Quaternion::angleAxis(spinAngle_, Vector3::right());
    return;
  }
  position = fromBt(s.top - s.up * (std::max(suspensionDistance, 0.0f) - compression_));
  btQuaternion q;
  s.basis.getRotation(q);
  rotation = fromBt(q) * Quaternion::angleAxis(steerAngle, Vector3::up()) *
             Quaternion::angleAxis(spinAngle_, Vector3::right());
}

void WheelCollider::applyForces(float dt) {
  PhysicsWorldImpl* w = step_->physics;
  if (w) {
    w->flush();
    ++w->wheelPass;
    w->inWheelPass = true;
  }
  prepare(dt);
  for (int i = 0; i < PhysicsWorldImpl::kWheelSweeps; ++i) solve(dt);
  finish(dt);
  if (w) w->inWheelPass = false;
}

// --- the step -----------------------------------------------------------------------------

void WheelCollider::prepare(float dt) {
  StepState& s = *step_;
  s.active = false;
  grounded_ = false;
  const float r = std::max(radius, 1e-3f);
  s.inertia = std::max(0.5f * std::max(mass, 1e-3f) * r * r, 1e-6f);
  spin_ += motorTorque * dt / static_cast<float>(s.inertia);
  spin_ -= spin_ * std::min(std::max(wheelDampingRate, 0.0f) * dt / static_cast<float>(s.inertia), 1.0f);

  Rigidbody* rb = s.physics ? attachedRigidbody() : nullptr;
  RigidbodyImpl* body = rb ? rb->impl() : nullptr;
  if (!body || !body->inWorld || !body->body) return;
  s.body = body;

  // The wheel's frame, carried by the body's current pose.
  const Transform& wt = transform();
  const Transform& bt = rb->transform();
  Quaternion localRotation;
  Vector3 localTop;
  if (wt.parent() == &bt && !bt.parent()) {
    // The usual case (a wheel object right under a root body): local poses only.
    localRotation = wt.localRotation();
    localTop = Vector3::scale(bt.localScale(),
                              wt.localPosition() + wt.localRotation() * Vector3::scale(wt.localScale(), center));
  } else {
    const Quaternion bodyRotation = bt.rotation();
    localRotation = Quaternion::inverse(bodyRotation) * wt.rotation();
    localTop = Quaternion::inverse(bodyRotation) * (wt.transformPoint(center) - bt.position());
  }
  const btTransform& comPose = body->body->getWorldTransform();
  s.basis = comPose.getBasis() * btMatrix3x3(toBt(localRotation));
  s.top = comPose.getOrigin() + comPose.getBasis() * (toBt(localTop) - toBt(body->appliedCom));
  s.up = s.basis.getColumn(1);
  if (steerAngle != s.steerFor) {
    s.steerFor = steerAngle;
    s.steerSin = std::sin(steerAngle * kDeg2Rad);
    s.steerCos = std::cos(steerAngle * kDeg2Rad);
  }
  const btVector3 steeredForward = s.basis * btVector3(s.steerSin, 0, s.steerCos);

  // The suspension ray, from one radius above the top so that a wheel whose top
  // has sunk into the ground still finds it (and is pushed out by the stop).
  const float travel = std::max(suspensionDistance, 0.0f);
  const uint32_t mask = static_cast<uint32_t>(layerMask) & s.physics->layerMasks[gameObject()->layer()];
  const btVector3 from = s.top + s.up * r;
  const btScalar reach = travel + 2 * r;
  RayResult hit;
  if (!castWheelRay(s.physics->broadphase, s.physics->staticEpoch, s.groundCache, from, from - s.up * reach, mask,
                    body, hit) ||
      !hit.collider->owner) {
    compression_ = 0;
    hit_ = WheelHit{};
    return;
  }
  const float distance = static_cast<float>(hit.fraction * reach) - r;  // from the suspension top
  grounded_ = true;
  compression_ = std::clamp(travel + r - distance, 0.0f, travel);
  const btVector3 normal = hit.normal;
  s.point = hit.point + s.up * forceAppPointDistance;
  // A body under the wheel takes the reaction; a kinematic one only lends its motion.
  ColliderImpl* hitImpl = hit.collider;
  s.ground = hitImpl->body && hitImpl->body->inWorld && hitImpl->body->body ? hitImpl->body : nullptr;
  s.pushGround = s.ground && !s.ground->kinematic();

  // Tyre directions in the ground plane.
  btVector3 fwd = steeredForward - normal * steeredForward.dot(normal);
  if (fwd.length2() < 1e-8f) fwd = s.up.cross(steeredForward.cross(s.up));
  fwd.normalize();
  const btVector3 side = normal.cross(fwd).normalized();

  hit_ = WheelHit{};
  hit_.point = fromBt(hit.point);
  hit_.normal = fromBt(hit.normal);
  hit_.forwardDir = fromBt(fwd);
  hit_.sidewaysDir = fromBt(side);
  hit_.collider = hitImpl->owner;

  const bool sleeping = !body->body->isActive();
  if (sleeping && (motorTorque != 0 || (s.pushGround && s.ground->body->isActive()))) body->body->activate(true);
  if (body->kinematic() || !body->body->isActive()) return;
  body->prepareStep(s.physics->wheelPass, dt);
  if (s.ground) s.ground->prepareStep(s.physics->wheelPass, dt);

  // Rows: the implicit spring-damper along the suspension axis, the tyre along the ground.
  s.radius = r;
  s.setup(s.upRow, s.up);
  s.setup(s.forwardRow, fwd);
  s.setup(s.sideRow, side);
  s.forwardRow.invMass += r * r / s.inertia;  // the wheel's spin takes part of a forward impulse

  // Slips now (reported) and as they would be after this step's gravity without
  // tyre forces (they set the grip, so that a parked wheel holds on a slope).
  auto forwardSlipAt = [&](bool predicted) {
    const float vf = static_cast<float>(s.speed(s.forwardRow, predicted));
    return (spin_ * r - vf) / std::max(std::fabs(vf), kSlipSpeedFloor);
  };
  // Sideways: the sliding speed against the rolling speed (the tangent of the slip angle).
  auto sidewaysSlipAt = [&](bool predicted) {
    const float vf = static_cast<float>(s.speed(s.forwardRow, predicted));
    return static_cast<float>(s.speed(s.sideRow, predicted)) / std::max(std::fabs(vf), kSlipSpeedFloor);
  };
  hit_.forwardSlip = forwardSlipAt(false);
  hit_.sidewaysSlip = sidewaysSlipAt(false);
  const TyreGrip grip = combinedGrip(forwardFriction, sidewaysFriction, forwardSlipAt(true), sidewaysSlipAt(true));
  s.forwardGrip = grip.forward;
  s.sideGrip = grip.sideways;

  s.springK = std::max(suspensionSpring.spring, 0.0f);
  s.damperEff = std::max(suspensionSpring.damper, 0.0f) + s.springK * dt;
  s.springError = compression_ - std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f) * travel;
  s.bottomBias = distance < r ? std::min(kStopBias * (r - distance) / dt, kMaxStopSpeed) : -1;
  s.suspension = s.stop = s.forwardImpulse = s.sideImpulse = s.brakeImpulse = 0;
  s.active = true;
}

void WheelCollider::solve(float dt) {
  StepState& s = *step_;
  if (!s.active) return;

  // Suspension: J = dt * (k * e + c' * v_after), solved for this row.
  btScalar vc = -s.speed(s.upRow, true);
  const btScalar target = dt * (s.springK * s.springError + s.damperEff * vc);
  btScalar total =
      std::max<btScalar>(s.suspension + (target - s.suspension) / (1 + s.damperEff * dt * s.upRow.invMass), 0);
  s.push(s.upRow, total - s.suspension);
  s.suspension = total;

  // Bump stop: a bottomed-out wheel does not sink further.
  if (s.bottomBias >= 0) {
    vc = -s.speed(s.upRow, true);
    total = std::max<btScalar>(s.stop + (vc + s.bottomBias) / s.upRow.invMass, 0);
    s.push(s.upRow, total - s.stop);
    s.stop = total;
  }
  const btScalar load = s.suspension + s.stop;

  // Forward tyre and brake, solved together. First as if the brake held the
  // wheel still on its hub: the tyre then stops the ground speed within its grip
  // and the pads take whatever torque that leaves on the wheel.
  btScalar limit = s.forwardGrip * load;
  const btScalar brakeLimit = std::max(brakeTorque, 0.0f) * dt;
  const btScalar bodyInvMass = s.forwardRow.invMass - s.radius * s.radius / s.inertia;
  bool held = false;
  if (brakeLimit > 0) {
    const btScalar tyre = std::clamp<btScalar>(
        s.forwardImpulse - s.speed(s.forwardRow, true) / std::max<btScalar>(bodyInvMass, 1e-9f), -limit, limit);
    const btScalar tyreDelta = tyre - s.forwardImpulse;
    const btScalar pads = s.brakeImpulse + spin_ * s.inertia - tyreDelta * s.radius;
    if (std::fabs(pads) <= brakeLimit) {
      s.push(s.forwardRow, tyreDelta);
      s.forwardImpulse = tyre;
      s.brakeImpulse = pads;
      spin_ = 0;
      held = true;
    } else {
      // The pads slip: they brake at their full torque and the wheel spins on.
      const btScalar slipping = std::copysign(brakeLimit, pads);
      spin_ -= static_cast<float>((slipping - s.brakeImpulse) / s.inertia);
      s.brakeImpulse = slipping;
    }
  }
  if (!held) {
    // Cancel the difference between rim and ground speed, within the grip.
    const btScalar total = std::clamp<btScalar>(
        s.forwardImpulse + (spin_ * s.radius - s.speed(s.forwardRow, true)) / s.forwardRow.invMass, -limit, limit);
    const btScalar delta = total - s.forwardImpulse;
    s.push(s.forwardRow, delta);
    s.forwardImpulse = total;
    spin_ -= static_cast<float>(delta * s.radius / s.inertia);
  }

  // Sideways: cancel the sliding speed, within the grip.
  limit = s.sideGrip * load;
  total = std::clamp<btScalar>(s.sideImpulse - s.speed(s.sideRow, true) / s.sideRow.invMass, -limit, limit);
  s.push(s.sideRow, total - s.sideImpulse);
  s.sideImpulse = total;
}

void WheelCollider::finish(float dt) {
  StepState& s = *step_;
  if (s.active) s.lastForce = static_cast<float>((s.suspension + s.stop) / dt);
  else if (!grounded_) s.lastForce = 0;
  hit_.force = s.lastForce;
  // Off the ground (or asleep) the brake simply slows the wheel; it never turns it backwards.
  if (!s.active) spin_ = mathf::moveTowards(spin_, 0.0f, std::max(brakeTorque, 0.0f) * dt / static_cast<float>(s.inertia));
  rpm_ = spin_ * 60.0f / (2 * kPi);
  spinAngle_ = mathf::wrap(spinAngle_ + spin_ * dt * kRad2Deg);
}

void WheelCollider::debugDraw(const std::function<void(const Vector3&, const Vector3&, const Color&)>& line) const {
  const StepState& s = *step_;
  const float reach = std::max(suspensionDistance, 0.0f) + std::max(radius, 1e-3f);
  const Vector3 top = fromBt(s.top), up = fromBt(s.up);
  line(top, top - up * reach, grounded_ ? Color::green() : Color::red());
  if (grounded_) line(hit_.point, hit_.point + hit_.normal * 0.3f, Color(1, 1, 0, 1));
}

}  // namespace engine
