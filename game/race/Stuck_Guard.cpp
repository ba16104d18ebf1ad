#include "game/race/Stuck_Guard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"
#include "game/race/Bike_Checkpoints.h"
#include "game/race/Complete_Level.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace game {

namespace {
constexpr float kThrottleHeld = 0.5f;  // accel above which the throttle counts as held
}  // namespace

void Stuck_Guard::reflect(engine::Reflector& r) {
  r.field("stuckSpeed", stuckSpeed, engine::Limits::positive());
  r.field("stuckTime", stuckTime, engine::Limits::positive());
  r.field("speedSmoothing", speedSmoothing, engine::Limits::positive());
  r.field("sideAngle", sideAngle, engine::Limits::between(0, 180));
  r.field("sideTime", sideTime, engine::Limits::positive());
  r.field("sideSpeed", sideSpeed, engine::Limits::positive());
  r.field("smoothedSpeed", smoothedSpeed);
  r.field("standingTime", standingTime);
  r.field("sideLyingTime", sideLyingTime);
  r.field("rescues", rescues);
  r.operation("Rescue", [this] { Rescue("asked for"); });
}

void Stuck_Guard::onStarted() {
  bike_ = gameObject()->getComponent<BikeControl>();
  level_ = gameObject()->getComponent<Complete_Level>();
  checkpoints_ = gameObject()->getComponent<Bike_Checkpoints>();
}

void Stuck_Guard::onEnabled() { clearTimers(); }

void Stuck_Guard::clearTimers() {
  standingTime = 0;
  sideLyingTime = 0;
}

bool Stuck_Guard::ridesLevel() const {
  const BikeControl* bike = bike_.get();
  const Complete_Level* level = level_.get();
  return bike && !bike->isAIControlled && level && level->enabled() && checkpoints_;
}

bool Stuck_Guard::guarding() const {
  if (!ridesLevel()) return false;
  const BikeControl* bike = bike_.get();
  const Complete_Level* level = level_.get();
  const Race_Manager* rm = level->theRM.get();
  // The clock runs, the bike is ridden, the run is open and not already lost.
  return rm && rm->raceStarted && bike->activeControl && !level->raceCompleted && level->lives > 0;
}

void Stuck_Guard::onFrame() {
  const BikeControl* bike = bike_.get();
  if (!bike) return;
  const float dt = time().deltaTime;
  if (dt <= 0) return;
  smoothedSpeed += (bike->speed - smoothedSpeed) * std::min(1.0f, dt / speedSmoothing);
  if (!guarding()) {
    clearTimers();
    return;
  }
  // Standing with the throttle held: wheels in a hole, nose against a rock.
  if (bike->accel > kThrottleHeld && smoothedSpeed < stuckSpeed) standingTime += dt;
  else standingTime = 0;
  // On its side with its rider on it (a thrown rider is stood up by the rider's own revival).
  // (The bike's own attitude hold keeps a ridden bike upright, or upside down once it rolled past 90 degrees.)
  const float tilt = engine::Vector3::angle(transform().up(), engine::Vector3::up());
  if (!bike->crash && tilt > sideAngle && smoothedSpeed < sideSpeed) sideLyingTime += dt;
  else sideLyingTime = 0;

  if (standingTime >= stuckTime) {
    Rescue("stood below " + std::to_string(static_cast<int>(stuckSpeed)) + " km/h with the throttle held for " +
           std::to_string(static_cast<int>(stuckTime)) + " s");
  } else if (sideLyingTime >= sideTime) {
    Rescue(tilt > 120 ? "lay upside down" : "lay on its side");
  }
}

bool Stuck_Guard::Rescue(const std::string& why) {
  if (!guarding()) return false;
  BikeControl* bike = bike_.get();
  rescues++;
  RaceEvents::record(world(), "rescue", why);
  // A thrown rider back on the seat first: the move below then takes bike and rider together.
  if (bike->crash)
    if (Complete_Level* level = level_.get(); level && level->theBA) level->theBA->ReviveRider();
  checkpoints_->ReturnUpright(why);
  smoothedSpeed = 0;
  clearTimers();
  return true;
}

}  // namespace game
