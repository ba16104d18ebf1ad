#include "game/hazards/HazardComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/hazards/Custom_Trigger.h"
#include "game/hazards/Eruption.h"
#include "game/hazards/Hazard_Hit.h"
#include "game/hazards/Land_Slide.h"
#include "game/hazards/MachineSleep.h"
#include "game/hazards/Rotate.h"
#include "game/hazards/Underwater_Effect.h"
#include "game/hazards/Volcano_Glow.h"
#include "game/hazards/Volcano_Rock.h"

namespace game {

void registerHazardComponents() {
  auto& r = engine::ComponentRegistry::instance();
  r.add<Custom_Trigger>("Custom_Trigger");
  r.add<Volcano_Rock>("Volcano_Rock");
  r.add<Land_Slide>("Land_Slide");
  r.add<Rotate>("Rotate");
  r.add<Eruption>("Eruption");
  r.add<Volcano_Glow>("Volcano_Glow");
  r.add<Underwater_Effect>("Underwater_Effect");
  r.add<Hazard_Hit>("Hazard_Hit");
  r.add<MachineSleep>("MachineSleep");
}

}  // namespace game
