/*
 * Lets the rider push an airborne bike sideways, and handles two kinds of tagged trigger volume.
 * Touching one makes the bike a child of that object until it leaves; touching the other knocks
 * the bike away and crashes the rider after a delay. The steering runs in the physics step and
 * depends on the handles looked up at start.
 */
#include "game/bike/Bike_Air_Controls.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/bike/logHitter.h"

namespace game {

using engine::Vector3;

void Bike_Air_Controls::reflect(engine::Reflector& r) {
  r.field("thisBC", thisBC);
  r.field("thisRB", thisRB);
  r.field("right", right);
  r.field("left", left);
  r.field("flightForce", flightForce);
  r.field("theBA", theBA);
}

// Replaces whatever the reflected fields held for these four handles; theBA is not looked up here
// and keeps its set value.
void Bike_Air_Controls::onStarted() {
  thisBC.reset(gameObject()->getComponent<BikeControl>());
  thisRB.reset(gameObject()->getComponent<engine::Rigidbody>());
  if (BikeControl* bc = thisBC.get()) {
    right = bc->fakeHorizontalUp;
    left = bc->fakeHorizontalDown;
  }
}

void Bike_Air_Controls::onPhysicsStep() {
  BikeControl* bc = thisBC.get();
  engine::Rigidbody* body = thisRB.get();
  if (!bc || !body || bc->grounded || bc->crash) return;
  const Vector3 r = transform().right();
  const float axis = engine::Input::instance().getAxis("Horizontal");
  float amount = axis;
  // The buttons count only while the keyboard axis is idle. Their values are summed, so equal and
  // opposite ones cancel out.
  if (axis == 0) amount = (right ? right->input : 0.0f) + (left ? left->input : 0.0f);
  if (amount == 0) return;
  body->addForce(r * (amount * flightForce), engine::ForceMode::Force);
}

void Bike_Air_Controls::onEnteredTrigger(const engine::TriggerInfo& info) {
  engine::GameObject* other = info.otherObject;
  if (!other) return;
  if (other->compareTag("FW_Col")) {
    gameObject()->setParent(other, true);
    return;
  }
  if (!other->compareTag("LG_Col")) return;
  logHitter* log = other->getComponentInParent<logHitter>();
  if (!log)
    engine::log_error("Bike_Air_Controls: the log volume " + other->path() + " has no logHitter; no push");
  if (engine::Rigidbody* body = thisRB.get(); body && log) {
    const float dt = time().fixedDeltaTime;
    // The sign of direction flips the whole vector, the upward part included.
    const Vector3 push = (other->transform().forward() + transform().up()) * (dt * kLogImpulse * log->direction);
    body->addForce(push, engine::ForceMode::Impulse);
  }
  // Runs even when the push was left out for want of a logHitter or a body.
  startSequence(CrashRiderAfter(kLogCrashDelay));
}

void Bike_Air_Controls::onLeftTrigger(const engine::TriggerInfo& info) {
  if (info.otherObject && info.otherObject->compareTag("FW_Col")) gameObject()->setParent(nullptr, true);
}

engine::Sequence Bike_Air_Controls::CrashRiderAfter(float seconds) {
  co_await engine::wait(seconds);
  // The handle is read after the wait, since the rider may have gone in the meantime.
  if (BikeAnimation* rider = theBA.get()) rider->CrashRider();
}

}  // namespace game
