#include "game/hazards/Rotate.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

void Rotate::reflect(engine::Reflector& r) {
  r.field("axis", axis);
  r.field("speed", speed);
}

void Rotate::onEnabled() { euler_ = transform().localEulerAngles(); }

void Rotate::onFrame() {
  // Kept as angles of its own rather than read back each frame, so a turn
  // past a pitch of 90 degrees does not flip.
  euler_ += axis * (speed * time().deltaTime);
  for (float* a : {&euler_.x, &euler_.y, &euler_.z}) *a = engine::mathf::wrap(*a);
  transform().setLocalEulerAngles(euler_);
}

}  // namespace game
