// The chase camera's and the riders' parts of the headless report: camera
// samples at 10 per second of game time, and per bike the rider's crash count
// and its per-sample state.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace game {

class CameraTelemetry {
 public:
  static constexpr double kInterval = 0.1;  // s of game time between samples

  // Called once per frame; samples the first active chase camera when 0.1 s of game time has passed.
  void sample(engine::World& world);
  // {"samples": [{"t", "fieldOfView", "Switch", "position": [x, y, z]}, ...]}.
  nlohmann::json report() const;

 private:
  nlohmann::json samples_ = nlohmann::json::array();  // one object per sample
  double nextSample_ = 0;                              // s of game time of the next sample
  bool started_ = false;                               // the first sample has been taken
};

}  // namespace game
