// The chase camera's part of the headless report: samples of the first
// active chase camera, 10 per second of game time until they reach a limit;
// then the step doubles and the kept samples are thinned to it (see
// SampleClock), so a long ride stays bounded.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/common/SampleClock.h"

namespace engine {
class Camera;
class World;
}  // namespace engine

namespace game {

class BikeCamera;

class CameraTelemetry {
 public:
  static constexpr double kInterval = 0.1;                // s of game time between samples at first
  static constexpr size_t kMaxSamples = size_t{1} << 14;  // samples kept before the step doubles

  explicit CameraTelemetry(size_t maxSamples = kMaxSamples) : clock_(kInterval, maxSamples) {}

  // Called once per frame; samples the first active chase camera when a step of game time has passed.
  void sample(engine::World& world);
  // {"samples": [{"t", "fieldOfView", "Switch", "position": [x, y, z]}, ...]}.
  nlohmann::json report() const;
  // s of game time between samples now.
  double interval() const { return clock_.interval(); }

 private:
  struct Sample {
    double t;                  // s of game time
    float fieldOfView;         // deg, of the camera's view; 0 without one
    int Switch;                // BikeCamera's view index
    engine::Vector3 position;  // m, world position of the camera
  };

  std::vector<Sample> samples_;          // in order of time
  SampleClock clock_;                    // when samples are due
  engine::Handle<BikeCamera> camera_;    // the camera sampled last, kept while it stays active
  engine::Handle<engine::Camera> view_;  // its view, found with it
};

}  // namespace game
