// Moves a widget as its animator's named states say: each state eases the
// widget's offset (added to its RectTransform's anchoredPosition as the scene
// set it) and its scale from one value to another over a duration. Panels use
// it for their entry and exit animations; put an Animator with
// `unscaledTime` on the same object for a panel that must move while the game
// is paused. States without an entry leave the widget where it is. A state
// can also make the widget and its children let the pointer through, so a
// panel on its way out is no longer pressed.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationRig.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RectTransform;

class UiMotion : public Component, public AnimationRig {
 public:
  struct Motion {
    std::string state;       // animator state this motion belongs to
    float duration = 0.3f;   // s of the state's time the motion takes, > 0
    Vector2 fromOffset;      // px, offset at the state's start (x right, y down)
    Vector2 toOffset;        // px, offset once the motion is done
    float fromScale = 1;     // widget scale at the state's start
    float toScale = 1;       // widget scale once the motion is done
    bool takesPointer = true;  // the widget and its children take the pointer and shortcut keys in this state
    void reflect(Reflector& r);
  };

  // Settings.
  std::vector<Motion> motions;  // by state name; the first entry for a name counts

  void reflect(Reflector& r) override;
  void onCreated() override;
  // Whether the widget takes the pointer in its animator's current state (a
  // panel on its way out does not).
  bool takesPointer() const;

  // AnimationRig.
  void evaluatePose(const Animator& animator) override;
  bool animatedGoal(AvatarIKGoal, Vector3&, Quaternion&) const override { return false; }
  void applyIK(const Animator&) override {}

 private:
  Vector2 restPosition_;        // px, the anchoredPosition the scene gave the widget
  RectTransform* rect_ = nullptr;  // the widget's rectangle (same object), if any
};

}  // namespace engine
