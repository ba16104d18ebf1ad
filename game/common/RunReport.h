// What the game adds to the headless runner's report: samples of the bikes,
// the camera and other subsystems, taken every frame at their own rates.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace game {

class RunReport {
 public:
  RunReport();
  ~RunReport();
  // Called once after every frame.
  void sample(engine::World& world);
  // Adds the collected sections to the report object.
  void write(nlohmann::ordered_json& report) const;

 private:
  struct Sections;
  Sections* sections_;  // the subsystems' collectors (owned)
};

}  // namespace game
