/*
 * Builds a Bullet hinge from the settings and leaves its lifetime to JointImpl. connect() is
 * repeated on each physics step until the bodies are ready, and angle() reads the live constraint.
 */
#include "engine/physics/HingeJoint.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/JointImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

HingeJoint::HingeJoint() : impl_(std::make_unique<JointImpl>(this)) {}
HingeJoint::~HingeJoint() = default;

void HingeJoint::reflect(Reflector& r) {
  r.field("connectedBody", connectedBody);
  r.field("anchor", anchor);
  r.field("axis", axis);
  r.field("useLimits", useLimits);
  r.field("minAngle", minAngle);
  r.field("maxAngle", maxAngle);
  r.field("enableCollision", enableCollision);
}

namespace {

// Any local direction at right angles to the hinge axis: the zero of the angle.
Vector3 across(const Vector3& axis) {
  // Crossing with up fails for an axis along up, so from |y| = 0.9, about 26 degrees off vertical,
  // forward is used instead. An axis of (1, 0, 0) gives (0, 0, 1). As the result is already at
  // right angles, jointBasis() leaves the hinge axis unbent.
  Vector3 n = axis.normalized();
  Vector3 c = Vector3::cross(n, std::fabs(n.y) < 0.9f ? Vector3::up() : Vector3::forward());
  return c.normalized();
}

}  // namespace

void HingeJoint::connect() {
  Rigidbody* self = impl_->ownBody();
  if (impl_->settled(self, connectedBody.get(), enableCollision)) return;
  // Bullet hinges about the frame's z axis.
  const btTransform local(jointBasis(across(axis), axis), toBt(anchor));
  const bool limits = useLimits;
  const float lo = mathf::clamp(minAngle, -180, 180) * kDeg2Rad;
  const float hi = mathf::clamp(maxAngle, -180, 180) * kDeg2Rad;
  impl_->update(self, connectedBody.get(), local, enableCollision,
                [limits, lo, hi](btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) {
                  auto c = std::make_unique<btHingeConstraint>(a, b, fa, fb, false);
                  // Without this call the hinge turns freely, as Bullet starts it with no limit.
                  if (limits) c->setLimit(lo, hi);
                  return std::unique_ptr<btTypedConstraint>(std::move(c));
                });
}

bool HingeJoint::isConnected() const { return impl_->connected(); }

float HingeJoint::angle() const {
  // The cast holds because connect() makes only hinge constraints.
  auto* c = static_cast<btHingeConstraint*>(impl_->constraint.get());
  if (!c) return 0;
  return static_cast<float>(c->getHingeAngle()) * kRad2Deg;
}

void HingeJoint::onEnabled() { connect(); }
void HingeJoint::onPhysicsStep() { connect(); }
// The rest pose survives the release, so after re-enabling with the same bodies, anchor and axis,
// angles count from the same zero.
void HingeJoint::onDisabled() { impl_->release(); }
void HingeJoint::onDestroyed() { impl_->release(); }

}  // namespace engine
