// The race's part of the headless report: samples of the race manager (clock,
// lives, countdown step, time scale, the screen shown) at 10 per second of
// real time, so pauses and slow motion show too, and the run's event list.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Handle.h"

namespace engine {
class World;
}

namespace game {

class Race_Manager;
class RaceEvents;

class RaceTelemetry {
 public:
  static constexpr double kInterval = 0.1;  // s of real time between samples

  // Called once per frame.
  void sample(engine::World& world);
  // {"samples": [...], "events": [{"t", "event", "detail"}, ...]}, or null in a scene without a race.
  nlohmann::json report() const;

 private:
  engine::Handle<Race_Manager> manager_;                // found once per scene
  nlohmann::json samples_ = nlohmann::json::array();    // one object per sample
  double nextSample_ = 0;                               // s of real time of the next sample
  const RaceEvents* events_ = nullptr;                  // the world's event list, once it exists
  std::string searchedScene_;                           // the scene last searched for a race manager
};

}  // namespace game
