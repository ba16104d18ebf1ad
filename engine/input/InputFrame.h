// Everything game code can read from the input layer during one frame: the
// axes as read, the keys and buttons held and gone down, the pointer, tilt,
// wheel and the key a binding listens for. Input::frameState() takes it after
// beginFrame; Input::beginFrame(const InputFrame&) sets it in place of the
// devices, so a recorded frame reads exactly as it read when it was played.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct InputFrame {
  float horizontal = 0;                 // -1..1, getAxis("Horizontal") (+ right)
  float vertical = 0;                   // -1..1, getAxis("Vertical") (+ throttle)
  std::vector<std::string> keys;        // key names held this frame, sorted
  std::vector<std::string> keysDown;    // key names gone down this frame, sorted
  std::vector<std::string> buttons;     // virtual buttons held this frame, sorted
  std::vector<std::string> buttonsDown; // virtual buttons gone down this frame, sorted
  bool pointerHeld = false;             // primary pointer held this frame
  Vector2 pointer;                      // reference pixels of the 1280x720 canvas, y down
  Vector3 acceleration;                 // g, device tilt, x to the right
  float scroll = 0;                     // wheel notches of the last frame (+ away from the player)
  std::string physicalKeyPressed;       // keyboard key gone down during the last frame; "" none
  std::string padButtonPressed;         // pad button gone down during the last frame; "" none

  bool operator==(const InputFrame&) const = default;
};

}  // namespace engine
