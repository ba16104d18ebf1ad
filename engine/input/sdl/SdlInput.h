// The SDL device backend of the input layer: keyboard, game controllers,
// mouse and touch write engine::Input. The window passes every SDL event.
#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <set>
#include <string>

#include "engine/core/Math.h"

namespace engine::sdl {

class InputDevices {
 public:
  InputDevices();
  ~InputDevices();
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  // Handles one event (keys, buttons, pointer, controllers added and removed).
  void handle(const SDL_Event& e);
  // Writes the axes and the tilt of this frame; call once before Input::beginFrame.
  void update();
  // How window pixels map to the 1280x720-based UI reference (pointer positions).
  void setPointerScale(float referencePerPixel) { pointerScale_ = referencePerPixel; }
  // Lower-case key name as the game asks for it ("left shift", "page up", "c").
  static std::string keyName(SDL_Keycode key);

 private:
  void openController(int deviceIndex);
  void closeController(SDL_JoystickID id);
  void padButton(SDL_JoystickID id, Uint8 button, bool down);
  float stick(SDL_GameControllerAxis axis) const;

  std::map<SDL_JoystickID, SDL_GameController*> controllers_;  // open game controllers
  std::map<SDL_JoystickID, std::set<Uint8>> heldPadButtons_;  // buttons held, per open controller
  float pointerScale_ = 1;              // reference px per window px
  bool touchActive_ = false;            // a finger is the primary pointer
  SDL_FingerID primaryFinger_ = 0;      // that finger
  bool sensorOn_ = false;               // an accelerometer sends data
  Vector3 accel_;                       // g, last accelerometer reading
};

}  // namespace engine::sdl
