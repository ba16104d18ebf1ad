// An on-screen hold button of the riding controls. While a pointer holds it,
// its value ramps towards its direction (1 or -1) and back to 0 when released;
// the bike treats it as pressed only at exactly +-1.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace game {

class Bike_Device_Controller : public engine::Component, public engine::PointerHandler {
 public:
  float input = 0;        // current ramped value: 0..1 for direction 1, -1..0 otherwise
  float sensitivity = 3;  // 1/s, ramp speed (a full press takes 1/3 s)
  int direction = 1;      // 1 ramps 0..1; any other value ramps towards -1 and clamps to -1..0
  bool pressing = false;  // a pointer is down on the button

  // The button's pointer events (from the UI, or from bindings by these names).
  void OnPointerDown() { pressing = true; }
  void OnPointerUp() { pressing = false; }
  void onPointerDown(const engine::PointerEvent&) override { OnPointerDown(); }
  void onPointerUp(const engine::PointerEvent&) override { OnPointerUp(); }
  // Released and at rest (the race set-up calls it on every button).
  void InitializeInput();
  // The ramp for `dt` seconds (run once a physics step, so a hold ramps alike at any frame rate).
  void ramp(float dt);

  void reflect(engine::Reflector& r) override;
  void onPhysicsStep() override;
};

}  // namespace game
