// Shared set-up of the track tests: scenes with one recipe level, and a
// scripted rider that follows a level's racing line with the keyboard axes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/race/Level_Stats.h"
#include "game/track/TrackRecipe.h"

namespace track_test {

// A scene with one level object "Level_1" (active unless `active` is false)
// carrying Level_Stats and a TrackRecipe with `recipe`'s fields.
inline nlohmann::json levelScene(const nlohmann::json& recipe, bool active = true) {
  nlohmann::json r = {{"type", "TrackRecipe"}};
  r.update(recipe);
  return {{"objects",
           {{{"name", "Level_1"},
             {"active", active},
             {"components", {{{"type", "Level_Stats"}, {"timeFor3Stars", 30}, {"timeFor2Stars", 40}}, r}}}}}};
}

// Remembers the tags of the trigger volumes its object enters, with the time.
class TriggerLog : public engine::Component {
 public:
  struct Entry {
    std::string tag;  // the volume's tag
    std::string name; // the volume's object name
    double time;      // s of game time
  };
  std::vector<Entry> entries;  // in order
  void onEnteredTrigger(const engine::TriggerInfo& info) override {
    entries.push_back({info.otherTag, info.otherObject ? info.otherObject->name() : "", time().time});
  }
  bool entered(const std::string& tag) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag == tag; });
  }
};

// A blind line rider for tests that want the bike on the line whatever stands
// on it (to be hit by a hazard): the automatic rider would wait or swerve.
// Rides a bike along a racing line with the "Vertical" and "Horizontal" axes:
// aims at the line a little ahead and holds the speed the line suggests.
class LineRider {
 public:
  explicit LineRider(const std::vector<game::RacingNode>& line) : line_(line) {}

  void step(const game::BikeControl& bike) {
    auto& input = engine::Input::instance();
    const engine::Vector3 p = bike.transform().position();
    // Move on past the nodes that are close or behind.
    while (next_ + 1 < line_.size()) {
      const engine::Vector3 to = line_[next_].position - p;
      const engine::Vector3 seg = line_[next_ + 1].position - line_[next_].position;
      if (to.magnitude() < 4 || engine::Vector3::dot(to, seg) < 0) ++next_;
      else break;
    }
    const float kmh = bike.speed / 2.7f * 3.6f;
    // Aim further ahead the faster it goes.
    const float look = std::max(7.0f, kmh / 3.6f * 0.55f);
    engine::Vector3 aim = line_[next_].position;
    float walked = engine::Vector3::distance(p, aim);
    for (size_t k = next_ + 1; k < line_.size() && walked < look; ++k) {
      walked += engine::Vector3::distance(line_[k - 1].position, line_[k].position);
      aim = line_[k].position;
    }
    const engine::Vector3 fwd = bike.transform().forward();
    const float off = engine::mathf::shortestDifference(std::atan2(fwd.x, fwd.z) * engine::kRad2Deg,
                                                        std::atan2(aim.x - p.x, aim.z - p.z) * engine::kRad2Deg);
    input.setAxis("Horizontal", engine::mathf::clamp(off / 10, -1.0f, 1.0f));
    // The slowest speed asked for over the next 20 m.
    float target = line_[next_].speedKmh;
    float ahead = engine::Vector3::distance(p, line_[next_].position);
    for (size_t k = next_ + 1; k < line_.size() && ahead < 20; ++k) {
      ahead += engine::Vector3::distance(line_[k - 1].position, line_[k].position);
      target = std::min(target, line_[k].speedKmh);
    }
    // Throttle eased in towards the target so the bike meets a jump's speed
    // without overshooting it; the brake only when well above it.
    input.setAxis("Vertical", kmh > target + 6 ? -1.0f : engine::mathf::clamp((target - kmh) / 4, 0.0f, 1.0f));
    slowest_ = std::min(slowest_, kmh);
  }
  size_t nodeIndex() const { return next_; }

 private:
  const std::vector<game::RacingNode>& line_;
  size_t next_ = 0;
  float slowest_ = 1e9f;
};

}  // namespace track_test
