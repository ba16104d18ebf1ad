#include "game/common/SaveChanges.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "game/common/PrefsKeys.h"

namespace game {

int32_t saturatedCoins(int64_t coins) {
  return static_cast<int32_t>(std::clamp<int64_t>(coins, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

namespace {

// A negative price would pay the buyer: refused, with one line.
bool priceAdmitted(int32_t price, const std::string& what) {
  if (price >= 0) return true;
  engine::log_error("store: refused the " + what + " at a negative price of " + std::to_string(price) + " coins");
  return false;
}

// Takes price coins when the balance holds them; true if it did. Inside a
// transaction, so the balance read is the one written.
bool takeCoins(engine::Prefs& prefs, int32_t price) {
  const int32_t money = prefs.getInt(keys::kMoney);
  if (money < price) return false;
  prefs.setInt(keys::kMoney, money - price);  // 0 <= price <= money: no overflow
  return true;
}

}  // namespace

Purchase buyItem(engine::Prefs& prefs, const char* ownedKey, int32_t price) {
  if (!ownedKey) {
    engine::log_error("store: a purchase with no item key was refused");
    return Purchase::Refused;
  }
  const std::string what = std::string("purchase of ") + ownedKey;
  if (!priceAdmitted(price, what)) return Purchase::Refused;
  Purchase result = Purchase::NotSaved;
  const bool saved = prefs.transaction(what, [&] {
    if (prefs.getInt(ownedKey) != 0) {
      result = Purchase::AlreadyOwned;
      return false;
    }
    if (!takeCoins(prefs, price)) {
      result = Purchase::NotEnoughCoins;
      return false;
    }
    prefs.setInt(ownedKey, 1);
    result = Purchase::Bought;
    return true;
  });
  return result == Purchase::Bought && !saved ? Purchase::NotSaved : result;
}

Purchase buyUpgradeLevel(engine::Prefs& prefs, const std::string& key, int index, int fromLevel, int32_t price) {
  const std::string what = "upgrade of " + key;
  if (index < kUpgradeHandling || index > kUpgradeEngine) {
    engine::log_error("store: refused the " + what + " of part " + std::to_string(index) + ", not a part");
    return Purchase::Refused;
  }
  if (!priceAdmitted(price, what)) return Purchase::Refused;
  Purchase result = Purchase::NotSaved;
  const bool saved = prefs.transaction(what, [&] {
    const UpgradeLevels levels = readUpgrades(prefs, key);
    const int level = levels[static_cast<size_t>(index)];
    if (level >= kMaxUpgradeLevel) {
      result = Purchase::AlreadyOwned;
      return false;
    }
    if (level != fromLevel) {
      result = Purchase::Changed;
      return false;
    }
    if (!takeCoins(prefs, price)) {
      result = Purchase::NotEnoughCoins;
      return false;
    }
    setUpgradeLevel(prefs, key, index, level + 1);
    result = Purchase::Bought;
    return true;
  });
  return result == Purchase::Bought && !saved ? Purchase::NotSaved : result;
}

bool payReward(engine::Prefs& prefs, int32_t coins) {
  if (coins < 0) {
    engine::log_error("store: refused a reward of " + std::to_string(coins) + " coins (a reward is never negative)");
    return false;
  }
  return prefs.transaction("reward", [&] {
    prefs.addInt(keys::kMoney, coins);
    return true;
  });
}

bool payOnce(engine::Prefs& prefs, const char* flagKey, int32_t coins) {
  if (coins < 0) {
    engine::log_error("store: refused a reward of " + std::to_string(coins) + " coins (a reward is never negative)");
    return false;
  }
  bool paid = false;
  const bool saved = prefs.transaction(std::string("reward ") + flagKey, [&] {
    if (prefs.getInt(flagKey) != 0) return false;
    prefs.addInt(keys::kMoney, coins);
    prefs.setInt(flagKey, 1);
    paid = true;
    return true;
  });
  return paid && saved;
}

bool recordFinish(engine::Prefs& prefs, const FinishRecord& finish) {
  if (finish.coins < 0) {
    engine::log_error("store: refused a finish paying " + std::to_string(finish.coins) +
                      " coins (a reward is never negative)");
    return false;
  }
  return prefs.transaction("finish of level " + std::to_string(finish.levelIndex + 1), [&] {
    if (const char* progress = progressKeyByGameMode(finish.gameMode)) prefs.raiseInt(progress, finish.levelIndex + 1);
    if (!finish.starKey.empty()) prefs.raiseInt(finish.starKey, finish.stars);
    prefs.addInt(keys::kStatWon, 1);
    prefs.addInt(keys::kMoney, finish.coins);
    return true;
  });
}

}  // namespace game
