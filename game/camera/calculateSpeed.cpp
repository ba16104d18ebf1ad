#include "game/camera/calculateSpeed.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/render/Camera.h"
#include "game/bike/BikeControl.h"
#include "game/camera/followCam.h"

namespace game {

void calculateSpeed::reflect(engine::Reflector& r) {
  r.field("followCam", followCam);
  r.field("minReachSpeed", minReachSpeed);
  r.field("hooking", hooking);
}

void calculateSpeed::onStarted() {
  if (engine::Camera* c = followCam.get()) c->gameObject()->setActive(false);
}

void calculateSpeed::onEnteredTrigger(const engine::TriggerInfo& info) {
  engine::GameObject* o = info.otherObject;
  if (!o || info.otherTag != "Player" || !hooking) return;
  const BikeControl* bike = o->getComponent<BikeControl>();
  if (!bike || bike->showingReplay) return;
  engine::Camera* c = followCam.get();
  if (game::followCam* f = c ? c->gameObject()->getComponent<game::followCam>() : nullptr) f->target = o;
}

}  // namespace game
