// The made-up shop that store_worker buys from and the store's tests check:
// items with an owned flag, and upgrade strings of three parts with levels
// 0..3. Every price differs, so a torn purchase cannot be hidden by another.
#pragma once

#include <cstdint>
#include <string>

namespace storecat {

inline constexpr int kItems = 24;    // items "ITEM_<k>", owned flag 0 or 1
inline constexpr int kStrings = 8;   // upgrade strings "UPG_<s>", three parts of levels 0..3

inline std::string itemKey(int k) { return "ITEM_" + std::to_string(k); }
inline std::string upgradeKey(int s) { return "UPG_" + std::to_string(s); }
// Coins an item costs.
inline int32_t itemPrice(int k) { return 1000 + 37 * k; }
// Coins the step of part from level to level + 1 of string s costs.
inline int32_t upgradePrice(int s, int part, int level) { return 100 + 11 * s + 3 * part + level; }

// Coins everything costs: the balance a fresh shop starts with.
inline int64_t totalPrice() {
  int64_t sum = 0;
  for (int k = 0; k < kItems; ++k) sum += itemPrice(k);
  for (int s = 0; s < kStrings; ++s)
    for (int part = 0; part < 3; ++part)
      for (int level = 0; level < 3; ++level) sum += upgradePrice(s, part, level);
  return sum;
}

}  // namespace storecat
