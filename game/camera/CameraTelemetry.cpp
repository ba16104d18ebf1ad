#include "game/camera/CameraTelemetry.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/camera/BikeCamera.h"

namespace game {

void CameraTelemetry::sample(engine::World& world) {
  const double t = world.time().time;
  if (!clock_.due(t)) return;
  BikeCamera* cam = camera_.get();
  if (!cam || !cam->gameObject()->activeInHierarchy()) {
    cam = world.findObjectOfType<BikeCamera>();
    camera_.reset(cam);
    view_.reset(cam ? cam->gameObject()->getComponent<engine::Camera>() : nullptr);
  }
  if (!cam) {
    // Nothing to sample; look again at the next step, not every frame.
    clock_.taken(t);
    return;
  }
  if (samples_.size() >= clock_.limit()) {
    // Thinning halves samples taken once per step; longer frames may need more doublings.
    for (int round = 0; round < 64 && samples_.size() >= clock_.limit(); ++round) {
      clock_.coarsen();
      clock_.thin(samples_);
    }
    if (!clock_.due(t)) return;
  }
  clock_.taken(t);
  const engine::Camera* view = view_.get();
  samples_.push_back({t, view ? view->fieldOfView : 0.0f, cam->Switch, cam->transform().position()});
}

nlohmann::json CameraTelemetry::report() const {
  nlohmann::json samples = nlohmann::json::array();
  for (const Sample& s : samples_)
    samples.push_back({
        {"t", s.t},
        {"fieldOfView", s.fieldOfView},
        {"Switch", s.Switch},
        {"position", {s.position.x, s.position.y, s.position.z}},
    });
  return {{"samples", std::move(samples)}};
}

}  // namespace game
