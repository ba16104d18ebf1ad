// Turns its object to look along the line from a target through itself,
// turned by an offset (local positions of both).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class RearLookAt : public engine::Component {
 public:
  engine::Handle<engine::GameObject> target;  // what the object looks away from
  engine::Vector3 position;                   // m, offset added to the look direction (local)

  void reflect(engine::Reflector& r) override;
  void onFrame() override;
};

}  // namespace game
