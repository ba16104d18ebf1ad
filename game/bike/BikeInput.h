// How the player's intentions reach a bike: each physics step the control
// fields accel, steer, brake and shift are filled from the keyboard axes and
// keys or the on-screen hold buttons (simple mode), or from the touch fields
// written by the chase camera's control operations (touch mode).
#pragma once

namespace engine {
class Input;
}

namespace game {

class BikeControl;

struct BikeInput {
  // Fills the four control fields of `bike` from `input` (called only while activeControl is set).
  static void fill(BikeControl& bike, const engine::Input& input);
};

}  // namespace game
