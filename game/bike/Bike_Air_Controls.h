// Air control and the log hit: pushes the airborne bike sideways with the
// steering input, carries the bike along with the object of an "FW_Col"
// volume while it is inside, and turns a hit by a swinging log ("LG_Col")
// into an impulse and, 0.2 s later, a crash.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"

namespace engine {
class Rigidbody;
}

namespace game {

class BikeAnimation;
class BikeControl;
class Bike_Device_Controller;

class Bike_Air_Controls : public engine::Component {
 public:
  static constexpr float kLogImpulse = 1000000;  // impulse factor of a log hit (times the step time)
  static constexpr float kLogCrashDelay = 0.2f;  // s from a log hit to the rider's fall

  engine::Handle<BikeControl> thisBC;               // the bike on this object (found at start)
  engine::Handle<engine::Rigidbody> thisRB;         // the bike's body (found at start)
  engine::Handle<Bike_Device_Controller> right;     // the bike's fakeHorizontalUp button (at start); may be missing
  engine::Handle<Bike_Device_Controller> left;      // the bike's fakeHorizontalDown button (at start); may be missing
  float flightForce = 0;                            // N per unit of input, sideways air push
  engine::Handle<BikeAnimation> theBA;              // the rider thrown off by a log hit

  // Waits `seconds` of game time, then throws the rider off.
  engine::Sequence CrashRiderAfter(float seconds);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onPhysicsStep() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;
  void onLeftTrigger(const engine::TriggerInfo& info) override;
};

}  // namespace game
