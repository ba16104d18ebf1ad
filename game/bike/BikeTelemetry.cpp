#include "game/bike/BikeTelemetry.h"

#include <cmath>

#include "engine/core/World.h"
#include "game/bike/BikeControl.h"

namespace game {

void BikeTelemetry::sample(engine::World& world) {
  const double t = world.time().time;
  if (started_ && t + 1e-9 < nextSample_) return;
  started_ = true;
  nextSample_ = (std::floor(t / kInterval + 1e-6) + 1) * kInterval;

  for (BikeControl* bike : world.findObjectsOfType<BikeControl>()) {
    Track* track = nullptr;
    for (Track& tr : tracks_)
      if (tr.key == bike && tr.bike) track = &tr;
    if (!track) {
      tracks_.push_back({bike, bike, bike->gameObject()->name(), nlohmann::json::array(), nlohmann::json::object()});
      track = &tracks_.back();
    }
    const engine::Vector3 p = bike->transform().position();
    track->samples.push_back({
        {"t", t},
        {"speed", bike->speed},
        {"currentGear", bike->currentGear},
        {"NeutralGear", bike->NeutralGear},
        {"motorRPM", bike->motorRPM},
        {"powerShift", bike->powerShift},
        {"shifting", bike->shifting},
        {"grounded", bike->grounded},
        {"crash", bike->crash},
        {"Wheelie", bike->Wheelie},
        {"MotorRotation", bike->MotorRotation},
        {"steer", bike->steer},
        {"accel", bike->accel},
        {"position", {p.x, p.y, p.z}},
    });
    if (sampleExtra) track->samples.back().update(sampleExtra(world, *bike));
    if (trackExtra) track->extra = trackExtra(world, *bike);
  }
}

nlohmann::json BikeTelemetry::report() const {
  nlohmann::json out = nlohmann::json::array();
  for (const Track& tr : tracks_) {
    nlohmann::json entry = {{"name", tr.name}};
    entry.update(tr.extra);
    entry["samples"] = tr.samples;
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace game
