#include "app/RunReport.h"

#include "engine/core/World.h"
#include "game/bike/BikeTelemetry.h"
#include "game/camera/CameraTelemetry.h"
#include "game/menu/MenuTelemetry.h"
#include "game/race/RaceTelemetry.h"

namespace game {

RunReport::RunReport()
    : bikes_(std::make_unique<BikeTelemetry>()),
      camera_(std::make_unique<CameraTelemetry>()),
      race_(std::make_unique<RaceTelemetry>()),
      menu_(std::make_unique<MenuTelemetry>()) {}
RunReport::~RunReport() = default;

void RunReport::sample(engine::World& world) {
  bikes_->sample(world);
  camera_->sample(world);
  race_->sample(world);
  menu_->sample(world);
  world_ = &world;
}

void RunReport::write(nlohmann::ordered_json& report) const {
  report["bikes"] = bikes_->report();
  report["camera"] = camera_->report();
  if (nlohmann::json race = race_->report(); !race.is_null()) report["race"] = race;
  if (nlohmann::json opponents = race_->opponentsReport(); !opponents.empty()) report["opponents"] = opponents;
  if (nlohmann::json menu = menu_->report(); !menu.is_null()) report["menu"] = menu;
  if (world_) report["sceneLoads"] = MenuTelemetry::sceneLoads(*world_);
}

}  // namespace game
