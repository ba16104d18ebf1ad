// Steps every enabled animator once per frame, after the late-frame hooks
// (one marked `inPhysicsStep`: once per physics step, after the step's physics):
// state machine, pose, the onSolveIK pass and the IK bend, in that order.
#pragma once

#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/World.h"

namespace engine {

class Animator;

class AnimationSystem : public WorldSystem {
 public:
  explicit AnimationSystem(World& world) : world_(world) {}

  void add(Animator* a);
  void remove(Animator* a);
  size_t count() const { return animators_.size(); }

  // WorldSystem.
  void lateFrame() override;
  void physicsStep(float dt) override;

 private:
  World& world_;                              // the world whose frame time drives the animators
  std::vector<Handle<Animator>> animators_;   // enabled animators, in the order they were enabled
  std::vector<Handle<Animator>> pass_;        // the animators of the running pass (reused, no allocation per frame)
};

}  // namespace engine
