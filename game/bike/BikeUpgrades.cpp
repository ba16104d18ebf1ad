/*
 * Scales the tuning in place, so a second call would compound: engine level 2 turns a bikePower of
 * 100 into 120, and repeating it gives 144.
 */
#include "game/bike/BikeUpgrades.h"

#include <algorithm>

namespace game {

void BikeUpgrades::apply(BikeControl::BikeSetting& s, const UpgradeLevels& levels) {
  auto level = [&](int index) { return static_cast<float>(std::clamp(levels[index], 0, kMaxUpgradeLevel)); };
  const float engine = 1 + kTorquePerLevel * level(kUpgradeEngine);
  const float brakes = 1 + kBrakePerLevel * level(kUpgradeBrakes);
  const float handling = level(kUpgradeHandling);
  s.bikePower *= engine;
  s.shiftPower *= engine;
  s.brakePower *= brakes;
  s.stiffness *= 1 + kGripPerLevel * handling;
}

}  // namespace game
