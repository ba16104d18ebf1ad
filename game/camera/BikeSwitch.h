// For scenes with several selectable bikes: makes one of them the controlled
// bike and points the chase camera at it. A UI control in the scene calls
// CurrentBikeActive; no game code does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class BikeSwitch : public engine::Component {
 public:
  std::vector<engine::Handle<engine::GameObject>> Bikes;  // the bike objects, each with a BikeControl
  engine::Handle<engine::GameObject> MyCamera;            // the object carrying the chase camera

  // Bike number `current` takes the controls and the camera; every other bike
  // loses its controls. An index outside Bikes leaves no bike in control and the camera as it was.
  void CurrentBikeActive(int32_t current);

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
