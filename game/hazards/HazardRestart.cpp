#include "game/hazards/HazardRestart.h"

#include "engine/core/World.h"
#include "game/bike/logHitter.h"
#include "game/hazards/Custom_Trigger.h"
#include "game/hazards/Eruption.h"
#include "game/hazards/Land_Slide.h"
#include "game/hazards/Rotate.h"

namespace game {

void restartHazards(engine::World& world) {
  for (Custom_Trigger* t : world.findObjectsOfType<Custom_Trigger>()) t->ReinitializeObstacle();
  for (Land_Slide* s : world.findObjectsOfType<Land_Slide>()) s->Restart();
  for (Eruption* e : world.findObjectsOfType<Eruption>()) e->Restart();
  for (logHitter* l : world.findObjectsOfType<logHitter>()) l->Restart();
  for (Rotate* r : world.findObjectsOfType<Rotate>()) r->Restart();
}

}  // namespace game
