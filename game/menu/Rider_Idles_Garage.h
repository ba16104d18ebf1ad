// The garage rider's idles: each time its animator is back in the resting
// state "No_Animation" it picks one of six idles at random, once per rest.
#pragma once

#include <random>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Animator;
}

namespace game {

class Rider_Idles_Garage : public engine::Component {
 public:
  // --- run-time state ---
  engine::Handle<engine::Animator> thisAnima;  // the animator on this object or the figure below it (found at start)
  bool calledOnce = false;                     // an idle was picked for the current rest

  // Back to rest with parameter 0 (the outfit changed).
  void ForceResetAnimation();
  // Back to rest with parameter -1 (no more idles).
  void ForcedStopAnimation();
  // Idles picked so far (for the run report and tests).
  int picks() const { return picks_; }

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  std::mt19937 rng_{std::random_device{}()};  // the idle picks
  int picks_ = 0;                              // idles picked
};

}  // namespace game
