// Where the player hears the world from: the spatial sources are placed by
// their distance and direction from this object and pitched by their speed
// towards or away from it (doppler). One per scene, usually on the camera; the
// first active one is used. Without one, nothing is placed.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
 public:
  // Settings.
  float dopplerScale = 1;      // 0 = no doppler .. 1 = as sound in air, and more
  float speedOfSound = 343;    // world units/s

  void reflect(Reflector& r) override;
};

}  // namespace engine
