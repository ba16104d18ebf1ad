#include "game/bike/RiderTelemetry.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "game/bike/BikeAnimation.h"

namespace game {

nlohmann::json riderSample(engine::World& world, const BikeControl& bike) {
  const BikeAnimation* rider = BikeAnimation::riderOf(world, bike);
  if (!rider) return nlohmann::json::object();
  const engine::Animator* a = rider->animator.get();
  return {{"timer", rider->timer}, {"animatorEnabled", a && a->enabled()}};
}

int riderCrashes(engine::World& world, const BikeControl& bike) {
  const BikeAnimation* rider = BikeAnimation::riderOf(world, bike);
  return rider ? rider->crashes : 0;
}

}  // namespace game
