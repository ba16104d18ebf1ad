// The menu's part of the headless report: the menu state and the open side
// window at 10 samples per second of real time (bounded like the other
// sections), and every scene load of the run with its time.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/common/SampleClock.h"

namespace engine {
class World;
}

namespace game {

class Garage_Manager_Bikes;
class Level_Manager;
class Menu_Button_Manager;
class Splash_Manager;

class MenuTelemetry {
 public:
  static constexpr double kInterval = 0.1;                // s of real time between samples at first
  static constexpr size_t kMaxSamples = size_t{1} << 14;  // samples kept before the step doubles

  MenuTelemetry() : clock_(kInterval, kMaxSamples) {}
  // Called once per frame.
  void sample(engine::World& world);
  // {"samples": [{"t", "scene", "state", "window", "splash", "money", "bike", "paint"}...]} or null
  // when no menu ran; a sample with the dialogue up adds "dialogue" (its heading), one with the
  // levels screen up adds "levels" {"mode", "centre", "cards"} (level numbers from 1).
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
    int bike;            // catalogue index of the garage's shown bike, -1 without a garage
    engine::Color paint; // that bike's paint on the turntable
    std::string dialogue;  // the dialogue's heading while it is up, else ""
    int mode;            // mode on the levels screen (typesOfModes), -1 while it is hidden
    int centre;          // index of the centre card
    int firstCard;       // index of the first card shown, -1 for none
    int lastCard;        // index of the last card shown
  };
  SampleClock clock_;                          // when samples are due
  std::vector<Sample> samples_;                // in order
  engine::Handle<Menu_Button_Manager> menu_;   // found once per scene
  engine::Handle<Splash_Manager> splash_;      // found once per scene
  engine::Handle<Garage_Manager_Bikes> garage_;  // found once per scene
  engine::Handle<Level_Manager> levels_;       // found once per scene
  std::string searchedScene_;                  // scene last searched
  double realT_ = 0;                           // s of real time so far
};

}  // namespace game
