/*
 * Samples the wheel's ground contact each physics step and feeds slipping contacts to the shared
 * Skidmarks. The number returned for one point is handed in with the next, which is what joins
 * them into a track; a step without enough slip resets it to -1, so the next slide starts a
 * separate track.
 */
#include "game/bike/WheelSkidmarks.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/bike/Skidmarks.h"

namespace game {

void WheelSkidmarks::reflect(engine::Reflector& r) {
  r.field("skidCaller", skidCaller);
  r.field("startSlipValue", startSlipValue, engine::Limits::nonNegative());
  r.field("skidmarks", skidmarks);
  r.field("lastSkidmark", lastSkidmark);
  r.field("wheel_col", wheel_col);
}

void WheelSkidmarks::onStarted() {
  skidCaller = gameObject()->root();
  // Without a body on the root the velocity counts as zero and marks lie right at the contact.
  callerBody_ = skidCaller ? skidCaller->getComponent<engine::Rigidbody>() : nullptr;
  wheel_col = gameObject()->getComponent<engine::WheelCollider>();
  if (Skidmarks* s = world().findObjectOfType<Skidmarks>()) skidmarks = s;
  else engine::log_info("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::onPhysicsStep() {
  Skidmarks* marks = skidmarks.get();
  const engine::WheelCollider* wheel = wheel_col.get();
  if (!marks || !wheel) return;
  engine::WheelHit hit;
  // A wheel touching nothing reads as no contact: all zero, no slip.
  if (!wheel->getGroundHit(hit)) hit = engine::WheelHit{};
  const float s = std::fabs(hit.sidewaysSlip);
  if (s > startSlipValue) {
    // Laid two steps ahead along the bike's motion, half the slip dark.
    const engine::Vector3 v = callerBody_ ? callerBody_->velocity() : engine::Vector3{};
    // At 20 m/s with a 0.02 s step the point lies 0.8 m ahead. A slip of 0.6 gives darkness 0.3,
    // and 2 or more gives full black.
    lastSkidmark = marks->AddSkidMark(hit.point + v * (2 * time().fixedDeltaTime), hit.normal, s * 0.5f, lastSkidmark);
  } else {
    lastSkidmark = -1;
  }
}

}  // namespace game
