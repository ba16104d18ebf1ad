// A trigger volume beside the road: when the player's bike passes, it hands
// the bike to a roadside follow camera as its target. At start it switches
// that camera's object off; whatever shows the camera later finds its target set.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

namespace game {

class calculateSpeed : public engine::Component {
 public:
  engine::Handle<engine::Camera> followCam;  // a camera whose object carries a followCam component
  float minReachSpeed = 0;                   // speed units, declared for designers; unused
  bool hooking = true;                       // the trigger hands the bike over only while set

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onEnteredTrigger(const engine::TriggerInfo& info) override;
};

}  // namespace game
