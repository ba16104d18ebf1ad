// What the garage's engine, brake and handling levels (0..3 each) do to a
// bike's tuning. Applied once, to the player's bike, when the level activates
// it and before its set-up builds the wheels; nothing reads the store per frame.
//
// Each level is a step a rider feels:
//   engine:   +10 % torque (bikePower and the nitro's shiftPower) per level;
//   brakes:   +10 % brakePower per level, so the foot brake works the tyre
//             harder (a slip of 0.3 at 8000, close to the tyre's peak at 10400);
//   handling: +8 % tyre grip (stiffness) per level. (More steering lock would
//             not help: at speed a keyboard rider's full lock already asks more
//             of the front tyre than it has, and more lock slides it deeper.)
#pragma once

#include "game/bike/BikeControl.h"
#include "game/common/PrefsKeys.h"

namespace game {

struct BikeUpgrades {
  static constexpr float kTorquePerLevel = 0.10f;    // share of bikePower / shiftPower added per engine level
  static constexpr float kBrakePerLevel = 0.10f;      // share of brakePower added per brakes level
  static constexpr float kGripPerLevel = 0.08f;      // share of stiffness added per handling level

  // Raises the tuning by the levels (indexed as the upgrade string: handling, brakes, engine).
  // Levels outside 0..3 are clamped into it.
  static void apply(BikeControl::BikeSetting& s, const UpgradeLevels& levels);
};

}  // namespace game
