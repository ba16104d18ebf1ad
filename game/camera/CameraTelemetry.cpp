#include "game/camera/CameraTelemetry.h"

#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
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

}  // namespace game
