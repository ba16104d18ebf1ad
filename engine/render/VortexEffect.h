// Screen effect on a camera: swirls the picture about a centre by `angle`
// (the underwater effect swings it to and fro). Switched with the
// component's enabled flag.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class VortexEffect : public Component {
 public:
  // Settings.
  float angle = 0;                   // deg, twist at the centre; fades to 0 at `radius`; sign = direction
  Vector2 center = {0.5f, 0.5f};     // 0..1 of the screen, y up
  Vector2 radius = {0.4f, 0.4f};     // 0..1 of the screen, reach of the twist along x and y

  void reflect(Reflector& r) override;
};

}  // namespace engine
