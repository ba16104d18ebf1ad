// Screen effect on a camera: saturation, contrast, brightness and a tint of
// the drawn picture. Switched with the component's enabled flag.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class ColorCorrectionEffect : public Component {
 public:
  // Settings.
  float saturation = 1;          // 0 = grey, 1 = unchanged, > 1 = stronger colours
  float contrast = 1;            // 1 = unchanged
  float brightness = 1;          // factor on the colour, 1 = unchanged
  Color tint = Color::white();   // multiplied into the picture

  void reflect(Reflector& r) override;
};

}  // namespace engine
