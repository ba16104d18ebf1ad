#include "game/bike/BikeUpgrades.h"

#include <algorithm>
#include <cmath>

namespace game {

void BikeUpgrades::apply(BikeControl::BikeSetting& s, const UpgradeLevels& levels) {
  auto level = [&](int index) { return static_cast<float>(std::clamp(levels[index], 0, kMaxUpgradeLevel)); };
  const float engine = level(kUpgradeEngine), brakes = level(kUpgradeBrakes), handling = level(kUpgradeHandling);
  const float torque = 1 + kTorquePerLevel * engine;
  s.bikePower *= torque;
  s.shiftPower *= torque;
  s.driveGrip *= std::pow(1 + kDriveGripPerLevel, engine);
  s.LimitForwardSpeed *= 1 + kTopSpeedPerLevel * engine;
  s.brakePower *= 1 + kBrakePerLevel * brakes;
  s.brakeGrip *= std::pow(1 + kBrakeGripPerLevel, brakes);
  s.cornerGrip *= std::pow(1 + kCornerGripPerLevel, handling);
}

}  // namespace game
