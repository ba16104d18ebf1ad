#include "engine/ui/UiEntrance.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void UiEntrance::reflect(Reflector& r) {
  r.field("duration", duration, Limits::positive());
  r.field("fromOffset", fromOffset);
  r.field("fromScale", fromScale, Limits::positive());
}

void UiEntrance::onCreated() {
  rect_ = gameObject()->getComponent<RectTransform>();
  if (rect_) rest_ = rect_->anchoredPosition;
}

void UiEntrance::onEnabled() {
  if (!rect_) return;
  t_ = 0;
  pose(0);
}

void UiEntrance::pose(float k) {
  const float e = 1 - (1 - k) * (1 - k) * (1 - k);  // eases out
  rect_->anchoredPosition = {rest_.x + fromOffset.x * (1 - e), rest_.y + fromOffset.y * (1 - e)};
  const float s = fromScale + (1 - fromScale) * e;
  transform().setLocalScale({s, s, 1});
}

void UiEntrance::onFrame() {
  if (t_ < 0 || !rect_) return;
  t_ += time().unscaledDeltaTime;
  const float k = std::clamp(t_ / duration, 0.0f, 1.0f);
  pose(k);
  if (k >= 1) t_ = -1;
}

}  // namespace engine
