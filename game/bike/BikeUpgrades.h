// What the garage's engine, brake and handling levels (0..3 each) do to a
// bike's tuning. Applied once, to the player's bike, when the level activates
// it and before its set-up builds the wheels; nothing reads the store per frame.
//
// Each upgrade is felt under its own name, and each level is a step a rider
// can measure (scripts/upgrade-table prints the figures per bike and level):
//   engine:   0-100 at least 6 % quicker per level and a higher top speed:
//             torque (bikePower and the nitro's shiftPower), the rear tyre's
//             hold while driven (driveGrip: a launch is grip-bound, so torque
//             alone would only spin the tyre) and the speed the drive is cut at
//             (LimitForwardSpeed, which is each bike's top speed);
//   brakes:   the stop from 100 at least 8 % shorter per level: brake torque
//             (brakePower, so the foot brake works the tyre nearer its peak)
//             and the tyres' hold under the foot brake (brakeGrip);
//   handling: the circle at full lock and 80 at least 6 % tighter per level
//             through the tyres' sideways hold (cornerGrip) alone, so the
//             launch and the stop stay as they were.
// The shares compound per level, so the last step is as large as the first.
#pragma once

#include "game/bike/BikeControl.h"
#include "game/common/PrefsKeys.h"

namespace game {

struct BikeUpgrades {
  static constexpr float kTorquePerLevel = 0.15f;     // share of bikePower / shiftPower added per engine level
  static constexpr float kDriveGripPerLevel = 0.10f;  // share of driveGrip added per engine level, compounded
  static constexpr float kTopSpeedPerLevel = 0.04f;   // share of LimitForwardSpeed added per engine level
  static constexpr float kBrakePerLevel = 0.10f;      // share of brakePower added per brakes level
  static constexpr float kBrakeGripPerLevel = 0.10f;  // share of brakeGrip added per brakes level, compounded
  static constexpr float kCornerGripPerLevel = 0.08f; // share of cornerGrip added per handling level, compounded

  // Raises the tuning by the levels (indexed as the upgrade string: handling, brakes, engine).
  // Levels outside 0..3 are clamped into it.
  static void apply(BikeControl::BikeSetting& s, const UpgradeLevels& levels);
};

}  // namespace game
