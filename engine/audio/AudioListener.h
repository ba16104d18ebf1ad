// Where the player hears the world from: the spatial sources are placed by
// their distance and direction from this object and pitched by their speed
// towards or away from it (doppler). One per scene, usually on the camera; the
// first active one is used. Without one, nothing is placed. A listener among
// walls (a canyon) may give the mix a short echo.
#pragma once

#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
 public:
  // Settings.
  float dopplerScale = 1;      // 0 = no doppler .. 1 = as sound in air, and more
  float speedOfSound = 343;    // world units/s
  float echoDelay = 0;         // s after which the walls around send the engines and the world back; 0 = none
  float echoGain = 0;          // 0..1, the echo's level

  void reflect(Reflector& r) override;
};

}  // namespace engine
