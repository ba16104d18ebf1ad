#include "game/hazards/Hazard_Hit.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Events.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/common/RaceEvents.h"

namespace game {

std::string hazardLabel(const engine::GameObject& o) {
  return o.parent() ? o.parent()->name() + "/" + o.name() : o.name();
}

void Hazard_Hit::reflect(engine::Reflector& r) {
  r.field("hazard", hazard);
  r.field("hitSound", hitSound);
  r.field("quietFor", quietFor, engine::Limits::nonNegative());
  r.field("lastHit", lastHit);
}

void Hazard_Hit::onHit(const engine::HitInfo& info) {
  if (info.otherTag == "Player") struck();
}

void Hazard_Hit::onEnteredTrigger(const engine::TriggerInfo& info) {
  if (info.otherTag == "Player") struck();
}

void Hazard_Hit::struck() {
  // A bike scraping along a rock touches it again and again: one hit per contact.
  const double now = time().time;
  // Ignored touches leave lastHit alone: with quietFor 0.5 and a hit at 10.0 s, a touch at 10.3 is
  // dropped and one at 10.5 counts.
  if (now - lastHit < quietFor) return;
  lastHit = now;
  if (hitSound) hitSound->play();
  RaceEvents::record(world(), "hazardHit", hazardLabel(hazard ? *hazard : *gameObject()));
}

}  // namespace game
