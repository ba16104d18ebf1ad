// A rock that spins itself the moment it is shown: released by a trigger, or
// thrown by an eruption as a fresh copy.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class Volcano_Rock : public engine::Component {
 public:
  // --- settings ---
  float minScale = 1;    // smallest scale a designer meant for it (not read by the rock)
  float maxScale = 1;    // largest scale (not read by the rock)
  float throwForce = 0;  // N·m·s of spin impulse per unit of the random axis, any sign

  // The random axis of a shown rock's spin (x, y, z drawn in that order), -1..1 each.
  static engine::Vector3 drawSpin();

  void reflect(engine::Reflector& r) override;
  void onEnabled() override;
};

}  // namespace game
