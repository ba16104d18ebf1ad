// Turns its object so that its back faces a target, always rolled by 16 degrees.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class Custom_LookAt : public engine::Component {
 public:
  static constexpr float kRoll = 16;          // deg, the roll the object always shows

  engine::Handle<engine::GameObject> target;  // what the object turns its back to; nothing happens while empty

  void reflect(engine::Reflector& r) override;
  void onFrame() override;
};

}  // namespace game
