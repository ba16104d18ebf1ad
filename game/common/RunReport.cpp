#include "game/common/RunReport.h"

#include "engine/core/World.h"

namespace game {

struct RunReport::Sections {
  double lastSampleAt = -1;  // s of game time of the last sample
};

RunReport::RunReport() : sections_(new Sections) {}
RunReport::~RunReport() { delete sections_; }

void RunReport::sample(engine::World& /*world*/) {}

void RunReport::write(nlohmann::ordered_json& /*report*/) const {}

}  // namespace game
