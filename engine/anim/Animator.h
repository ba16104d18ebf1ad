// The animator: float, bool and int parameters, a state machine of named
// states with conditional transitions, and inverse-kinematics goals for both
// hands and feet. Each frame the animation system advances it, lets the rig on
// its object pose the bones, asks the object's components for IK goals
// (onSolveIK) and lets the rig bend the limbs to them. Disabling the
// component stops all of that and leaves the bones where they are.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class Reflector;
class AnimationRig;

// The four IK goals (values as the game's scenes write them).
enum class AvatarIKGoal : int { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

enum class AnimatorParameterType : int { Float = 0, Int = 1, Bool = 2 };

// A parameter the animator declares, with its starting value.
struct AnimatorParameter {
  std::string name;                                // name used by code and conditions
  AnimatorParameterType type = AnimatorParameterType::Float;  // kind of value
  float value = 0;                                 // starting value (bool: 0/1, int: whole number)
  void reflect(Reflector& r);
};

enum class AnimatorConditionMode : int { If = 0, IfNot = 1, Greater = 2, Less = 3, Equals = 4, NotEqual = 5 };

// One test of a transition against a parameter.
struct AnimatorCondition {
  std::string parameter;                          // parameter tested
  AnimatorConditionMode mode = AnimatorConditionMode::If;  // If/IfNot for bools, comparisons for numbers
  float threshold = 0;                            // compared value for Greater/Less/Equals/NotEqual
  void reflect(Reflector& r);
};

// Leaves a state for `to` when every condition holds (and the exit time has passed).
struct AnimatorTransition {
  std::string to;                            // name of the destination state
  std::vector<AnimatorCondition> conditions; // all must hold; none = leaves as soon as allowed
  float duration = 0.15f;                    // s, cross-fade from the old pose to the new one, >= 0
  float exitTime = -1;                       // normalised time of the state before which it may not fire; < 0 = any time
  void reflect(Reflector& r);
};

struct AnimatorState {
  std::string name;                             // the state's name, as queried and played
  float length = 1;                             // s, one cycle at speed 1 (for normalised time), > 0
  float speed = 1;                              // playback rate factor, >= 0
  bool loop = true;                             // normalised time wraps (else it stops at 1)
  std::vector<AnimatorTransition> transitions;  // tried in order every update
  void reflect(Reflector& r);
};

// Where an IK goal is and how much it counts.
struct IKGoal {
  Vector3 position;            // m, world
  Quaternion rotation;         // world
  float positionWeight = 0;    // 0..1, 0 = the pose's own position
  float rotationWeight = 0;    // 0..1, 0 = the pose's own rotation
};

class Animator : public Component {
 public:
  // Settings.
  std::vector<AnimatorParameter> parameters;  // declared parameters with starting values
  std::vector<AnimatorState> states;          // the state machine; the first is entered unless defaultState names another
  std::vector<AnimatorTransition> anyStateTransitions;  // tried from every state (not to the state itself)
  std::string defaultState;                   // state entered at start; empty = the first
  float speed = 1;                            // playback rate factor of the whole animator, >= 0
  bool ikPass = true;                         // onSolveIK is called and the rig bends to the goals
  bool unscaledTime = false;                  // advances on real frame time, so it plays while the game is paused
  bool inPhysicsStep = false;                 // advances once a physics step (by the step) instead of once a frame:
                                              // for what moves into the ride (a swinging log), alike at any frame rate

  // Run-time state.
  bool poseSkipped = false;                   // set by game code for a figure no one sees: states and times run on,
                                              // the rig's pose, the goals and IK wait (the bones stay); the next
                                              // update without it poses the figure for the moment it has reached

  void reflect(Reflector& r) override;
  void onCreated() override;
  void onEnabled() override;
  void onDisabled() override;
  void onDestroyed() override;

  // Parameters. Unknown names log one line (once per name) and read as 0 / false.
  void setFloat(const std::string& name, float v);
  void setBool(const std::string& name, bool v);
  void setInteger(const std::string& name, int v);
  float getFloat(const std::string& name) const;
  bool getBool(const std::string& name) const;
  int getInteger(const std::string& name) const;
  bool hasParameter(const std::string& name) const { return indexOf(name) >= 0; }

  // States.
  // Enters a state by name, cross-fading over `fadeSeconds`; false (and one log line) for an unknown name.
  bool play(const std::string& state, float fadeSeconds = 0);
  const std::string& currentStateName() const;
  // Index into `states` of the current state (-1 = none) and of the state fading out (-1 = none),
  // for rigs that look their clips up once per state rather than by name every frame.
  int currentStateIndex() const { return current_; }
  int previousStateIndex() const { return previousStateName().empty() ? -1 : previous_; }
  bool isInState(const std::string& name) const { return currentStateName() == name; }
  float stateTime() const { return stateTime_; }        // s in the current state, scaled by speeds
  float normalizedTime() const;                          // cycles of the current state (looped: fraction 0..1)
  // The state fading out (empty when none) and how far the fade has gone, 0..1 (1 = fully the current state).
  const std::string& previousStateName() const;
  float previousStateTime() const { return prevTime_; }  // s in the state fading out
  float blendWeight() const;

  // IK goals, world space; weights clamp to 0..1 and keep their values until changed. Each update
  // first puts every goal's position and rotation where the pose has that hand or foot.
  void setIKPosition(AvatarIKGoal g, const Vector3& p) { goal(g).position = p; }
  void setIKRotation(AvatarIKGoal g, const Quaternion& q) { goal(g).rotation = q; }
  void setIKPositionWeight(AvatarIKGoal g, float w) { goal(g).positionWeight = mathf::clamp01(w); }
  void setIKRotationWeight(AvatarIKGoal g, float w) { goal(g).rotationWeight = mathf::clamp01(w); }
  const IKGoal& ikGoal(AvatarIKGoal g) const { return goals_[static_cast<int>(g)]; }
  Vector3 getIKPosition(AvatarIKGoal g) const { return ikGoal(g).position; }
  Quaternion getIKRotation(AvatarIKGoal g) const { return ikGoal(g).rotation; }
  float getIKPositionWeight(AvatarIKGoal g) const { return ikGoal(g).positionWeight; }
  float getIKRotationWeight(AvatarIKGoal g) const { return ikGoal(g).rotationWeight; }

  // One update: transitions and times by `dt` s, the rig's pose (which also resets the goals' positions and
  // rotations to the pose's), onSolveIK on the object's components, the rig's IK.
  // The animation system calls it every frame with the scaled frame time (the real one when `unscaledTime`),
  // or every physics step with the step when `inPhysicsStep`.
  void update(float dt);
  // The rig on this object (found once and kept while it lives), if any.
  AnimationRig* rig() const;

 private:
  int indexOf(const std::string& name) const;
  int stateIndex(const std::string& name) const;
  void warnUnknown(const std::string& name) const;
  bool conditionsHold(const AnimatorTransition& t) const;
  void enter(int state, float fade);
  void runTransitions();
  IKGoal& goal(AvatarIKGoal g) { return goals_[static_cast<int>(g)]; }

  std::vector<float> values_;              // current value per declared parameter
  int current_ = -1;                       // index into states, -1 = none
  float stateTime_ = 0;                    // s in the current state
  int previous_ = -1;                      // state fading out, -1 = none
  float prevTime_ = 0;                     // s in the state fading out
  float fadeTime_ = 0;                     // s of the cross-fade done
  float fadeDuration_ = 0;                 // s the cross-fade takes, 0 = none
  IKGoal goals_[4];                        // by AvatarIKGoal
  mutable std::vector<std::string> warned_;  // unknown parameter names already logged
  mutable AnimationRig* rig_ = nullptr;       // the rig found on this object
  mutable Handle<Component> rigComponent_;    // the component that is the rig (empty once it is gone)
  std::vector<Handle<Component>> ikTargets_;  // the components asked for goals this update (reused)
};

}  // namespace engine
