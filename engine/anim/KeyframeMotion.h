// Moves an object as its animator's named states say: each state plays a
// list of keys (time, position and Euler offsets from the pose the scene gave
// the object), eased from key to key, looping or holding its last key. Swinging
// logs, crushers and other machinery of a level use it: put an Animator with
// the states on the same object, and a kinematic rigid body when the part
// must push what it meets. States without an entry leave the object where it is.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationRig.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class KeyframeMotion : public Component, public AnimationRig {
 public:
  struct Key {
    float time = 0;     // s into the state, increasing from key to key
    Vector3 position;   // m, offset from the rest position, in the parent's frame
    Vector3 rotation;   // deg, Euler turn applied after the rest rotation
    void reflect(Reflector& r);
  };
  struct Motion {
    std::string state;      // animator state this motion belongs to
    std::vector<Key> keys;  // at least one; the first normally at time 0
    bool loop = false;      // starts again after its last key (else holds it)
    float offset = 0;       // s added to the state's time (machines of one kind out of step), >= 0
    void reflect(Reflector& r);
  };

  // Settings.
  std::vector<Motion> motions;  // by state name; the first entry for a name counts

  void reflect(Reflector& r) override;
  void onCreated() override;

  // The offsets of a motion `t` s into its state.
  static void sample(const Motion& m, float t, Vector3& position, Vector3& rotation);
  // The same for any list of keys (eased from key to key; `loop` wraps t over the last key's time).
  static void sampleKeys(const std::vector<Key>& keys, bool loop, float t, Vector3& position, Vector3& rotation);

  // AnimationRig.
  void evaluatePose(const Animator& animator) override;
  bool animatedGoal(AvatarIKGoal, Vector3&, Quaternion&) const override { return false; }
  void applyIK(const Animator&) override {}

 private:
  Vector3 restPosition_;     // m, local position the scene gave the object
  Quaternion restRotation_;  // local rotation the scene gave it
  // The rotation last written and the Euler offset it was made from: a key
  // held (a crusher waiting, a motion that only slides) neither works the
  // rotation out again nor writes a pose the object already has.
  Vector3 shownEuler_;          // deg
  Quaternion shownRotation_;    // local rotation as the transform keeps it
  bool rotationShown_ = false;  // the two above are set
};

}  // namespace engine
