// A camera: the view from its object's pose (looking along +z), with a
// perspective field of view. Cameras draw in order of depth, lowest first.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class CameraClear : int { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

class Camera : public Component {
 public:
  // Settings.
  float fieldOfView = 60;                   // deg, vertical, 1..179
  float nearClip = 0.1f;                    // m, > 0
  float farClip = 1000;                     // m, > nearClip
  CameraClear clearFlags = CameraClear::Sky; // what fills the view before drawing
  Color backgroundColor = {0.45f, 0.62f, 0.85f, 1};  // clear colour (and horizon of the sky)
  float depth = 0;                          // draw order; higher draws later, on top
  float viewportX = 0;                      // 0..1, left edge of the view on the screen
  float viewportY = 0;                      // 0..1, bottom edge
  float viewportWidth = 1;                  // 0..1 of the screen width
  float viewportHeight = 1;                 // 0..1 of the screen height

  void reflect(Reflector& r) override;
};

}  // namespace engine
