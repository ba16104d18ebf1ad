#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace engine {

void AnimationSystem::add(Animator* a) {
  for (auto& h : animators_)
    if (h.get() == a) return;
  animators_.emplace_back(a);
}

void AnimationSystem::remove(Animator* a) {
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(),
                                  [a](const Handle<Animator>& h) { return !h || h.get() == a; }),
                   animators_.end());
}

void AnimationSystem::lateFrame() {
  // A copy: an animator's IK pass may enable or disable animators.
  std::erase_if(animators_, [](const Handle<Animator>& h) { return !h; });
  pass_.assign(animators_.begin(), animators_.end());
  const float dt = world_.time().deltaTime;
  const float realDt = world_.time().unscaledDeltaTime;
  for (auto& h : pass_) {
    Animator* a = h.get();
    if (a && a->isActiveAndEnabled() && !a->inPhysicsStep) a->update(a->unscaledTime ? realDt : dt);
  }
}

void AnimationSystem::physicsStep(float dt) {
  std::erase_if(animators_, [](const Handle<Animator>& h) { return !h; });
  pass_.assign(animators_.begin(), animators_.end());
  for (auto& h : pass_) {
    Animator* a = h.get();
    if (a && a->isActiveAndEnabled() && a->inPhysicsStep) a->update(dt);
  }
}

}  // namespace engine
