#include "game/camera/JumpCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/bike/BikeControl.h"
#include "game/camera/followCam.h"

namespace game {

void JumpCamera::reflect(engine::Reflector& r) {
  r.field("view", view);
  r.field("showFor", showFor, engine::Limits::positive(60));
  r.field("landedFor", landedFor, engine::Limits::nonNegative(10));
  r.field("shownFor", shownFor);
  r.field("groundedFor", groundedFor);
  r.operation("Hide", [this] { Hide(); });
}

void JumpCamera::onStarted() {
  // The follow camera's own start comes once it is first shown, a zoom step
  // late: the field of view to go back to is taken here, before.
  const followCam* f = view.get();
  const engine::Camera* c = f ? f->gameObject()->getComponent<engine::Camera>() : nullptr;
  if (c) wideFov_ = c->fieldOfView;
}

void JumpCamera::onEnteredTrigger(const engine::TriggerInfo& info) {
  engine::GameObject* o = info.otherObject;
  followCam* f = view.get();
  if (!o || !f || info.otherTag != "Player" || shownFor >= 0) return;
  BikeControl* b = o->getComponent<BikeControl>();
  if (!b || b->showingReplay) return;
  bike_ = b;
  f->gameObject()->setActive(true);
  f->target = o;
  if (wideFov_ > 0) f->initPOV = wideFov_;
  f->ResetZoom();
  f->cameraBeingDisplayed = true;
  shownFor = 0;
  groundedFor = 0;
  airborne_ = false;
}

void JumpCamera::onFrame() {
  if (shownFor < 0) return;
  followCam* f = view.get();
  BikeControl* b = bike_.get();
  if (!f || !b) {
    Hide();
    return;
  }
  const float dt = time().deltaTime;
  shownFor += dt;
  f->target = b->gameObject();  // the camera's own start looks for a bike of its own
  if (wideFov_ > 0) f->initPOV = wideFov_;
  airborne_ = airborne_ || !b->grounded;
  groundedFor = airborne_ && b->grounded ? groundedFor + dt : 0;
  if (shownFor >= showFor || (airborne_ && groundedFor >= landedFor) || b->crash) Hide();
}

void JumpCamera::Hide() {
  if (followCam* f = view.get()) {
    f->cameraBeingDisplayed = false;
    f->ResetZoom();
    f->gameObject()->setActive(false);
  }
  shownFor = -1;
  groundedFor = 0;
  airborne_ = false;
  bike_.reset(nullptr);
}

void JumpCamera::onDisabled() {
  if (shownFor >= 0) Hide();
}

}  // namespace game
