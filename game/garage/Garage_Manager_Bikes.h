// The garage's catalogue of the four bikes: shows one at a time on the
// turntable (spun by a drag), knows which are owned and what the others cost,
// and keeps each bike's handling, brakes and engine levels in its upgrade
// string in the store. The garage screen (Garage_Manager_Button) buys and
// upgrades through it; the main menu switches the turntable on and takes the
// shown bike's index when the player moves on.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"

namespace game {

// The shown bike's upgrade state.
struct bikesConfig {
  int currentEngineLevel = 0;    // 0..3
  int currentBrakesLevel = 0;    // 0..3
  int currentHandlingLevel = 0;  // 0..3
  int engineUpgradeCost = 0;     // coins for the engine's next step
  int brakesUpgradeCost = 0;     // coins for the brakes' next step
  int handlingUpgradeCost = 0;   // coins for the handling's next step
  void reflect(engine::Reflector& r);
};

class Garage_Manager_Bikes : public engine::Component {
 public:
  // Prices in coins by bike index; the Enduro (0) is always owned.
  static constexpr int kBikePrices[4] = {0, 20000, 50000, 90000};
  static constexpr const auto& kBikeNames = game::kBikeNames;
  // Coins the next step of a level costs for a bike with this base cost.
  static int upgradeCost(int level, int baseCost) { return (level + 1) * baseCost; }

  // --- settings (the scene) ---
  std::vector<engine::Handle<engine::GameObject>> allBikes;  // the garage bikes, by catalogue index
  float swipeSpeedCompressor = 0.01f;   // turn per swipe speed (px/s), > 0
  float swipeSpeedCap = 10000;          // px/s, largest swipe speed taken either way
  int baseUpgradeCost_Edruono = 500;    // coins, base upgrade cost of the Enduro
  int baseUpgradeCost_Scooter = 700;    // coins, base upgrade cost of the Scooty
  int baseUpgradeCost_KTM = 1000;       // coins, base upgrade cost of the KTM
  int baseUpgradeCost_R1 = 1000;        // coins, base upgrade cost of the R1

  // --- run-time state ---
  engine::Handle<engine::GameObject> currentBike;  // root of the shown bike; the turntable turns it
  int currentBikeIndex = 0;        // catalogue index of the shown bike (from "BI_Las" at start)
  engine::Vector2 startPos;        // reference px, where the current touch went down
  float startTime = 0;             // s the current touch has been held
  bool incStartTime = false;       // a touch is held
  bool smoothLerp = false;         // easing towards targetY after a swipe
  bool doRotate = true;            // the idle spin may run
  float targetSwipeSpeed = 0;      // 1/s, easing rate towards targetY
  float targetY = 0;               // deg, yaw the flicked bike eases to
  bool startRot = false;           // the turntable is live (the main menu sets it)
  float lastRotDir = 1;            // +1 or -1, direction of the idle spin
  bikesConfig currentBikeConfig;   // upgrade state of the shown bike
  int currentBikePurchaseCost = 0; // coins, price of the shown bike while not owned
  bool currentBikeLocked = false;  // the shown bike is not owned

  // --- operations ---
  void GetCurrentBikeStats();
  void NextBike();
  void PrevBike();
  // Raise one level of the shown bike without taking coins (BuyUpgrade pays).
  void IncreaseEngineLevelByOne();
  void IncreaseBrakesLevelByOne();
  void IncreaseHandlingLevelByOne();
  // Buys the shown bike at currentBikePurchaseCost: the coins and the owned
  // flag in one transaction of the store; the shown state follows the store.
  Purchase PurchaseCurrentBike();
  // Buys the next level of part (kUpgradeHandling, kUpgradeBrakes,
  // kUpgradeEngine) of the shown bike at its shown price, coins and upgrade
  // string in one transaction; the shown state follows the store.
  Purchase BuyUpgrade(int part);
  void ClearPurchasesForCurrentBike();
  void MouseRotation();
  // Base upgrade cost of a bike index (0 outside 0..3).
  int baseUpgradeCost(int bike) const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnabled() override;
  void onFrame() override;

 private:
  void showOnly(int index);
  void increaseLevel(int position, int& level, const char* what);
};

}  // namespace game
