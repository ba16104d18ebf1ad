#include "game/ai/AI_NamePlate.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ai/AI_Color_Picker.h"

namespace game {

void AI_NamePlate::reflect(engine::Reflector& r) {
  r.field("title", title);
  r.field("label", label);
  r.field("view", view);
  r.field("height", height, engine::Limits::between(-100, 100));
  r.field("maxDistance", maxDistance, engine::Limits::positive(10000));
  r.field("shown", shown);
}

std::string AI_NamePlate::nameOf(const engine::GameObject& bike) {
  if (const AI_NamePlate* plate = bike.getComponent<AI_NamePlate>(); plate && !plate->title.empty()) return plate->title;
  return bike.name();
}

void AI_NamePlate::onStarted() {
  paint_ = gameObject()->getComponent<AI_Color_Picker>();
  if (!label) return;
  rect_ = label->gameObject()->getComponent<engine::RectTransform>();
  canvas_ = label->gameObject()->getComponentInParent<engine::Canvas>();
  label->text = title;
}

// Switches the label's object only when its state differs; without a label just the flag changes.
void AI_NamePlate::show(bool on) {
  if (label && label->gameObject()->activeSelf() != on) label->gameObject()->setActive(on);
  shown = on;
}

void AI_NamePlate::onDisabled() { show(false); }

void AI_NamePlate::onLateFrame() {
  if (!label || !rect_ || !canvas_ || !view || !view->isActiveAndEnabled()) {
    show(false);
    return;
  }
  const engine::Vector3 at = transform().position() + engine::Vector3{0, height, 0};
  const engine::Vector3 l = view->transform().inverseTransformPoint(at);
  // Has to precede the division by l.z: a point behind the camera would otherwise project mirrored
  // onto the screen.
  if (l.z <= view->nearClip || l.magnitude() > maxDistance) {
    show(false);
    return;
  }
  const engine::Vector2 screen = engine::Canvas::screenSize();
  const float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
  const float t = std::tan(view->fieldOfView * 0.5f * engine::kDeg2Rad);
  // Both run from -1 to 1 across the view. With t = 1 and aspect = 2, l = {5, 2, 10} gives nx =
  // 0.25 and ny = 0.2, which lands at 0.625 of the canvas width and 0.4 of its height, y counted
  // downwards.
  const float nx = l.x / (l.z * t * aspect), ny = l.y / (l.z * t);
  if (std::fabs(nx) > 1.1f || std::fabs(ny) > 1.1f) {
    show(false);
    return;
  }
  const engine::Vector2 size = canvas_->size();
  rect_->anchoredPosition = {(nx * 0.5f + 0.5f) * size.x, (0.5f - ny * 0.5f) * size.y};
  if (paint_) label->color = paint_->shownColor;
  // One plate serves the opponent of whichever level is ridden.
  if (label->text != title) label->text = title;
  show(true);
}

}  // namespace game
