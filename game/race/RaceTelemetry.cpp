#include "game/race/RaceTelemetry.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/ai/AI_Movement.h"
#include "game/bike/BikeControl.h"
#include "game/race/Bike_Ranking.h"
#include "game/race/Complete_Level.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

void RaceTelemetry::followOpponents(const Race_Manager& rm, double gameT) {
  for (const auto& h : rm.opponentBikes) {
    AI_Movement* ai = h.get();
    if (!ai) continue;
    // ai is not null here, so an entry whose handle has gone empty cannot match by accident.
    auto it = std::find_if(opponents_.begin(), opponents_.end(), [&](const Opponent& o) { return o.ai.get() == ai; });
    if (it == opponents_.end()) {
      Opponent o;
      o.ai = ai;
      o.name = ai->gameObject()->name();
      o.path = ai->gameObject()->path();
      // Counting starts at the rider's present total, so earlier resets get no entry, yet they are
      // part of the reported resetCount.
      o.resetsSeen = ai->resetCount();
      opponents_.push_back(std::move(o));
      continue;
    }
    // Resets are noted every frame, so none is lost between two samples.
    while (it->resetsSeen < ai->resetCount()) {
      // The count goes on past kMaxResets, only the list stops. Two resets since the last call
      // give two entries with the same time and node.
      ++it->resetsSeen;
      if (it->resets.size() < kMaxResets) it->resets.push_back({gameT, ai->currentIndex});
    }
  }
}

void RaceTelemetry::sample(engine::World& world) {
  const double now = world.time().unscaledTime;
  // Must stay ahead of the due test to run on every call. On the call that first finds the manager
  // it is skipped, and following begins with the next one.
  if (manager_) followOpponents(*manager_, world.time().time);
  if (!clock_.due(now)) return;
  if (!events_) events_ = world.findSystem<RaceEvents>();
  // Looked for once per scene: a scene without a race is not searched again.
  if (!manager_ && world.sceneName() != searchedScene_) {
    searchedScene_ = world.sceneName();
    manager_ = world.findObjectOfType<Race_Manager>();
  }
  // Comes before the early return, so the slot counts as used even when there is no race to
  // sample.
  clock_.taken(now);
  if (!manager_) return;
  const Race_Manager& rm = *manager_;
  const Complete_Level* cl = rm.CL.get();
  // rankingOf_ is only compared, never dereferenced; the component lookup is repeated only when
  // the level completion changes.
  if (cl != rankingOf_) {
    rankingOf_ = cl;
    ranking_ = cl ? cl->gameObject()->getComponent<Bike_Ranking>() : nullptr;
  }
  const int8_t rank = ranking_ ? (ranking_->aheadOfOpponent ? 1 : 2) : 0;
  samples_.push_back({now, world.time().time, rm.raceTimer, world.time().timeScale, cl ? cl->lives : 0, rm.startIndex,
                      cl ? cl->levelIndex + 1 : 0, rm.raceStarted, rm.screenShown(), rank});
  for (Opponent& o : opponents_) {
    const AI_Movement* ai = o.ai.get();
    // An opponent that is gone or inactive keeps its entry and earlier samples but gains no new
    // ones.
    if (!ai || !ai->gameObject()->activeInHierarchy()) continue;
    const engine::Vector3 p = ai->transform().position();
    o.samples.push_back({now, world.time().time, p.x, p.y, p.z, ai->myBC ? ai->myBC->speed : 0.0f, ai->currentIndex,
                         ai->completedRace});
  }
  // A pass adds at most one sample to each opponent, so the length of samples_ decides for all
  // lists, and they are thinned together to share one step.
  if (samples_.size() >= clock_.limit()) {
    clock_.coarsen();
    clock_.thin(samples_);
    for (Opponent& o : opponents_) clock_.thin(o.samples);
  }
}

nlohmann::json RaceTelemetry::report() const {
  // Null needs both to be missing: with an event list but no samples, the report has an empty
  // "samples" array.
  if (samples_.empty() && !events_) return nullptr;
  nlohmann::json list = nlohmann::json::array();
  // Rank 0 becomes a JSON null under "position"; the other ranks become the strings "1" and "2".
  for (const Sample& s : samples_)
    list.push_back({{"t", s.gameT},
                    {"realT", s.t},
                    {"raceStarted", s.raceStarted},
                    {"raceTimer", s.raceTimer},
                    {"lives", s.lives},
                    {"startIndex", s.startIndex},
                    {"timeScale", s.timeScale},
                    {"screen", s.screen},
                    {"level", s.level},
                    {"position", s.rank == 0 ? nlohmann::json(nullptr) : nlohmann::json(s.rank == 1 ? "1" : "2")}});
  nlohmann::json events = nlohmann::json::array();
  if (events_)
    for (const RaceEvent& e : events_->events()) events.push_back({{"t", e.t}, {"event", e.what}, {"detail", e.detail}});
  return {{"samples", list}, {"events", events}};
}

nlohmann::json RaceTelemetry::opponentsReport() const {
  nlohmann::json list = nlohmann::json::array();
  for (const Opponent& o : opponents_) {
    nlohmann::json samples = nlohmann::json::array();
    for (const OpponentSample& s : o.samples)
      samples.push_back({{"t", s.gameT},
                         {"realT", s.t},
                         {"position", {s.x, s.y, s.z}},
                         {"speed", s.speed},
                         {"currentIndex", s.currentIndex},
                         {"completedRace", s.completedRace}});
    nlohmann::json resets = nlohmann::json::array();
    for (const OpponentReset& r : o.resets) resets.push_back({{"t", r.gameT}, {"currentIndex", r.currentIndex}});
    list.push_back({{"name", o.name}, {"path", o.path}, {"resetCount", o.resetsSeen}, {"samples", samples}, {"resets", resets}});
  }
  return list;
}

}  // namespace game
