#include "game/race/RaceTelemetry.h"

#include <cmath>

#include "engine/core/World.h"
#include "game/race/Complete_Level.h"
#include "game/race/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

void RaceTelemetry::sample(engine::World& world) {
  const double now = world.time().unscaledTime;
  if (now + 1e-9 < nextSample_) return;
  nextSample_ = (std::floor(now / kInterval + 1e-6) + 1) * kInterval;
  if (!events_) events_ = world.findSystem<RaceEvents>();
  // Looked for once per scene: a scene without a race is not searched again.
  if (!manager_ && world.sceneName() != searchedScene_) {
    searchedScene_ = world.sceneName();
    manager_ = world.findObjectOfType<Race_Manager>();
  }
  if (!manager_) return;
  const Race_Manager& rm = *manager_;
  const Complete_Level* cl = rm.CL.get();
  samples_.push_back({
      {"t", world.time().time},
      {"realT", now},
      {"raceStarted", rm.raceStarted},
      {"raceTimer", rm.raceTimer},
      {"lives", cl ? cl->lives : 0},
      {"startIndex", rm.startIndex},
      {"timeScale", world.time().timeScale},
      {"screen", rm.screenShown()},
      {"level", cl ? cl->levelIndex + 1 : 0},
  });
}

nlohmann::json RaceTelemetry::report() const {
  if (samples_.empty() && !events_) return nullptr;
  nlohmann::json list = nlohmann::json::array();
  if (events_)
    for (const RaceEvent& e : events_->events()) list.push_back({{"t", e.t}, {"event", e.what}, {"detail", e.detail}});
  return {{"samples", samples_}, {"events", list}};
}

}  // namespace game
