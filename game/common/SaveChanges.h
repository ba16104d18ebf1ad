// The changes of the saved game that belong together, each one transaction of
// the store (see engine::Prefs): a purchase, an upgrade, a reward, a finish.
// Another copy of the game on the same data directory never loses one of its
// changes to them, and a process killed in the middle of one leaves the store
// as it was before it.
//
// Coins: the balance is an int32 that saturates (a reward that would pass
// INT32_MAX leaves it at INT32_MAX, with one log line). Every price and
// reward field of the content takes 0..kMaxContentCoins; anything else is
// refused when the scene loads.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Reflect.h"
#include "engine/platform/Prefs.h"

namespace game {

// Coins, largest price or reward a content field may hold.
inline constexpr int32_t kMaxContentCoins = 1'000'000;
// The values a price or reward field of the content takes (0..kMaxContentCoins).
inline constexpr engine::Limits kCoinLimits = engine::Limits::between(0, kMaxContentCoins);

// A sum of coins held as an int32: below or above its range, the bound.
int32_t saturatedCoins(int64_t coins);

// How a purchase or an upgrade ended; only Bought changed the store.
enum class Purchase {
  Bought,          // the coins were taken and the item marked, together
  NotEnoughCoins,  // the balance is below the price
  AlreadyOwned,    // the item is owned (or the level at its limit) already
  Changed,         // the stored level is not the one the price was for (another copy upgraded)
  Refused,         // a negative price, or no key: a fault, logged
  NotSaved,        // the store did not take the change (read-only, busy, disk full): logged
};

// Buys what ownedKey marks: takes price coins from the balance and sets
// ownedKey to 1.
Purchase buyItem(engine::Prefs& prefs, const char* ownedKey, int32_t price);
// Raises part `index` (kUpgradeHandling, kUpgradeBrakes, kUpgradeEngine) of the
// upgrade string under key from fromLevel to fromLevel + 1 and takes price coins.
Purchase buyUpgradeLevel(engine::Prefs& prefs, const std::string& key, int index, int fromLevel,
                         int32_t price);

// Adds coins (>= 0) to the balance. A negative reward is a fault: one error
// line, nothing paid. Returns false when nothing was paid.
bool payReward(engine::Prefs& prefs, int32_t coins);
// Pays coins once: if flagKey holds 0, adds coins and sets flagKey to 1.
// Returns true if it paid now.
bool payOnce(engine::Prefs& prefs, const char* flagKey, int32_t coins);

// What a won finish saves.
struct FinishRecord {
  int gameMode = 0;     // the race's mode number (see progressKeyByGameMode)
  int levelIndex = 0;   // 0-based level finished; progress becomes at least levelIndex + 1
  std::string starKey;  // star key of the level, keeps the best of its value and `stars`
  int stars = 0;        // stars of this finish, 1..3
  int32_t coins = 0;    // paid to the balance, >= 0
};
// Saves a won finish: progress, best stars, one more race won and the coins.
// Returns false when the store did not take it.
bool recordFinish(engine::Prefs& prefs, const FinishRecord& finish);

}  // namespace game
