#include "game/garage/Garage_Manager_Bikes.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/garage/Garage_Manager_BikeStats.h"

namespace game {

namespace {

// The shortest signed turn from `from` to `to`, deg in (-180, 180].
float shortestTurn(float from, float to) {
  // The floor step brings the difference into [0, 360) even when it is negative: from 350 to 10
  // gives -340, then 20. From 10 to 350 gives 340, which the next test turns into -20, so easing
  // never takes the long way round.
  float d = to - from;
  d -= 360.0f * std::floor(d / 360.0f);
  if (d > 180) d -= 360;
  return d;
}

}  // namespace

void bikesConfig::reflect(engine::Reflector& r) {
  r.field("currentEngineLevel", currentEngineLevel);
  r.field("currentBrakesLevel", currentBrakesLevel);
  r.field("currentHandlingLevel", currentHandlingLevel);
  r.field("engineUpgradeCost", engineUpgradeCost, kCoinLimits);
  r.field("brakesUpgradeCost", brakesUpgradeCost, kCoinLimits);
  r.field("handlingUpgradeCost", handlingUpgradeCost, kCoinLimits);
}

void Garage_Manager_Bikes::reflect(engine::Reflector& r) {
  r.field("allBikes", allBikes);
  r.field("currentBike", currentBike);
  r.field("currentBikeIndex", currentBikeIndex);
  r.field("startPos", startPos);
  r.field("startTime", startTime);
  r.field("incStartTime", incStartTime);
  r.field("swipeSpeedCompressor", swipeSpeedCompressor, engine::Limits::positive());
  r.field("swipeSpeedCap", swipeSpeedCap, engine::Limits::positive());
  r.field("smoothLerp", smoothLerp);
  r.field("doRotate", doRotate);
  r.field("targetSwipeSpeed", targetSwipeSpeed);
  r.field("targetY", targetY);
  r.field("startRot", startRot);
  r.field("lastRotDir", lastRotDir);
  r.field("currentBikeConfig", currentBikeConfig);
  r.field("baseUpgradeCost_Edruono", baseUpgradeCost_Edruono, kCoinLimits);
  r.field("baseUpgradeCost_Scooter", baseUpgradeCost_Scooter, kCoinLimits);
  r.field("baseUpgradeCost_KTM", baseUpgradeCost_KTM, kCoinLimits);
  r.field("baseUpgradeCost_R1", baseUpgradeCost_R1, kCoinLimits);
  r.field("currentBikePurchaseCost", currentBikePurchaseCost, kCoinLimits);
  r.field("currentBikeLocked", currentBikeLocked);
  r.operation("NextBike", [this] { NextBike(); });
  r.operation("PrevBike", [this] { PrevBike(); });
  r.operation("GetCurrentBikeStats", [this] { GetCurrentBikeStats(); });
  r.operation("IncreaseEngineLevelByOne", [this] { IncreaseEngineLevelByOne(); });
  r.operation("IncreaseBrakesLevelByOne", [this] { IncreaseBrakesLevelByOne(); });
  r.operation("IncreaseHandlingLevelByOne", [this] { IncreaseHandlingLevelByOne(); });
  r.operation("PurchaseCurrentBike", [this] { PurchaseCurrentBike(); });
  r.operation("ClearPurchasesForCurrentBike", [this] { ClearPurchasesForCurrentBike(); });
}

int Garage_Manager_Bikes::baseUpgradeCost(int bike) const {
  switch (bike) {
    case 0: return baseUpgradeCost_Edruono;
    case 1: return baseUpgradeCost_Scooter;
    case 2: return baseUpgradeCost_KTM;
    case 3: return baseUpgradeCost_R1;
    default: return 0;
  }
}

// Switches off every listed object except the one at `index`. An index outside the list hides them
// all and empties currentBike, which makes onFrame() skip the turning.
void Garage_Manager_Bikes::showOnly(int index) {
  for (size_t i = 0; i < allBikes.size(); ++i)
    if (allBikes[i]) allBikes[i]->setActive(static_cast<int>(i) == index);
  currentBike = index >= 0 && index < static_cast<int>(allBikes.size()) ? allBikes[index] : engine::Handle<engine::GameObject>();
}

void Garage_Manager_Bikes::onStarted() {
  currentBikeIndex = engine::Prefs::instance().getInt(keys::kLastBike);
  if (currentBikeIndex < 0 || currentBikeIndex >= kBikeCount) {
    // A store written by hand or by another version: show the Enduro rather than nothing.
    engine::log_error("garage: stored bike index " + std::to_string(currentBikeIndex) + " is not a bike; showing the Enduro");
    currentBikeIndex = 0;
  }
  showOnly(currentBikeIndex);
  GetCurrentBikeStats();
  // Every bike on the turntable wears its respray, after a restart too.
  for (int i = 0; i < static_cast<int>(allBikes.size()) && i < kBikeCount; ++i) {
    engine::Color paint;
    if (!allBikes[i] || !ILDS::paintOf(i, paint)) continue;
    if (auto* stats = allBikes[i]->getComponent<Garage_Manager_BikeStats>()) stats->setPaint(paint);
  }
}

void Garage_Manager_Bikes::onEnabled() {
  // An index outside the list leaves the handle as it was.
  if (currentBikeIndex >= 0 && currentBikeIndex < static_cast<int>(allBikes.size())) currentBike = allBikes[currentBikeIndex];
}

// Reloads the lock, price, levels and costs for currentBikeIndex. Bike 0 is unlocked without
// asking the store. Levels are read for locked bikes too, so the screen can show them before a
// purchase. An unknown index zeroes the levels but leaves the lock and the costs untouched.
void Garage_Manager_Bikes::GetCurrentBikeStats() {
  engine::Prefs& prefs = engine::Prefs::instance();
  const int i = currentBikeIndex;
  const bool known = i >= 0 && i < kBikeCount;
  if (i == 0) {
    currentBikeLocked = false;
  } else if (known) {
    if (isBikeOwned(prefs, i)) {
      currentBikeLocked = false;
    } else {
      currentBikeLocked = true;
      currentBikePurchaseCost = kBikePrices[i];
    }
  }
  UpgradeLevels levels{0, 0, 0};
  if (known) {
    engine::log_info(std::string("Getting upgrade config for ") + kBikeNames[i] + ".");
    levels = readUpgrades(prefs, upgradeKey(i));
  } else {
    engine::log_error("Something is wrong here !!");
  }
  currentBikeConfig.currentEngineLevel = levels[kUpgradeEngine];
  currentBikeConfig.currentBrakesLevel = levels[kUpgradeBrakes];
  currentBikeConfig.currentHandlingLevel = levels[kUpgradeHandling];
  if (known) {
    // Costs follow from the levels just read: with a base of 700, levels 0, 1 and 2 give 700, 1400
    // and 2100. Level 3 still yields a figure, 2800, though increaseLevel() refuses that step.
    const int b = baseUpgradeCost(i);
    currentBikeConfig.engineUpgradeCost = upgradeCost(currentBikeConfig.currentEngineLevel, b);
    currentBikeConfig.brakesUpgradeCost = upgradeCost(currentBikeConfig.currentBrakesLevel, b);
    currentBikeConfig.handlingUpgradeCost = upgradeCost(currentBikeConfig.currentHandlingLevel, b);
  }
}

// Wraps from the last bike to index 0. Browsing does not write the stored last-bike index.
void Garage_Manager_Bikes::NextBike() {
  currentBikeIndex = currentBikeIndex + 1 >= kBikeCount ? 0 : currentBikeIndex + 1;
  showOnly(currentBikeIndex);
  GetCurrentBikeStats();
}

void Garage_Manager_Bikes::PrevBike() {
  currentBikeIndex = currentBikeIndex - 1 < 0 ? kBikeCount - 1 : currentBikeIndex - 1;
  showOnly(currentBikeIndex);
  GetCurrentBikeStats();
}

// `level` refers into currentBikeConfig, which GetCurrentBikeStats() overwrites from the store.
// The new level must therefore be stored before that call, or the reload would undo it. Level 3 is
// the ceiling, and no coins are taken here: Garage_Manager_Button::upgrade() charges for the step.
void Garage_Manager_Bikes::increaseLevel(int position, int& level, const char* what) {
  if (level > 2) return;
  const int next = level + 1;
  const char* key = upgradeKey(currentBikeIndex);
  if (!key) {
    engine::log_error("Something is wrong here !!");
    return;
  }
  level = next;
  engine::log_info(std::string("Increased ") + what + " level by 1");
  setUpgradeLevel(engine::Prefs::instance(), key, position, next);
  GetCurrentBikeStats();
}

void Garage_Manager_Bikes::IncreaseEngineLevelByOne() {
  increaseLevel(kUpgradeEngine, currentBikeConfig.currentEngineLevel, "Engine");
}
void Garage_Manager_Bikes::IncreaseBrakesLevelByOne() {
  increaseLevel(kUpgradeBrakes, currentBikeConfig.currentBrakesLevel, "Brakes");
}
void Garage_Manager_Bikes::IncreaseHandlingLevelByOne() {
  increaseLevel(kUpgradeHandling, currentBikeConfig.currentHandlingLevel, "Handling");
}

Purchase Garage_Manager_Bikes::PurchaseCurrentBike() {
  const char* key = bikeOwnedKey(currentBikeIndex);
  if (!key) {
    engine::log_error("Something is not right here !");
    return Purchase::Refused;
  }
  const Purchase result = buyItem(engine::Prefs::instance(), key, currentBikePurchaseCost);
  GetCurrentBikeStats();
  return result;
}

Purchase Garage_Manager_Bikes::BuyUpgrade(int part) {
  const char* key = upgradeKey(currentBikeIndex);
  if (!key || part < kUpgradeHandling || part > kUpgradeEngine) {
    engine::log_error("Something is wrong here !!");
    return Purchase::Refused;
  }
  const bikesConfig& c = currentBikeConfig;
  const int level = part == kUpgradeEngine   ? c.currentEngineLevel
                    : part == kUpgradeBrakes ? c.currentBrakesLevel
                                             : c.currentHandlingLevel;
  const int price = part == kUpgradeEngine   ? c.engineUpgradeCost
                    : part == kUpgradeBrakes ? c.brakesUpgradeCost
                                             : c.handlingUpgradeCost;
  const Purchase result = buyUpgradeLevel(engine::Prefs::instance(), key, part, level, price);
  if (result == Purchase::Bought)
    engine::log_info(std::string("Increased ") +
                     (part == kUpgradeEngine ? "Engine" : part == kUpgradeBrakes ? "Brakes" : "Handling") +
                     " level by 1");
  GetCurrentBikeStats();
  return result;
}

// Resets the stored upgrade string and leaves the ownership key alone.
void Garage_Manager_Bikes::ClearPurchasesForCurrentBike() {
  if (const char* key = upgradeKey(currentBikeIndex)) engine::Prefs::instance().setString(key, "000");
}

void Garage_Manager_Bikes::MouseRotation() {
  const engine::Input& in = engine::Input::instance();
  if (in.pointerDown()) {
    startPos = in.pointerPosition();
    startTime = 0;
    smoothLerp = false;
    doRotate = false;
  }
  if (in.pointerHeld()) incStartTime = true;
  if (in.pointerUp()) {
    incStartTime = false;
    // startTime still holds the length of the touch here, because onFrame() calls this method
    // before it resets the timer.
    const float dx = in.pointerPosition().x - startPos.x;
    // Press and release in one frame: a hold of 0 takes the cap with the movement's sign.
    float speed = startTime > 0 ? dx / startTime : std::copysign(swipeSpeedCap, dx);
    speed = std::clamp(speed, -swipeSpeedCap, swipeSpeedCap);
    // Movements under 10 px count as taps and set no new target. With the default compressor, 300
    // px in 0.2 s is 1500 px/s: the rate becomes 15 per second and the target lies 750 degrees
    // below the current yaw. shortestTurn() drops whole turns, so the bike eases by only -30
    // degrees.
    if (std::fabs(dx) >= 10) {
      lastRotDir = speed <= 0 ? 1.0f : -1.0f;
      targetSwipeSpeed = std::fabs(speed * swipeSpeedCompressor);
      const float yaw = currentBike ? currentBike->transform().localEulerAngles().y : 0;
      targetY = yaw + speed * swipeSpeedCompressor * -50.0f;
      smoothLerp = true;
    }
  }
}

void Garage_Manager_Bikes::onFrame() {
  const float dt = time().deltaTime;
  if (startRot) MouseRotation();
  if (incStartTime) startTime += dt;
  else startTime = 0;
  if (!currentBike) return;
  engine::Transform& t = currentBike->transform();
  if (smoothLerp) {
    const float y = t.localEulerAngles().y;
    const float k = std::clamp(targetSwipeSpeed * dt, 0.0f, 1.0f);
    t.setLocalEulerAngles({0, y + shortestTurn(y, targetY) * k, 0});
  }
  if (std::fabs(shortestTurn(t.localEulerAngles().y, targetY)) <= 10) {
    smoothLerp = false;
    doRotate = true;
  }
  if (doRotate && startRot) {
    engine::Vector3 e = t.localEulerAngles();
    e.y += 10.0f * lastRotDir * dt;
    t.setLocalEulerAngles(e);
  }
}

}  // namespace game
