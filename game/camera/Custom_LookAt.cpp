#include "game/camera/Custom_LookAt.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace game {

void Custom_LookAt::reflect(engine::Reflector& r) { r.field("target", target); }

void Custom_LookAt::onFrame() {
  engine::GameObject* t = target.get();
  if (!t) return;
  engine::Vector3 v = transform().position() - t->transform().position();
  // A target on the object itself gives no direction: the look rotation is then the identity.
  v = v.magnitude() > 1e-5f ? v.normalized() : engine::Vector3{};
  transform().setRotation(engine::Quaternion::lookRotation(v));
  const engine::Vector3 e = transform().localEulerAngles();
  transform().setLocalEulerAngles({e.x, e.y, kRoll});
}

}  // namespace game
