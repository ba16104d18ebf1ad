// Moves the menu's background with the device's tilt or, on a desktop, with
// the mouse: three scenery layers and the UI layer shift by different
// amounts, or the camera itself turns. Without a tilt sensor the pointer's
// place on the screen stands in for the tilt (-1 at the left edge, +1 at the right).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class Menu_Parralex : public engine::Component {
 public:
  // --- settings (the scene) ---
  engine::Handle<engine::GameObject> lastLayer;   // farthest scenery layer
  engine::Handle<engine::GameObject> midLayer;    // middle layer
  engine::Handle<engine::GameObject> firstLayer;  // nearest layer
  engine::Handle<engine::GameObject> uiLayer;     // UI layer
  float lastincreaseMultiplier = 0;               // m per unit of tilt, far layer
  float middleincreaseMultiplier = 0;             // m per unit of tilt, middle layer; deg of yaw in camera mode
  float firstincreaseMultiplier = 0;              // m per unit of tilt, near layer
  float uiIncreasedMultiplier = 0;                // m per unit of tilt, UI layer
  bool CamMode = false;                           // turn the camera instead of moving layers
  engine::Handle<engine::GameObject> mainCamera;  // the camera turned in camera mode

  // --- run-time state ---
  bool onAndroid = false;                         // the tilt drives the movement (set at start)
  engine::Vector3 initLLPos;                      // m, far layer's world position at start
  engine::Vector3 initMLPos;                      // m, middle layer's
  engine::Vector3 initFLPos;                      // m, near layer's
  engine::Vector3 initUIPos;                      // m, UI layer's
  engine::Vector3 initCamRot;                     // deg, the camera's local Euler angles at start

  // The tilt used this frame: the sensor's when it reads, else the pointer's.
  static engine::Vector3 tilt();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
};

}  // namespace game
