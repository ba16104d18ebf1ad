#include "game/menu/MenuComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/garage/Garage_Manager_BikeStats.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/garage/Garage_Manager_Button.h"
#include "game/menu/Controls_Settings.h"
#include "game/menu/Display_Settings.h"
#include "game/common/Dialogue_Creator.h"
#include "game/menu/Init.h"
#include "game/menu/Level_Manager.h"
#include "game/menu/Menu_Button_Manager.h"
#include "game/menu/Menu_Parralex.h"
#include "game/menu/PersistentObject.h"
#include "game/menu/Rider_Idles_Garage.h"
#include "game/menu/ShowMoney.h"
#include "game/menu/Splash_Manager.h"
#include "game/menu/logo_Audio.h"

namespace game {

void registerMenuComponents() {
  auto& reg = engine::ComponentRegistry::instance();
  reg.add<Init>("Init");
  reg.add<Splash_Manager>("Splash_Manager");
  reg.add<logo_Audio>("logo_Audio");
  reg.add<PersistentObject>("PersistentObject");
  reg.add<Menu_Button_Manager>("Menu_Button_Manager");
  reg.add<Level_Manager>("Level_Manager");
  reg.add<Dialogue_Creator>("Dialogue_Creator");
  reg.add<ShowMoney>("ShowMoney");
  reg.add<Controls_Settings>("Controls_Settings");
  reg.add<Display_Settings>("Display_Settings");
  reg.add<Menu_Parralex>("Menu_Parralex");
  reg.add<Rider_Idles_Garage>("Rider_Idles_Garage");
  reg.add<Garage_Manager_Bikes>("Garage_Manager_Bikes");
  reg.add<Garage_Manager_Button>("Garage_Manager_Button");
  reg.add<Garage_Manager_BikeStats>("Garage_Manager_BikeStats");
}

}  // namespace game
