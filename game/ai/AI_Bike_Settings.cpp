/*
 * Holds the tuning AI_Movement reads for an opponent: setUp() copies one difficulty level into the
 * rider and its bike, and ManageSpeed() asks for a cap factor each time it picks a throttle.
 */
#include "game/ai/AI_Bike_Settings.h"

#include "engine/core/Reflect.h"

namespace game {

void AI_Bike_Settings::difficultyVariables::reflect(engine::Reflector& r) {
  r.field("name", name);
  r.field("waitTime", waitTime, engine::Limits::nonNegative(600));
  r.field("nodeFollowDistance", nodeFollowDistance, engine::Limits::nonNegative(1000));
  // The multipliers must stay positive because setUp() multiplies the bike's own settings by them.
  r.field("maxSpeedMultiplier", maxSpeedMultiplier, engine::Limits::positive(10));
  r.field("enginePowerMultiplier", enginePowerMultiplier, engine::Limits::positive(10));
  r.field("tyresStiffnessMultiplier", tyresStiffnessMultiplier, engine::Limits::positive(10));
}

void AI_Bike_Settings::reflect(engine::Reflector& r) {
  r.field("difficultyLevels", difficultyLevels);
  r.field("Steer_Less_2", Steer_Less_2, engine::Limits::nonNegative(10));
  r.field("Steer_Less_4", Steer_Less_4, engine::Limits::nonNegative(10));
  r.field("Steer_Less_6", Steer_Less_6, engine::Limits::nonNegative(10));
  r.field("Steer_Less_8", Steer_Less_8, engine::Limits::nonNegative(10));
  r.field("Steer_Less_10", Steer_Less_10, engine::Limits::nonNegative(10));
  r.field("Steer_More_10", Steer_More_10, engine::Limits::nonNegative(10));
}

float AI_Bike_Settings::factorForSteer(float s) const {
  if (s <= 0.2f) return Steer_Less_2;
  if (s <= 0.4f) return Steer_Less_4;
  if (s <= 0.6f) return Steer_Less_6;
  if (s <= 0.8f) return Steer_Less_8;
  if (s <= 1.0f) return Steer_Less_10;
  return Steer_More_10;
}

}  // namespace game
