// A trigger volume at a big jump's lip that puts a roadside follow camera on
// screen while the player's bike flies the gap: from the moment the bike
// passes the trigger until it has been back on its wheels for a moment, or
// for `showFor` s at most. The follow camera (followCam, zooming in while it is
// displayed) draws over the chase camera by its depth; hidden, it is switched
// off and its zoom put back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class BikeControl;
class followCam;

class JumpCamera : public engine::Component {
 public:
  // --- settings ---
  engine::Handle<followCam> view;  // the roadside camera shown (its object carries a Camera)
  float showFor = 2.5f;            // s, the longest it stays on screen, > 0
  float landedFor = 0.35f;         // s the bike must be back on its wheels before it hands back, >= 0

  // --- run-time state ---
  float shownFor = -1;             // s it has been on screen; < 0 while hidden
  float groundedFor = 0;           // s the bike has been on its wheels since it took off

  // Puts the camera away (the chase camera shows again).
  void Hide();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;
  void onFrame() override;
  void onDisabled() override;

 private:
  engine::Handle<BikeControl> bike_;  // the bike being followed
  bool airborne_ = false;             // the bike has left the ground since the camera came on
  float wideFov_ = 0;                 // deg, the camera's field of view before any zoom (0: not known yet)
};

}  // namespace game
