// A light: the sun (directional) or a point light such as a brake light.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType : int { Directional = 0, Point = 1, Spot = 2 };

class Light : public Component {
 public:
  LightType type = LightType::Point;  // kind of light
  Color color = Color::white();       // colour of the light
  float intensity = 1;                // brightness factor, >= 0
  float range = 10;                   // m, reach of point and spot lights
  float spotAngle = 30;               // deg, full cone angle of spot lights
  bool shadows = false;               // casts shadows (the sun at high quality)
  void reflect(Reflector& r) override;
};

}  // namespace engine
