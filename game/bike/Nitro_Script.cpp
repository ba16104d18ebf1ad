#include "game/bike/Nitro_Script.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/bike/BikeControl.h"
#include "game/bike/NitroLog.h"
#include "game/common/RaceEvents.h"

namespace game {

void Nitro_Script::reflect(engine::Reflector& r) {
  r.field("bobbing", bobbing);
  r.field("initPos", initPos);
}

engine::Transform& Nitro_Script::bobbed() {
  engine::GameObject* o = bobbing.get();
  return o ? o->transform() : transform();
}

void Nitro_Script::onStarted() { initPos = bobbed().position(); }

void Nitro_Script::onFrame() {
  const double t = time().time;
  const float f = static_cast<float>(t - std::floor(t));
  // A triangle wave: 0.5 m high, one cycle per second.
  bobbed().setPosition({initPos.x, initPos.y + 0.5f - std::fabs(f - 0.5f), initPos.z});
}

void Nitro_Script::onEnteredTrigger(const engine::TriggerInfo& info) {
  engine::GameObject* o = info.otherObject;
  BikeControl* bike = o ? o->getComponent<BikeControl>() : nullptr;
  if (!bike) return;
  bike->fillNitro = true;
  world().system<NitroLog>().add(*bike, o->name(), gameObject()->name());
  RaceEvents::record(world(), "nitro", o->name() + " " + gameObject()->name());
  gameObject()->setActive(false);
}

}  // namespace game
