/*
 * Enters the service components in the engine's registry under fixed text names, each tied to its
 * class. The names are the lookup keys, so changing one here breaks whatever still asks for the
 * old name.
 */
#include "game/services/ServicesComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/Exit_Ad_Panel.h"
#include "game/services/Exit_Ads.h"
#include "game/services/Init_GameServices.h"
#include "game/services/MonitoringController.h"
#include "game/services/RaceMonitoring.h"
#include "game/services/Sprite_Saver.h"

namespace game {

void registerServicesComponents() {
  auto& r = engine::ComponentRegistry::instance();
  r.add<Sprite_Saver>("Sprite_Saver");
  r.add<Exit_Ads>("Exit_Ads");
  r.add<Exit_Ad_Panel>("Exit_Ad_Panel");
  r.add<Init_GameServices>("Init_GameServices");
  r.add<MonitoringController>("MonitoringController");
  r.add<RaceMonitoring>("RaceMonitoring");
}

}  // namespace game
