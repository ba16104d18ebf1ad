#include "game/camera/BikeSwitch.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/bike/BikeControl.h"
#include "game/camera/BikeCamera.h"

namespace game {

void BikeSwitch::reflect(engine::Reflector& r) {
  r.field("Bikes", Bikes);
  r.field("MyCamera", MyCamera);
  // UI bindings call operations without arguments: "CurrentBikeActive0", "CurrentBikeActive1", ... one per bike.
  for (int32_t i = 0; i < static_cast<int32_t>(Bikes.size()); ++i)
    r.operation(("CurrentBikeActive" + std::to_string(i)).c_str(), [this, i] { CurrentBikeActive(i); });
}

void BikeSwitch::CurrentBikeActive(int32_t current) {
  BikeCamera* cam = MyCamera ? MyCamera->getComponent<BikeCamera>() : nullptr;
  for (size_t i = 0; i < Bikes.size(); ++i) {
    engine::GameObject* o = Bikes[i].get();
    BikeControl* bike = o ? o->getComponent<BikeControl>() : nullptr;
    if (!bike) continue;
    if (static_cast<int32_t>(i) == current) {
      if (cam) {
        cam->target = o;
        cam->Switch = 0;
        cam->cameraSwitchView = bike->bikeSetting.cameraSwitchView;
        cam->BikerMan = bike->bikeSetting.bikerMan;
      }
      bike->activeControl = true;
    } else {
      bike->activeControl = false;
    }
  }
}

}  // namespace game
