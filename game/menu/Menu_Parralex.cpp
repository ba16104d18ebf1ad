/*
 * Shifts menu layers, or turns the camera, slightly with the device's tilt or the pointer.
 * onStarted records the starting pose, and onFrame eases towards a target computed from that pose
 * and the current tilt. CamMode chooses between the two effects, so just one of them runs.
 */
#include "game/menu/Menu_Parralex.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

namespace game {

void Menu_Parralex::reflect(engine::Reflector& r) {
  r.field("lastLayer", lastLayer);
  r.field("midLayer", midLayer);
  r.field("firstLayer", firstLayer);
  r.field("uiLayer", uiLayer);
  r.field("onAndroid", onAndroid);
  r.field("lastincreaseMultiplier", lastincreaseMultiplier);
  r.field("middleincreaseMultiplier", middleincreaseMultiplier);
  r.field("firstincreaseMultiplier", firstincreaseMultiplier);
  r.field("uiIncreasedMultiplier", uiIncreasedMultiplier);
  r.field("initLLPos", initLLPos);
  r.field("initMLPos", initMLPos);
  r.field("initFLPos", initFLPos);
  r.field("initUIPos", initUIPos);
  r.field("initCamRot", initCamRot);
  r.field("CamMode", CamMode);
  r.field("mainCamera", mainCamera);
}

engine::Vector3 Menu_Parralex::tilt() {
  const engine::Input& in = engine::Input::instance();
  const engine::Vector3 a = in.acceleration();
  // An acceleration of exactly zero on the three axes is taken as no sensor, and the pointer
  // stands in.
  if (a.x != 0 || a.y != 0 || a.z != 0) return a;
  const engine::Vector2 p = in.pointerPosition();
  // Maps the reference canvas to -1..1 with 0 at its centre: a pointer at three quarters of the
  // width gives 0.5. Positions outside the canvas are held at the edge values.
  const float x = std::clamp(p.x / engine::Canvas::kReferenceWidth * 2 - 1, -1.0f, 1.0f);
  const float y = std::clamp(p.y / engine::Canvas::kReferenceHeight * 2 - 1, -1.0f, 1.0f);
  return {x, 0, y};
}

// Records only the pose that the chosen mode needs, replacing any values loaded into these fields.
void Menu_Parralex::onStarted() {
  if (CamMode) {
    if (mainCamera) initCamRot = mainCamera->transform().localEulerAngles();
  } else {
    if (firstLayer) initFLPos = firstLayer->transform().position();
    if (midLayer) initMLPos = midLayer->transform().position();
    if (lastLayer) initLLPos = lastLayer->transform().position();
    if (uiLayer) initUIPos = uiLayer->transform().position();
  }
  onAndroid = true;
}

void Menu_Parralex::onFrame() {
  const engine::Vector3 a = tilt();
  // Share of the remaining distance covered this frame, about 0.17 at 60 frames per second. The
  // limit of 1 prevents overshoot after a long frame.
  const float t = std::clamp(10 * time().deltaTime, 0.0f, 1.0f);
  auto toward = [t](const engine::Vector3& p, const engine::Vector3& target) {
    return engine::Vector3{p.x + (target.x - p.x) * t, p.y + (target.y - p.y) * t, p.z + (target.z - p.z) * t};
  };
  if (CamMode) {
    if (!mainCamera) return;
    engine::Transform& c = mainCamera->transform();
    // The target is built from the starting rotation, not the current one, so offsets do not add
    // up over time.
    const engine::Vector3 target{initCamRot.x, initCamRot.y + a.x * middleincreaseMultiplier, initCamRot.z};
    c.setLocalEulerAngles(toward(c.localEulerAngles(), target));
    return;
  }
  // A larger k moves a layer further for the same tilt, which gives the impression of depth.
  // Sideways motion runs against the tilt, and height stays at its starting value.
  auto move = [&](engine::Handle<engine::GameObject>& layer, const engine::Vector3& init, float k, float depth) {
    if (!layer) return;
    engine::Transform& tr = layer->transform();
    tr.setPosition(toward(tr.position(), {init.x - a.x * k, init.y, init.z + depth * k}));
  };
  move(lastLayer, initLLPos, lastincreaseMultiplier, a.y);
  move(midLayer, initMLPos, middleincreaseMultiplier, a.z);
  move(firstLayer, initFLPos, firstincreaseMultiplier, a.z);
  move(uiLayer, initUIPos, uiIncreasedMultiplier, a.z);
}

}  // namespace game
