#include "game/race/Camera_SE.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "game/bike/BikeControl.h"
#include "game/camera/BikeCamera.h"
#include "game/race/Bike_Manager.h"

namespace game {

using engine::mathf::clamp01;
using engine::mathf::ease;

void Camera_SE::bcVars::reflect(engine::Reflector& r) {
  r.field("distance", distance);
  r.field("height", height);
  r.field("Angle", Angle);
  r.field("yAngle", yAngle);
}

void Camera_SE::reflect(engine::Reflector& r) {
  r.field("theBike", theBike);
  r.field("theBM", theBM);
  r.field("permanentValues", permanentValues);
  r.field("slowValues", slowValues);
  r.field("reverseValues", reverseValues);
  r.field("finishValues", finishValues);
  r.field("thisBC", thisBC);
  r.field("topBikeSpeed", topBikeSpeed, engine::Limits::nonNegative());
  r.field("smoothSpeed", smoothSpeed, engine::Limits::nonNegative());
  r.field("finishEffect", finishEffect);
}

void Camera_SE::onStarted() {
  thisBC = gameObject()->getComponent<BikeCamera>();
  engine::GameObject* bike = nullptr;
  if (Bike_Manager* bm = theBM.get()) bike = bm->currentBike.get();
  // Scenes without a bike manager (test grounds) frame the bike the chase camera follows.
  if (!bike && thisBC) bike = thisBC->target.get();
  theBike = bike ? bike->getComponent<BikeControl>() : nullptr;
  if (BikeControl* b = theBike.get()) topBikeSpeed = b->bikeSetting.LimitForwardSpeed;
}

Camera_SE::bcVars Camera_SE::current() const {
  bcVars v;
  if (const BikeCamera* c = thisBC.get()) v = {c->distance, c->height, c->Angle, c->yAngle};
  return v;
}

void Camera_SE::set(const bcVars& v) {
  BikeCamera& c = *thisBC;
  c.distance = v.distance;
  c.height = v.height;
  c.Angle = v.Angle;
  c.yAngle = v.yAngle;
}

void Camera_SE::onFrame() {
  BikeCamera* c = thisBC.get();
  const BikeControl* bike = theBike.get();
  if (!c || !bike) return;
  const float dt = time().deltaTime;

  if (finishEffect) {
    const float t = dt * smoothSpeed * 5;
    c->height = ease(c->height, finishValues.height, t);
    c->distance = ease(c->distance, finishValues.distance, t);
    c->Angle = ease(c->Angle, finishValues.Angle, t);
    // The finish swing turns the short way round.
    c->yAngle = engine::mathf::angleLerp(c->yAngle, finishValues.yAngle, t);
    return;
  }
  auto easeTo = [&](const bcVars& w) {
    const float t = dt * smoothSpeed;
    c->height = ease(c->height, w.height, t);
    c->distance = ease(c->distance, w.distance, t);
    c->Angle = ease(c->Angle, w.Angle, t);
    c->yAngle = ease(c->yAngle, w.yAngle, t);
  };
  if (bike->Backward && bike->accel > 0) {
    easeTo(reverseValues);
  } else if (bike->speed < 4) {
    easeTo(slowValues);
  } else if (bike->speed > 4) {
    // Above walking pace the framing follows the speed directly, slow to top speed.
    const float u = topBikeSpeed > 0 ? clamp01(bike->speed / topBikeSpeed) : 1.0f;
    auto blend = [u](float a, float b) { return a + (b - a) * u; };
    set({blend(slowValues.distance, permanentValues.distance), blend(slowValues.height, permanentValues.height),
         blend(slowValues.Angle, permanentValues.Angle), blend(slowValues.yAngle, permanentValues.yAngle)});
  }
  // At exactly 4 the framing stays as it is.
}

}  // namespace game
