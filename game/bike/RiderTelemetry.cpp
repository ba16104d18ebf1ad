/*
 * Finds the bike's rider once, at construction, and on each sample copies its current state into a
 * plain value.
 */
#include "game/bike/RiderTelemetry.h"

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "game/bike/BikeAnimation.h"

namespace game {

RiderTelemetry::RiderTelemetry(engine::World& world, const BikeControl& bike)
    : rider_(BikeAnimation::riderOf(world, bike)) {}

RiderSample RiderTelemetry::sample() const {
  const BikeAnimation* rider = rider_.get();
  // The default sample has present false and zeros elsewhere.
  if (!rider || !rider->gameObject()->activeInHierarchy()) return {};
  const engine::Animator* a = rider->animator.get();
  return {true, rider->timer, a && a->enabled(), rider->crashes};
}

}  // namespace game
