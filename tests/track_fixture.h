// Shared set-up of the track tests: scenes with one recipe level, and a log
// of the trigger volumes a bike enters.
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

}  // namespace track_test
