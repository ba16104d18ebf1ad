/*
 * Sets the local rotation each frame from the offset plus the difference of two local positions,
 * which is a true direction when both objects share a parent space.
 */
#include "game/camera/RearLookAt.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

void RearLookAt::reflect(engine::Reflector& r) {
  r.field("target", target);
  r.field("position", position);
}

void RearLookAt::onFrame() {
  engine::GameObject* t = target.get();
  if (!t) return;
  const engine::Vector3 along = position + (transform().localPosition() - t->transform().localPosition());
  transform().setLocalRotation(engine::Quaternion::lookRotation(along));
}

}  // namespace game
