// On a wheel collider's object: while the tyre slips sideways beyond a
// threshold, each physics step adds a point to this wheel's track in the
// scene's Skidmarks; when it grips again the track ends. The bike switches
// the component on while the wheel is on the ground and off in the air.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace game {

class Skidmarks;

class WheelSkidmarks : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<engine::GameObject> skidCaller;    // the root of the wheel's hierarchy (the bike), found at start
  float startSlipValue = 0.4f;                      // sideways slip above which a mark is laid, >= 0
  engine::Handle<Skidmarks> skidmarks;              // the scene's skid-mark owner, found at start; may be missing
  int32_t lastSkidmark = -1;                        // sequence number of this wheel's last point, -1 with no track open
  engine::Handle<engine::WheelCollider> wheel_col;  // the wheel collider on this object, found at start

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onPhysicsStep() override;

 private:
  engine::Handle<engine::Rigidbody> callerBody_;    // skidCaller's body, whose velocity leads the mark
};

}  // namespace game
