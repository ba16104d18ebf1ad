#include "game/hazards/Rotate.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

namespace {
const engine::Vector3 kAxes[3] = {engine::Vector3::right(), engine::Vector3::up(), engine::Vector3::forward()};
float& angle(engine::Vector3& e, int k) { return k == 0 ? e.x : k == 1 ? e.y : e.z; }
float angle(const engine::Vector3& e, int k) { return k == 0 ? e.x : k == 1 ? e.y : e.z; }
}  // namespace

void Rotate::reflect(engine::Reflector& r) {
  r.field("axis", axis);
  r.field("speed", speed);
}

void Rotate::onEnabled() {
  if (!shownOnce_) {
    shownOnce_ = true;
    firstEuler_ = transform().localEulerAngles();
  }
  take(transform().localEulerAngles());
}

void Rotate::Restart() {
  if (!shownOnce_) return;
  take(firstEuler_);
  transform().setLocalRotation(parts_[1] * parts_[0] * parts_[2]);
}

void Rotate::take(const engine::Vector3& euler) {
  euler_ = euler;
  for (int k = 0; k < 3; ++k) {
    float& a = angle(euler_, k);
    a = engine::mathf::wrap(a);
    parts_[k] = engine::Quaternion::angleAxis(a, kAxes[k]);
  }
}

void Rotate::onFrame() {
  // Kept as angles of its own rather than read back each frame, so a turn
  // past a pitch of 90 degrees does not flip. Only the angles that turn are
  // worked out again (a wheel turns about one axis): the rotation is the same
  // yaw * pitch * roll the Euler angles give.
  const engine::Vector3 step = axis * (speed * time().deltaTime);
  for (int k = 0; k < 3; ++k) {
    const float d = angle(step, k);  // deg
    if (d == 0) continue;
    float& a = angle(euler_, k);
    a = engine::mathf::wrap(a + d);
    parts_[k] = engine::Quaternion::angleAxis(a, kAxes[k]);
  }
  transform().setLocalRotation(parts_[1] * parts_[0] * parts_[2]);
}

}  // namespace game
