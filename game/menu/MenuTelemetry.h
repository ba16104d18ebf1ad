// The menu's part of the headless report: the menu state and the open side
// window at 10 samples per second of real time (bounded like the other
// sections), and every scene load of the run with its time.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/common/SampleClock.h"

namespace engine {
class World;
}

namespace game {

class Menu_Button_Manager;
class Splash_Manager;

class MenuTelemetry {
 public:
  static constexpr double kInterval = 0.1;                // s of real time between samples at first
  static constexpr size_t kMaxSamples = size_t{1} << 14;  // samples kept before the step doubles

  MenuTelemetry() : clock_(kInterval, kMaxSamples) {}
  // Called once per frame.
  void sample(engine::World& world);
  // {"samples": [{"t", "scene", "state", "window", "splash", "money"}...]} or null when no menu ran.
  nlohmann::json report() const;
  // [{"scene", "ms", "t", "ok"}...] for every load of the world.
  static nlohmann::json sceneLoads(const engine::World& world);

 private:
  struct Sample {
    double t;            // s of real time
    int state;           // Menu_Button_Manager::currentState
    const char* window;  // the open side window ("" = none)
    bool splash;         // the splash is on screen
    int money;           // coins in the store
  };
  SampleClock clock_;                          // when samples are due
  std::vector<Sample> samples_;                // in order
  engine::Handle<Menu_Button_Manager> menu_;   // found once per scene
  engine::Handle<Splash_Manager> splash_;      // found once per scene
  std::string searchedScene_;                  // scene last searched
  double realT_ = 0;                           // s of real time so far
};

}  // namespace game
