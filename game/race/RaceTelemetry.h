// The race's part of the headless report: samples of the race manager (clock,
// lives, countdown step, time scale, level, the screen shown) at 10 per second
// of real time, so pauses and slow motion show too, bounded like the other
// sections (see SampleClock), and the run's event list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "game/common/SampleClock.h"

namespace engine {
class World;
}

namespace game {

class AI_Movement;
class Bike_Ranking;
class Race_Manager;
class RaceEvents;

class RaceTelemetry {
 public:
  static constexpr double kInterval = 0.1;                // s of real time between samples at first
  static constexpr size_t kMaxSamples = size_t{1} << 14;  // samples kept before the step doubles

  explicit RaceTelemetry(size_t maxSamples = kMaxSamples) : clock_(kInterval, maxSamples) {}

  // Called once per frame.
  void sample(engine::World& world);
  // {"samples": [{"t", "realT", "raceStarted", ...}, ...], "events": [{"t", "event", "detail"}, ...]},
  // or null in a scene without a race.
  nlohmann::json report() const;
  // [{"name", "path", "samples": [{"t", "realT", "position", "speed", "currentIndex", "completedRace"}, ...],
  //   "resets": [{"t", "currentIndex"}, ...]}, ...], one entry per opponent that raced; empty without any.
  nlohmann::json opponentsReport() const;

 private:
  struct Sample {
    double t;             // s of real time (the clock of the samples)
    double gameT;         // s of game time
    float raceTimer;      // s, the race clock
    float timeScale;      // the engine's time scale
    int32_t lives;        // lives left
    int32_t startIndex;   // the countdown's number
    int32_t level;        // 1-based level shown
    bool raceStarted;     // the race clock runs
    const char* screen;   // the screen shown (a literal of Race_Manager::screenShown)
    int8_t rank;          // the position label: 1, 2, or 0 without a ranking
  };
  struct OpponentSample {
    double t;              // s of real time
    double gameT;          // s of game time
    float x, y, z;         // m, world position
    float speed;           // speed units of the bike
    int32_t currentIndex;  // node steered at
    bool completedRace;    // past its last node
  };
  struct OpponentReset {
    double gameT;          // s of game time
    int32_t currentIndex;  // node index after the reset
  };
  struct Opponent {
    engine::Handle<AI_Movement> ai;     // the rider
    std::string name, path;             // its object's name and path
    std::vector<OpponentSample> samples;
    std::vector<OpponentReset> resets;  // the first kMaxResets
    int resetsSeen = 0;                 // resets counted so far
  };
  static constexpr size_t kMaxResets = 1000;  // resets listed per opponent
  void followOpponents(const Race_Manager& rm, double gameT);

  SampleClock clock_;                        // when samples are due, and their thinning
  std::vector<Sample> samples_;              // in order
  engine::Handle<Race_Manager> manager_;     // found once per scene
  const RaceEvents* events_ = nullptr;       // the world's event list, once it exists
  std::string searchedScene_;                // the scene last searched for a race manager
  std::vector<Opponent> opponents_;          // every opponent the race manager has listed
  engine::Handle<Bike_Ranking> ranking_;     // the player's ranking, when its bike has one
  const void* rankingOf_ = nullptr;          // the level completion the ranking was looked up for
};

}  // namespace game
