// What the game adds to the headless runner's report: samples of the bikes
// (with their riders) and of the chase camera, each taken at its own rate and
// each bounded however long the run.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace game {

class BikeTelemetry;
class CameraTelemetry;
class MenuTelemetry;
class RaceTelemetry;

class RunReport {
 public:
  RunReport();
  ~RunReport();
  // Called once after every frame.
  void sample(engine::World& world);
  // Adds the collected sections ("bikes", "camera", and "race" and "opponents" in a level scene) to the report object.
  void write(nlohmann::ordered_json& report) const;

 private:
  std::unique_ptr<BikeTelemetry> bikes_;     // per-bike samples
  std::unique_ptr<CameraTelemetry> camera_;  // chase-camera samples
  std::unique_ptr<RaceTelemetry> race_;      // race-manager samples and the run's events
  std::unique_ptr<MenuTelemetry> menu_;      // menu state and open window samples
  const engine::World* world_ = nullptr;     // the world sampled, for its scene loads
};

}  // namespace game
