// Which bike collected which nitro pickup, and when: kept per world for the
// headless report (per bike in the bikes section, and as race events).
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace game {

class BikeControl;

class NitroLog : public engine::WorldSystem {
 public:
  static constexpr size_t kMaxEntries = 10000;  // pickups kept; later ones are only counted

  struct Entry {
    double t = 0;                       // s, game time of the pickup
    const BikeControl* bike = nullptr;  // identity of the bike that collected it
    std::string bikeName;               // its object's name
    std::string pickup;                 // the pickup object's name
  };

  explicit NitroLog(engine::World& world) : world_(world) {}
  void add(const BikeControl& bike, const std::string& bikeName, const std::string& pickup);
  // Pickups collected by `bike` since the scene started.
  int countFor(const BikeControl* bike) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  engine::World& world_;         // whose game time stamps the entries
  std::vector<Entry> entries_;   // in the order they were collected
  std::vector<std::pair<const BikeControl*, int>> counts_;  // per bike, every pickup counted
};

}  // namespace game
