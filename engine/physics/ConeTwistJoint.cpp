/*
 * Turns the settings into a Bullet cone-twist constraint whose lifetime JointImpl manages.
 * connect() runs on enabling and on each physics step, so a joint whose bodies are not ready is
 * retried, and one already in place returns early.
 */
#include "engine/physics/ConeTwistJoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/physics/JointImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

ConeTwistJoint::ConeTwistJoint() : impl_(std::make_unique<JointImpl>(this)) {}
// Defined here because unique_ptr needs the complete JointImpl type to delete it.
ConeTwistJoint::~ConeTwistJoint() = default;

void ConeTwistJoint::reflect(Reflector& r) {
  r.field("connectedBody", connectedBody);
  r.field("anchor", anchor);
  r.field("axis", axis);
  r.field("swingAxis", swingAxis);
  r.field("swingSpan1", swingSpan1);
  r.field("swingSpan2", swingSpan2);
  r.field("twistSpan", twistSpan);
  r.field("enableCollision", enableCollision);
}

void ConeTwistJoint::connect() {
  Rigidbody* self = impl_->ownBody();
  // Only the bodies and the collision flag are compared. A new anchor, axis or span takes effect
  // when the constraint is next built.
  if (impl_->settled(self, connectedBody.get(), enableCollision)) return;
  // Bullet twists about the frame's x axis and limits swingSpan1 about its z axis.
  const btTransform local(jointBasis(axis, swingAxis), toBt(anchor));
  // Out-of-range spans are clamped before conversion: 45 gives about 0.785 rad, and 200 becomes
  // 180, about 3.142.
  const float s1 = mathf::clamp(swingSpan1, 0, 180) * kDeg2Rad;
  const float s2 = mathf::clamp(swingSpan2, 0, 180) * kDeg2Rad;
  const float tw = mathf::clamp(twistSpan, 0, 180) * kDeg2Rad;
  // update() calls the lambda only when it has to build a constraint, so the limits are captured
  // by value.
  impl_->update(self, connectedBody.get(), local, enableCollision,
                [s1, s2, tw](btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb) {
                  auto c = std::make_unique<btConeTwistConstraint>(a, b, fa, fb);
                  c->setLimit(s1, s2, tw);
                  return std::unique_ptr<btTypedConstraint>(std::move(c));
                });
}

bool ConeTwistJoint::isConnected() const { return impl_->connected(); }

void ConeTwistJoint::onEnabled() { connect(); }
void ConeTwistJoint::onPhysicsStep() { connect(); }
void ConeTwistJoint::onDisabled() { impl_->release(); }
void ConeTwistJoint::onDestroyed() { impl_->release(); }

}  // namespace engine
