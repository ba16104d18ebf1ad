// The data of one level: a child object of its mode scene carries one. The
// level builder fills the points, the intro shots and the nitro places from the
// level's track recipe; the star times, the reward and the name come from the
// scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class Level_Stats : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::GameObject> startPoint;   // where the player's bike is placed (position and Euler angles)
  engine::Handle<engine::GameObject> finishPoint;  // the finish, read by the ranking
  float timeFor3Stars = 0;                         // s, a finish at or under this earns three stars, >= 0
  float timeFor2Stars = 0;                         // s, two stars; Impossible: the clock starts at this + 5, >= 0
  int32_t levelCompletionReward = 0;               // coins for finishing, 0..kMaxContentCoins
  engine::Handle<engine::GameObject> camPos_1;     // first intro camera shot (position and rotation)
  engine::Handle<engine::GameObject> camPos_2;     // second intro camera shot
  engine::Handle<engine::GameObject> camPos_3;     // third intro camera shot
  std::string levelName;                           // shown in the Challenge intro
  std::vector<engine::Handle<engine::GameObject>> allNitros;  // the level's nitro pickups, re-shown on every attempt


  // --- run-time state ---
  bool hasLowestY = false;  // the level builder measured lowestY
  float lowestY = 0;        // m, world height of the lowest surface of the level a bike can ride on

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
