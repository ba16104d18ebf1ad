#include "game/hazards/PlayerReach.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

bool PlayerReach::within(engine::World& world, const engine::Vector3& at, float reach) {
  if (reach <= 0) return true;
  const double now = world.time().time;
  if (!bike_ && (now - lookedAt_ >= 1 || now < lookedAt_)) {
    bike_ = world.findWithTag("Player");
    lookedAt_ = now;
  }
  const engine::GameObject* b = bike_.get();
  return !b || !b->activeInHierarchy() || engine::Vector3::distance(b->transform().position(), at) <= reach;
}

}  // namespace game
