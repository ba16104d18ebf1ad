/*
 * Records the state of bikes over game time and turns it into JSON. Each frame the clock decides
 * whether a sample is due; if so, every bike found gets one appended to its own track, which is
 * created at first sight. One count of kept samples covers all tracks, and reaching the limit
 * thins them all together, so they keep sharing one time step.
 */
#include "game/bike/BikeTelemetry.h"

#include "engine/core/World.h"
#include "game/bike/BikeControl.h"
#include "game/bike/NitroLog.h"

namespace game {

void BikeTelemetry::coarsen() {
  // Thinning halves samples taken once per step; frames longer than the step
  // may need more than one doubling. Bounded in case nothing can be merged.
  for (int round = 0; round < 64 && kept_ >= clock_.limit(); ++round) {
    clock_.coarsen();
    // Recounted from the thinned tracks, because kept_ must equal the sum of their sizes for the
    // limit test to hold.
    kept_ = 0;
    for (Track& tr : tracks_) {
      clock_.thin(tr.samples);
      kept_ += tr.samples.size();
    }
  }
}

void BikeTelemetry::sample(engine::World& world) {
  const double t = world.time().time;
  if (!clock_.due(t)) return;
  if (kept_ >= clock_.limit()) {
    coarsen();
    // The step has just grown, for example from 0.1 s to 0.2 s, so a time that was due before may
    // no longer be.
    if (!clock_.due(t)) return;
  }
  clock_.taken(t);

  const NitroLog* nitro = world.findSystem<NitroLog>();
  for (BikeControl* bike : world.findObjectsOfType<BikeControl>()) {
    Track* track = nullptr;
    // The address alone is not enough: a new bike may be allocated where a destroyed one stood.
    // The handle of the old track is empty by then, so the new bike gets a track of its own.
    for (Track& tr : tracks_)
      if (tr.key == bike && tr.bike) track = &tr;
    if (!track) {
      tracks_.push_back({bike, bike, bike->gameObject()->name(), RiderTelemetry(world, *bike), 0, 0, {}});
      track = &tracks_.back();
      track->samples.reserve(256);
    }
    const RiderSample rider = track->rider.sample();
    // Without a rider the last known count stays, so the report does not fall back to 0.
    if (rider.present) track->crashes = rider.crashes;
    if (nitro) track->nitroPickups = nitro->countFor(bike);
    track->samples.push_back({t, bike->speed, bike->motorRPM, bike->powerShift, bike->Wheelie, bike->MotorRotation,
                              bike->steer, bike->accel, bike->currentGear, bike->NeutralGear, bike->shifting,
                              bike->grounded, bike->crash, bike->transform().position(), rider});
    ++kept_;
  }
}

nlohmann::json BikeTelemetry::report() const {
  nlohmann::json out = nlohmann::json::array();
  for (const Track& tr : tracks_) {
    nlohmann::json samples = nlohmann::json::array();
    for (const Sample& s : tr.samples) {
      nlohmann::json j = {
          {"t", s.t},
          {"speed", s.speed},
          {"currentGear", s.currentGear},
          {"NeutralGear", s.NeutralGear},
          {"motorRPM", s.motorRPM},
          {"powerShift", s.powerShift},
          {"shifting", s.shifting},
          {"grounded", s.grounded},
          {"crash", s.crash},
          {"Wheelie", s.Wheelie},
          {"MotorRotation", s.MotorRotation},
          {"steer", s.steer},
          {"accel", s.accel},
          {"position", {s.position.x, s.position.y, s.position.z}},
      };
      if (s.rider.present) {
        j["timer"] = s.rider.timer;
        j["animatorEnabled"] = s.rider.animatorEnabled;
      }
      samples.push_back(std::move(j));
    }
    out.push_back({{"name", tr.name}, {"crashes", tr.crashes}, {"nitroPickups", tr.nitroPickups}, {"samples", std::move(samples)}});
  }
  return out;
}

}  // namespace game
