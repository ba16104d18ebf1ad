// The bikes' section of the headless report: for every BikeControl in the
// scene, its name and samples at 10 per second of game time.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class World;
}

namespace game {

class BikeControl;

class BikeTelemetry {
 public:
  static constexpr double kInterval = 0.1;  // s of game time between samples

  // Called once per frame; samples every active bike when 0.1 s of game time has passed.
  void sample(engine::World& world);
  // [{"name": ..., "samples": [{"t", "speed", "currentGear", ...}, ...]}, ...] in order of first sight.
  nlohmann::json report() const;

  // Other subsystems' values merged into every sample of a bike (the rider's, say).
  std::function<nlohmann::json(engine::World&, const BikeControl&)> sampleExtra;
  // Values kept per bike, refreshed at every sample and written beside "samples".
  std::function<nlohmann::json(engine::World&, const BikeControl&)> trackExtra;

 private:
  struct Track {
    engine::Handle<BikeControl> bike;  // the bike sampled (empty once destroyed)
    const BikeControl* key = nullptr;  // identity of the bike, kept after it is gone
    std::string name;                  // the bike object's name
    nlohmann::json samples = nlohmann::json::array();  // one object per sample
    nlohmann::json extra = nlohmann::json::object();    // trackExtra's latest values
  };
  std::vector<Track> tracks_;   // one per bike seen
  double nextSample_ = 0;       // s of game time of the next sample
  bool started_ = false;        // the first sample has been taken
};

}  // namespace game
