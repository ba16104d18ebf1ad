// On the chase camera's object in scenes that use it: while the countdown
// runs, each number it shows gets its own slow framing and easing rate in the
// Camera_SE beside it; at the start signal the saved ones come back.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/race/Camera_SE.h"

namespace game {

class Race_Manager;

class Camera_SE_Mod : public engine::Component {
 public:
  using bcVars = Camera_SE::bcVars;

  // --- fields, in declaration order (scene settings and run-time state) ---
  engine::Handle<Camera_SE> theCSE;          // the framing effects on this object, found at start
  std::vector<bcVars> moddedStartValues;     // countdown framings: entry i while the countdown shows i + 1 (3 entries)
  bcVars originalValues;                     // Camera_SE's slow framing, saved at start
  float moddedSmoothSpeed = 0;               // 1/s, easing rate during the countdown
  float origSmoothSpeed = 0;                 // 1/s, Camera_SE's easing rate, saved at start
  engine::Handle<Race_Manager> theRM;        // the race whose countdown is followed; found when empty

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  bool reportedMissingEntry_ = false;  // the error line for a countdown number without a framing was written
};

}  // namespace game
