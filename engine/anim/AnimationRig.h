// What an animator drives: a figure that turns the animator's state and
// parameters into a pose, and afterwards bends its limbs to the IK goals.
// Implemented by a component on the animator's object.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Animator;
enum class AvatarIKGoal : int;

class AnimationRig {
 public:
  virtual ~AnimationRig() = default;
  // Poses the bones from the animator's current (and fading-out) state and parameters.
  virtual void evaluatePose(const Animator& animator) = 0;
  // Where the pose just evaluated puts the end of a limb (world): the goal an
  // IK pass starts from, so a goal that is weighted but not set follows the pose.
  virtual bool animatedGoal(AvatarIKGoal goal, Vector3& position, Quaternion& rotation) const = 0;
  // Bends the limbs towards the animator's IK goals, by their weights.
  virtual void applyIK(const Animator& animator) = 0;
};

}  // namespace engine
