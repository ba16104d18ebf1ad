/*
 * Poses a widget from its animator: evaluatePose looks up the motion for the current state name
 * and writes an eased offset and scale, and takesPointer answers from the same list. onCreated has
 * to run first, because it captures the rest position that offsets are added to; starting from it
 * each time keeps repeated poses from drifting.
 */
#include "engine/ui/UiMotion.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void UiMotion::Motion::reflect(Reflector& r) {
  r.field("state", state);
  r.field("duration", duration);
  r.field("fromOffset", fromOffset);
  r.field("toOffset", toOffset);
  r.field("fromScale", fromScale);
  r.field("toScale", toScale);
  r.field("takesPointer", takesPointer);
}

void UiMotion::reflect(Reflector& r) { r.field("motions", motions); }

void UiMotion::onCreated() {
  rect_ = gameObject()->getComponent<RectTransform>();
  if (rect_) restPosition_ = rect_->anchoredPosition;
}

bool UiMotion::takesPointer() const {
  const Animator* a = gameObject()->getComponent<Animator>();
  // With no running animator no state applies, so the widget takes the pointer.
  if (!a || !a->isActiveAndEnabled()) return true;
  const std::string& state = a->currentStateName();
  for (const Motion& m : motions)
    if (m.state == state) return m.takesPointer;
  return true;
}

void UiMotion::evaluatePose(const Animator& animator) {
  const std::string& state = animator.currentStateName();
  for (const Motion& m : motions) {
    if (m.state != state) continue;
    float k = m.duration > 0 ? mathf::clamp01(animator.stateTime() / m.duration) : 1.0f;
    // For example 0.25 becomes 0.0625 * 2.5 = 0.156, while 0, 0.5 and 1 stay put.
    k = k * k * (3 - 2 * k);  // eases in and out
    if (rect_) {
      Vector2 offset{mathf::lerp(m.fromOffset.x, m.toOffset.x, k), mathf::lerp(m.fromOffset.y, m.toOffset.y, k)};
      rect_->anchoredPosition = {restPosition_.x + offset.x, restPosition_.y + offset.y};
    }
    float s = mathf::lerp(m.fromScale, m.toScale, k);
    transform().setLocalScale({s, s, 1});
    return;
  }
}

}  // namespace engine
