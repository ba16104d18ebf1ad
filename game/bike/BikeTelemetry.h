// The bikes' section of the headless report: for every BikeControl in the
// scene, its name, its rider's crash count and samples of the bike and its
// rider, 10 per second of game time until the samples of all bikes together
// reach a limit; then the step doubles and the kept samples are thinned to it
// (see SampleClock), so a long ride stays bounded.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/bike/RiderTelemetry.h"
#include "game/common/SampleClock.h"

namespace engine {
class World;
}

namespace game {

class BikeControl;

class BikeTelemetry {
 public:
  static constexpr double kInterval = 0.1;           // s of game time between samples at first
  static constexpr size_t kMaxSamples = size_t{1} << 14;  // samples of all bikes kept before the step doubles

  explicit BikeTelemetry(size_t maxSamples = kMaxSamples) : clock_(kInterval, maxSamples) {}

  // Called once per frame; samples every active bike when a step of game time has passed.
  void sample(engine::World& world);
  // [{"name": ..., "crashes": n, "nitroPickups": n, "samples": [{"t", "speed", "currentGear", ...}, ...]}, ...]
  // in order of first sight; rider values ("timer", "animatorEnabled") appear
  // in the samples taken while the bike had an active rider.
  nlohmann::json report() const;
  // s of game time between samples now.
  double interval() const { return clock_.interval(); }

 private:
  struct Sample {
    double t;                // s of game time
    float speed;             // BikeControl fields of the same names, in their units
    float motorRPM;
    float powerShift;
    float Wheelie;
    float MotorRotation;
    float steer;
    float accel;
    int currentGear;
    bool NeutralGear;
    bool shifting;
    bool grounded;
    bool crash;
    engine::Vector3 position;  // m, world position of the bike
    RiderSample rider;         // the rider's values at the same time
  };
  struct Track {
    engine::Handle<BikeControl> bike;  // the bike sampled (empty once destroyed)
    const BikeControl* key = nullptr;  // identity of the bike, kept after it is gone
    std::string name;                  // the bike object's name
    RiderTelemetry rider;              // the bike's rider, found at first sight
    int crashes = 0;                   // the rider's crash count at the last sample with a rider
    int nitroPickups = 0;              // nitro pickups the bike collected, at the last sample
    std::vector<Sample> samples;       // in order of time
  };
  // Doubles the step until the kept samples are below the limit again.
  void coarsen();

  std::vector<Track> tracks_;  // one per bike seen
  SampleClock clock_;          // when samples are due
  size_t kept_ = 0;            // samples held over all tracks
};

}  // namespace game
