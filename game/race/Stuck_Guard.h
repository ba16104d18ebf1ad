// On a player's bike that rides a level: no run can get stuck. A bike that
// stands (its smoothed speed under `stuckSpeed`) with the throttle held for
// `stuckTime`, or lies on its side (slower than `sideSpeed`) for `sideTime`
// while its rider sits on it,
// is put back on its last checkpoint, upright and at rest, with one log line.
// The chase camera's RESET (button or key) does the same at once through
// Rescue. It acts only while the race clock runs and the run is open; a bike
// without an enabled Complete_Level (the sandbox) is left to the camera's own
// stand-up.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/common/BikeRescue.h"

namespace game {

class BikeControl;
class Bike_Checkpoints;
class Complete_Level;

class Stuck_Guard : public engine::Component, public BikeRescue {
 public:
  // --- settings ---
  float stuckSpeed = 3;     // speed units (km/h), below which a bike with the throttle held stands, > 0
  float stuckTime = 4;      // s of standing with the throttle held before the bike is put back, > 0
  float speedSmoothing = 0.5f;  // s, time constant of the speed that is compared (a bike rocking on a rock still stands), > 0
  float sideAngle = 60;     // deg of roll or pitch away from upright at which a bike lies on its side, 0..180
  float sideTime = 1.5f;    // s lying on its side before the bike is put back, > 0
  float sideSpeed = 15;     // speed units under which a tilted bike lies rather than rides (a banked turn), > 0

  // --- run-time state ---
  float smoothedSpeed = 0;  // speed units, speed seen through speedSmoothing
  float standingTime = 0;   // s the bike has stood with the throttle held, reset when it moves or the throttle is let go
  float sideLyingTime = 0;  // s the bike has lain on its side, reset when it is upright
  int rescues = 0;          // times the bike was put back by this guard

  // --- operations ---
  // Whether the bike is a player's bike that rides a level (an enabled Complete_Level).
  bool ridesLevel() const override;
  // Whether this guard looks after the bike now: it rides a level, the clock runs and the run is open.
  bool guarding() const;
  // Puts the bike back on its last checkpoint, upright and at rest; `why` goes
  // into the one log line. False (and nothing done) when the guard is not guarding.
  bool Rescue(const std::string& why) override;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnabled() override;
  void onFrame() override;

 private:
  void clearTimers();

  engine::Handle<BikeControl> bike_;          // the bike on this object
  engine::Handle<Complete_Level> level_;      // its level completion
  engine::Handle<Bike_Checkpoints> checkpoints_;  // its last safe place
};

}  // namespace game
