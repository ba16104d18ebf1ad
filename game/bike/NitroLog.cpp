/*
 * Counts pickups per bike, matched by address, and keeps a capped list of time-stamped entries
 * beside the counts.
 */
#include "game/bike/NitroLog.h"

namespace game {

void NitroLog::add(const BikeControl& bike, const std::string& bikeName, const std::string& pickup) {
  bool counted = false;
  for (auto& [b, n] : counts_)
    if (b == &bike) {
      ++n;
      counted = true;
    }
  if (!counted) counts_.emplace_back(&bike, 1);
  // Once the list is full the entry is dropped, but its count has already risen.
  if (entries_.size() < kMaxEntries) entries_.push_back({world_.time().time, &bike, bikeName, pickup});
}

int NitroLog::countFor(const BikeControl* bike) const {
  for (const auto& [b, n] : counts_)
    if (b == bike) return n;
  return 0;
}

}  // namespace game
