/*
 * Polls the animator each frame and, on the first frame it is found at rest, writes a random
 * number to its integer parameter. A flag then blocks further picks until the animator is seen
 * outside the rest state. The two forced operations bypass this poll: they play the rest state
 * directly and write a fixed parameter.
 */
#include "game/menu/Rider_Idles_Garage.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

namespace {
constexpr char kRest[] = "No_Animation";
constexpr char kParameter[] = "RiderAnimation";
}  // namespace

void Rider_Idles_Garage::reflect(engine::Reflector& r) {
  r.field("calledOnce", calledOnce);
  r.operation("ForceResetAnimation", [this] { ForceResetAnimation(); });
  r.operation("ForcedStopAnimation", [this] { ForcedStopAnimation(); });
}

void Rider_Idles_Garage::onStarted() {
  // The animator is on this object, or on the figure below it.
  thisAnima = gameObject()->getComponent<engine::Animator>();
  if (!thisAnima) thisAnima = gameObject()->getComponentInChildren<engine::Animator>(true);
}

void Rider_Idles_Garage::onFrame() {
  if (!thisAnima) return;
  if (thisAnima->isInState(kRest)) {
    if (!calledOnce) {
      // Both bounds are included, so the draw is one of 0, 1, 2, 3, 4 or 5.
      thisAnima->setInteger(kParameter, std::uniform_int_distribution<int>(0, 5)(rng_));
      calledOnce = true;
      picks_++;
    }
  } else {
    // Leaving rest re-arms the pick; without this only the first rest would get one.
    calledOnce = false;
  }
}

void Rider_Idles_Garage::ForceResetAnimation() {
  if (!thisAnima) return;
  thisAnima->play(kRest);
  thisAnima->setInteger(kParameter, 0);
}

void Rider_Idles_Garage::ForcedStopAnimation() {
  if (!thisAnima) return;
  thisAnima->play(kRest);
  thisAnima->setInteger(kParameter, -1);
}

}  // namespace game
