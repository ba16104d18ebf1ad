// A spawner at the top of a slope: every `timeGap` seconds it lets one stone
// of random size roll down, until `maxStones` have gone. A new attempt at its
// level (Restart) clears its stones and starts the slide again.
// With a `reach`, a stone due while the player's bike (the object tagged
// "Player") is farther than that from the spawner is not made: it is drawn
// (its size, its log line and its event) and counted as gone, on the same
// clock as one made, so the stones the bike meets are those of a spawner that
// made them all.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "game/hazards/PlayerReach.h"

namespace game {

class Land_Slide : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::GameObject> stonePrefab;  // template copied for each stone (with its rigid body)
  float timeGap = 1;                               // s between stones, >= 0
  engine::Vector2 stoneSize = {1, 1};              // x: smallest scale, y: largest scale
  int32_t maxStones = 0;                           // stones left to spawn, >= 0
  float stoneLife = 5;                             // s each stone exists
  float reach = 0;                                 // m from the spawner within which its stones are made; 0 = always

  // --- run-time state ---
  float timer = 0;                                 // s to the next stone

  // Every stone it let go removed, and the slide from its first stone again.
  void Restart();

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onPhysicsStep() override;

 private:
  int32_t stonesPerSlide_ = 0;                          // maxStones as the scene set it
  std::vector<engine::Handle<engine::GameObject>> stones_;  // the stones let go, live or already gone
  PlayerReach bike_;                               // where the player's bike is against `reach`
};

}  // namespace game
