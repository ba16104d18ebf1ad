// Whether the player's bike (an object tagged "Player") is within a distance
// of a point: how a hazard far from the bike tells that what it would do now
// cannot meet the bike. The bike is looked for (at most once a second) until
// found, then kept while it lives; with no bike found, or the bike hidden,
// everything counts as within reach, so a hazard works as if it had none.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace game {

class PlayerReach {
 public:
  // False only when `reach` > 0 and the bike is shown and farther than `reach` m from `at` (world).
  bool within(engine::World& world, const engine::Vector3& at, float reach);

 private:
  engine::Handle<engine::GameObject> bike_;  // an object of the player's bike, once found
  double lookedAt_ = -1e9;                   // s of game time the bike was last looked for
};

}  // namespace game
