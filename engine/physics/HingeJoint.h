// A hinge: holds a point of this object's rigid body to the connected rigid
// body and lets it turn only about one axis, within an angle range measured
// from the bodies' relative pose when the joint first becomes active. Elbows
// and knees of ragdolls.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
struct JointImpl;

class HingeJoint : public Component {
 public:
  HingeJoint();
  ~HingeJoint() override;

  // Settings.
  Handle<Rigidbody> connectedBody;   // the body this one turns on; empty = fixed to the world
  Vector3 anchor;                    // m, the hinge point in this object's local frame
  Vector3 axis = Vector3::right();   // hinge axis in this object's local frame
  bool useLimits = true;             // keep the angle within minAngle..maxAngle
  float minAngle = 0;                // deg, -180..180, turning about +axis counted positive
  float maxAngle = 90;               // deg, minAngle..180
  bool enableCollision = false;      // the two bodies collide with each other

  void reflect(Reflector& r) override;
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;
  void onPhysicsStep() override;

  bool isConnected() const;
  void connect();
  // Current angle of this body about the hinge axis from the rest pose, deg (0 until connected).
  float angle() const;

 private:
  std::unique_ptr<JointImpl> impl_;  // the Bullet constraint and its frames
};

}  // namespace engine
