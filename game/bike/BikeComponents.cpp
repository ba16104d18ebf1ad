#include "game/bike/BikeComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/bike/BikeControl.h"
#include "game/bike/BikeModelPoints.h"
#include "game/bike/BikePaint.h"
#include "game/bike/Bike_Device_Controller.h"

namespace game {

void registerBikeComponents() {
  auto& r = engine::ComponentRegistry::instance();
  r.add<BikeControl>("BikeControl");
  r.add<BikePaint>("BikePaint");
  r.add<BikeModelPoints>("BikeModelPoints");
  r.add<Bike_Device_Controller>("Bike_Device_Controller");
}

}  // namespace game
