// The rider's part of the headless report, for one bike.
#pragma once

#include "engine/core/Handle.h"

namespace engine {
class World;
}

namespace game {

class BikeAnimation;
class BikeControl;

// The rider's values carried in a bike sample.
struct RiderSample {
  bool present = false;          // the bike has an active rider; the rest is meaningful only then
  float timer = 0;               // s of ragdoll time left; 0 = riding
  bool animatorEnabled = false;  // the rider's animator runs
  int crashes = 0;               // crashes begun so far (crash flag going from off to on)
};

// Looks for the bike's rider once, when the bike is first sampled (a walk of
// the world), and reads it through a handle from then on.
class RiderTelemetry {
 public:
  RiderTelemetry() = default;
  RiderTelemetry(engine::World& world, const BikeControl& bike);

  // The rider's values now; not present while the rider is gone or inactive.
  RiderSample sample() const;

 private:
  engine::Handle<BikeAnimation> rider_;  // the bike's rider, empty if none was found or it is gone
};

}  // namespace game
