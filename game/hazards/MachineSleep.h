// On a machine its animator moves (a swinging log, a crusher): while the
// player's bike is farther than `reach`, its pose waits (Animator::poseSkipped)
// and the machine stands still where it was. Its animator's clock runs on, so
// the first frame the bike is within reach the machine stands where it would
// have stood had it moved all along, and moves on from there as always.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "game/hazards/PlayerReach.h"

namespace engine {
class Animator;
}

namespace game {

class MachineSleep : public engine::Component {
 public:
  // --- settings ---
  float reach = 120;      // m from the machine within which it moves, > 0

  // --- run-time state ---
  bool asleep = false;    // its pose waited this frame

  void reflect(engine::Reflector& r) override;
  void onFrame() override;
  void onDisabled() override;

 private:
  engine::Handle<engine::Animator> animator_;  // the animator on this object, found at first use
  PlayerReach bike_;                           // where the player's bike is against `reach`
};

}  // namespace game
