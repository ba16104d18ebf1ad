// A spawner at the top of a slope: every `timeGap` seconds it lets one stone
// of random size roll down, until `maxStones` have gone. It produces its
// stones once for the life of its object; a retry does not restart it.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class Land_Slide : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::GameObject> stonePrefab;  // template copied for each stone (with its rigid body)
  float timeGap = 1;                               // s between stones, >= 0
  engine::Vector2 stoneSize = {1, 1};              // x: smallest scale, y: largest scale
  int32_t maxStones = 0;                           // stones left to spawn, >= 0
  float stoneLife = 5;                             // s each stone exists

  // --- run-time state ---
  float timer = 0;                                 // s to the next stone

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  void onFrame() override;
};

}  // namespace game
