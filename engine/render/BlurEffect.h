// Screen effect on a camera: blurs the drawn picture. Switched with the
// component's enabled flag.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class BlurEffect : public Component {
 public:
  // Settings.
  float radius = 3;      // px of the 720-line reference picture, >= 0
  int iterations = 2;    // blur passes, 1..4

  void reflect(Reflector& r) override;
};

}  // namespace engine
