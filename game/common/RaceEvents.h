// What happened in a level run, with the game time it happened at: countdown
// steps, checkpoints, dead zones, crashes, finish and fail, and the navigation
// that started the next attempt. Kept per world for the headless report and
// the tests; a run adds a few dozen entries, so the list is capped, not ring-buffered.
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"

namespace game {

struct RaceEvent {
  double t = 0;        // s, game time of the world when it happened
  std::string what;    // "countdown", "checkpoint", "deadzone", "crash", "finish", "fail", "retry", "continue", "nextLevel"...
  std::string detail;  // e.g. the countdown text, the checkpoint's name, the level number
};

class RaceEvents : public engine::WorldSystem {
 public:
  static constexpr size_t kMaxEvents = 10000;  // entries kept; later ones are counted in dropped()

  explicit RaceEvents(engine::World& world) : world_(world) {}
  void add(std::string what, std::string detail = {});
  const std::vector<RaceEvent>& events() const { return events_; }
  size_t dropped() const { return dropped_; }
  void sceneUnloading() override {}

  // Adds an event to the world's list (created on first use).
  static void record(engine::World& world, std::string what, std::string detail = {}) {
    world.system<RaceEvents>().add(std::move(what), std::move(detail));
  }

 private:
  engine::World& world_;           // whose game time stamps the events
  std::vector<RaceEvent> events_;  // in the order they happened
  size_t dropped_ = 0;             // events past kMaxEvents
};

}  // namespace game
