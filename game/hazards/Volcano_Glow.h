// Makes a volcano's lava pulse: drives its material's "_EmissionIntensity"
// up and down between two bounds at a steady rate.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class Volcano_Glow : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<engine::MeshRenderer> thisMat;  // the lava's renderer, whose material glows
  float minIntensity = 1.0f;                     // lowest emission intensity
  float maxIntensity = 3.0f;                     // highest emission intensity
  float glowSpeed = 10.0f;                       // intensity units per second

  // --- run-time state ---
  float f = 0;                                   // current intensity
  int32_t dir = 1;                               // +1 rising, -1 falling

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
};

}  // namespace game
