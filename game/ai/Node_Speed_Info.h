// On a path node: what an opponent does when it reaches the node — open the
// throttle and fire the nitro (Increase), or brake hard for `breakTime`
// seconds (Decrease).
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class Node_Speed_Info : public engine::Component {
 public:
  enum class typeOfSpeed : int32_t {
    Increase = 0,  // boost: the speed cap is lifted and the nitro fired
    Decrease = 1,  // brake: throttle -1 until the brake time is over
  };

  // --- settings ---
  typeOfSpeed operation = typeOfSpeed::Increase;  // what a rider does on reaching this node
  float breakTime = 0;                            // s of game time a Decrease keeps the rider braking, >= 0

  void reflect(engine::Reflector& r) override;
};

}  // namespace game

REDLINE_ENUM_NAMES(game::Node_Speed_Info::typeOfSpeed, {"Increase", 0}, {"Decrease", 1})
