// A roadside camera that keeps looking at a bike and, while it is the one on
// screen, can zoom in a step each frame down to its narrowest field of view.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

namespace game {

class followCam : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<engine::GameObject> target;   // the bike looked at (set at start, then by a speed-probe trigger)
  bool allowZoom = false;                      // zoom in while displayed
  float zoomSpeed = 1.0f;                      // deg of field of view taken off per frame (not per second), >= 0
  float minCamFOV = 14.0f;                     // deg, zooming stops at the first value not above this
  bool cameraBeingDisplayed = false;           // this camera is on screen (set by the scene or its animations)
  float initPOV = 0;                           // deg, the field of view at start
  engine::Handle<engine::Camera> thisCam;      // the camera on this object

  // Puts the field of view back to initPOV.
  void ResetZoom();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
};

}  // namespace game
