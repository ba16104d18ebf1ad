// A ball joint with a cone limit: holds a point of this object's rigid body
// to the connected rigid body, lets this body swing inside a cone about the
// twist axis and twist about it within limits. The joint's rest pose is the
// two bodies' relative pose when the joint first becomes active. Shoulders,
// hips, spine and neck of ragdolls.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
struct JointImpl;

class ConeTwistJoint : public Component {
 public:
  ConeTwistJoint();
  ~ConeTwistJoint() override;

  // Settings.
  Handle<Rigidbody> connectedBody;   // the body this one hangs on; empty = fixed to the world
  Vector3 anchor;                    // m, the joint point in this object's local frame
  Vector3 axis = Vector3::up();      // twist axis in this object's local frame (the limb's length)
  Vector3 swingAxis = Vector3::right();  // local axis about which swingSpan1 is measured, at right angles to axis
  float swingSpan1 = 45;             // deg, cone half-angle about swingAxis, 0..180
  float swingSpan2 = 45;             // deg, cone half-angle about the third axis, 0..180
  float twistSpan = 30;              // deg, twist limit either way about axis, 0..180
  bool enableCollision = false;      // the two bodies collide with each other

  void reflect(Reflector& r) override;
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;
  void onPhysicsStep() override;

  // The constraint is in the physics world (both bodies exist).
  bool isConnected() const;
  // Builds the constraint now if the bodies are ready (done every step until it is).
  void connect();

 private:
  std::unique_ptr<JointImpl> impl_;  // the Bullet constraint and its frames
};

}  // namespace engine
