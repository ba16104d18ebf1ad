/*
 * Remembers where the bike stood at start and, each frame, compares its height with that; a bike
 * too far below is hidden, moved back and shown again.
 */
#include "game/race/Fall_Guard.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"
#include "game/race/Complete_Level.h"

namespace game {

void Fall_Guard::reflect(engine::Reflector& r) {
  r.field("fallDepth", fallDepth);
  r.field("startPosition", startPosition);
  r.field("startRotation", startRotation);
  r.field("standBacks", standBacks);
}

void Fall_Guard::onStarted() {
  startPosition = transform().position();
  startRotation = transform().eulerAngles();
  level_ = gameObject()->getComponent<Complete_Level>();
}

void Fall_Guard::onFrame() {
  // Checked every frame, so the guard takes over as soon as the level component is disabled.
  if (level_ && level_->enabled()) return;
  // From a start height of 5 with fallDepth 20, the bike is stood back below -15; at exactly -15
  // it is not.
  if (transform().position().y >= startPosition.y - fallDepth) return;
  standBacks++;
  engine::log_info("Fell off the world: " + gameObject()->name() + " stood back at its start");
  BikeControl* bike = gameObject()->getComponent<BikeControl>();
  if (bike && bike->crash)
    if (BikeAnimation* rider = gameObject()->getComponentInChildren<BikeAnimation>(true)) rider->ReviveRider();
  // Deactivated, moved and activated again: the body comes back at rest.
  gameObject()->setActive(false);
  transform().setPosition(startPosition);
  transform().setEulerAngles(startRotation);
  if (bike) bike->accel = 0;
  gameObject()->setActive(true);
}

}  // namespace game
