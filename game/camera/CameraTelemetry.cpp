#include "game/camera/CameraTelemetry.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/bike/BikeAnimation.h"
#include "game/camera/BikeCamera.h"

namespace game {

void CameraTelemetry::sample(engine::World& world) {
  const double t = world.time().time;
  if (started_ && t + 1e-9 < nextSample_) return;
  BikeCamera* cam = world.findObjectOfType<BikeCamera>();
  if (!cam) return;
  started_ = true;
  nextSample_ = (std::floor(t / kInterval + 1e-6) + 1) * kInterval;
  const engine::Camera* view = cam->gameObject()->getComponent<engine::Camera>();
  const engine::Vector3 p = cam->transform().position();
  samples_.push_back({
      {"t", t},
      {"fieldOfView", view ? view->fieldOfView : 0.0f},
      {"Switch", cam->Switch},
      {"position", {p.x, p.y, p.z}},
  });
}

nlohmann::json CameraTelemetry::report() const { return {{"samples", samples_}}; }

nlohmann::json riderSample(engine::World& world, const BikeControl& bike) {
  const BikeAnimation* rider = BikeAnimation::riderOf(world, bike);
  if (!rider) return nlohmann::json::object();
  const engine::Animator* a = rider->animator.get();
  return {{"timer", rider->timer}, {"animatorEnabled", a && a->enabled()}};
}

int riderCrashes(engine::World& world, const BikeControl& bike) {
  const BikeAnimation* rider = BikeAnimation::riderOf(world, bike);
  return rider ? rider->crashes : 0;
}

}  // namespace game
