/*
 * Turns its object towards the target each frame and narrows the field of view while zooming is
 * allowed and the camera is displayed. onStarted saves the field of view that ResetZoom later
 * restores.
 */
#include "game/camera/followCam.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/bike/BikeControl.h"

namespace game {

void followCam::reflect(engine::Reflector& r) {
  r.field("target", target);
  r.field("allowZoom", allowZoom);
  r.field("zoomSpeed", zoomSpeed, engine::Limits::nonNegative());
  r.field("minCamFOV", minCamFOV, engine::Limits::between(1, 179));
  r.field("cameraBeingDisplayed", cameraBeingDisplayed);
  r.field("initPOV", initPOV);
  r.field("thisCam", thisCam);
  r.operation("ResetZoom", [this] { ResetZoom(); });
}

void followCam::onStarted() {
  thisCam = gameObject()->getComponent<engine::Camera>();
  // A bike found in the world replaces a target set in the scene; without one the scene's target
  // stays.
  if (BikeControl* b = world().findObjectOfType<BikeControl>()) target = b->gameObject();
  if (engine::Camera* c = thisCam.get()) initPOV = c->fieldOfView;
}

void followCam::onFrame() {
  engine::GameObject* t = target.get();
  if (t) {
    const engine::Vector3 to = t->transform().position() - transform().position();
    transform().setRotation(engine::Quaternion::lookRotation(to));
  }
  engine::Camera* c = thisCam.get();
  // The limit is tested before the step, so the last step may pass it: from 14.5 with a limit of
  // 14 and a step of 1, zooming ends at 13.5.
  if (allowZoom && t && c && c->fieldOfView > minCamFOV && cameraBeingDisplayed) c->fieldOfView -= zoomSpeed;
}

void followCam::ResetZoom() {
  if (engine::Camera* c = thisCam.get()) c->fieldOfView = initPOV;
}

}  // namespace game
