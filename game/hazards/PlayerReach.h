// Whether the player's bike (an object tagged "Player") is within a distance
// of a point: how a hazard far from the bike tells that what it would make now
// cannot meet the bike, so it draws it without making it. The bike is looked
// for until found, then kept while it lives.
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
  // True when `reach` <= 0 (no limit), or the bike is shown and within `reach` m of `at` (world).
  bool within(engine::World& world, const engine::Vector3& at, float reach);

 private:
  engine::Handle<engine::GameObject> bike_;  // an object of the player's bike, once found
};

}  // namespace game
