#include "game/race/RaceTelemetry.h"

#include "engine/core/World.h"
#include "game/race/Complete_Level.h"
#include "game/race/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

void RaceTelemetry::sample(engine::World& world) {
  const double now = world.time().unscaledTime;
  if (!clock_.due(now)) return;
  if (!events_) events_ = world.findSystem<RaceEvents>();
  // Looked for once per scene: a scene without a race is not searched again.
  if (!manager_ && world.sceneName() != searchedScene_) {
    searchedScene_ = world.sceneName();
    manager_ = world.findObjectOfType<Race_Manager>();
  }
  clock_.taken(now);
  if (!manager_) return;
  const Race_Manager& rm = *manager_;
  const Complete_Level* cl = rm.CL.get();
  samples_.push_back({now, world.time().time, rm.raceTimer, world.time().timeScale, cl ? cl->lives : 0, rm.startIndex,
                      cl ? cl->levelIndex + 1 : 0, rm.raceStarted, rm.screenShown()});
  if (samples_.size() >= clock_.limit()) {
    clock_.coarsen();
    clock_.thin(samples_);
  }
}

nlohmann::json RaceTelemetry::report() const {
  if (samples_.empty() && !events_) return nullptr;
  nlohmann::json list = nlohmann::json::array();
  for (const Sample& s : samples_)
    list.push_back({{"t", s.gameT},
                    {"realT", s.t},
                    {"raceStarted", s.raceStarted},
                    {"raceTimer", s.raceTimer},
                    {"lives", s.lives},
                    {"startIndex", s.startIndex},
                    {"timeScale", s.timeScale},
                    {"screen", s.screen},
                    {"level", s.level}});
  nlohmann::json events = nlohmann::json::array();
  if (events_)
    for (const RaceEvent& e : events_->events()) events.push_back({{"t", e.t}, {"event", e.what}, {"detail", e.detail}});
  return {{"samples", list}, {"events", events}};
}

}  // namespace game
