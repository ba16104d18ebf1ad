// The bike's audible and visible feedback, called at fixed points of its
// physics step: brake lights, the three-layer engine sound, the gear-change
// and collision sounds, the nitro sound and exhaust, and a particle-and-sound
// object at each wheel chosen by the surface under it. Nothing here feeds
// back into the simulation.
#pragma once

#include <cstddef>

#include "game/bike/BikeControl.h"

namespace engine {
struct WheelHit;
}

namespace game {

struct BikeEffects {
  // Brake lights glow (intensity 8) while braking or standing and fade while riding.
  static void brakeLights(BikeControl& bike);
  // Nitro loop and exhaust, once per wheel pass: up while a burst runs, down otherwise.
  static void nitro(BikeControl& bike, bool burst, float dt);
  // Wheel `i` touches the ground: its effect object (made on first contact), clip, colour, emission, volume.
  static void wheelOnGround(BikeControl& bike, size_t i, const engine::WheelHit& hit, float dt);
  // Wheel `i` is in the air (for `dt` s more): its particles stop, the tyres fall quiet.
  static void wheelInAir(BikeControl& bike, size_t i, float dt);
  // Wheel `i` on the ground: the rear wheel's rolling and slipping sound by its ground's tag.
  static void tyres(BikeControl& bike, size_t i, const engine::WheelHit& hit);
  // Wheel `i` touched down: after a jump, the suspension thumps (louder for a longer fall).
  static void landed(BikeControl& bike, size_t i, const engine::WheelHit& hit);
  // The wind past the player's rider, rising with speed (every physics step).
  static void wind(BikeControl& bike);
  // The three engine layers, at the end of every physics step (their load first).
  static void engineSound(BikeControl& bike);
  // An opponent's sources are placed in space (distance, direction, doppler); the player's are not.
  static void placeSounds(BikeControl& bike);
  // The layers' load: their crossfade from the on- to the off-throttle take follows the throttle.
  static void engineLoad(BikeControl& bike);
  // An accepted gear change.
  static void gearChange(BikeControl& bike);
  // The body started touching another.
  static void collision(BikeControl& bike);

 private:
  // The effect object of wheel `i` with its sound and particles; made from the template when
  // `create` is set and the slot is empty. Null when there is none.
  static BikeControl::WheelEffect* effectOf(BikeControl& bike, size_t i, bool create);
};

}  // namespace game
