#include "game/hazards/MachineSleep.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace game {

void MachineSleep::reflect(engine::Reflector& r) { r.field("reach", reach, engine::Limits::positive(100000)); }

void MachineSleep::onFrame() {
  if (!animator_) animator_ = gameObject()->getComponent<engine::Animator>();
  engine::Animator* a = animator_.get();
  if (!a) return;
  asleep = !bike_.within(world(), transform().position(), reach);
  a->poseSkipped = asleep;
}

void MachineSleep::onDisabled() {
  asleep = false;
  if (engine::Animator* a = animator_.get()) a->poseSkipped = false;
}

}  // namespace game
