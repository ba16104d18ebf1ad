#include "game/bike/logHitter.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

void logHitter::reflect(engine::Reflector& r) {
  r.field("direction", direction);
  r.field("thisAnime", thisAnime);
}

void logHitter::onStarted() { thisAnime.reset(gameObject()->getComponent<engine::Animator>()); }

void logHitter::Restart() {
  engine::Animator* a = thisAnime ? thisAnime.get() : gameObject()->getComponent<engine::Animator>();
  if (a && !a->defaultState.empty()) a->play(a->defaultState);
}

void logHitter::onFrame() {
  // Without an animator the direction stays as the scene set it.
  if (engine::Animator* a = thisAnime.get()) direction = a->isInState("Logs_R") ? -1 : 1;
}

}  // namespace game
