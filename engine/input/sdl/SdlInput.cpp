#include "engine/input/sdl/SdlInput.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/input/Input.h"

namespace engine::sdl {

namespace {

// Gamepad buttons by the names the key bindings use. A is "return" (a
// screen's main button), Start "escape" and the d-pad the arrows for the
// menus; the riding actions' buttons are the bindings' (B hand brake, X
// nitro, Y camera by default).
const char* padName(Uint8 button) {
  // A button without a name here gives null, and handle() then passes nothing on to Input.
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return "a";
    case SDL_CONTROLLER_BUTTON_B: return "b";
    case SDL_CONTROLLER_BUTTON_X: return "x";
    case SDL_CONTROLLER_BUTTON_Y: return "y";
    case SDL_CONTROLLER_BUTTON_BACK: return "back";
    case SDL_CONTROLLER_BUTTON_START: return "start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "left stick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "right stick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "left shoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "right shoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "dpad up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "dpad down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "dpad left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "dpad right";
    default: return nullptr;
  }
}

constexpr float kDeadZone = 0.18f;  // fraction of stick travel ignored

}  // namespace

InputDevices::InputDevices() {
  SDL_GameControllerEventState(SDL_ENABLE);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) openController(i);
}

InputDevices::~InputDevices() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
}

void InputDevices::openController(int index) {
  // SDL also announces the pads found at start-up, which the constructor opened already.
  if (controllers_.count(SDL_JoystickGetDeviceInstanceID(index))) return;
  SDL_GameController* c = SDL_GameControllerOpen(index);
  if (!c) return;
  SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  controllers_[id] = c;
#if SDL_VERSION_ATLEAST(2, 0, 14)
  if (SDL_GameControllerHasSensor(c, SDL_SENSOR_ACCEL)) SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_ACCEL, SDL_TRUE);
#endif
}

void InputDevices::closeController(SDL_JoystickID id) {
  auto it = controllers_.find(id);
  if (it == controllers_.end()) return;
  // A pad pulled out with buttons down lets go of them (unless another pad holds them too).
  auto held = heldPadButtons_.find(id);
  if (held != heldPadButtons_.end()) {
    const std::set<Uint8> buttons = held->second;
    for (Uint8 b : buttons) padButton(id, b, false);
    heldPadButtons_.erase(id);
  }
  SDL_GameControllerClose(it->second);
  controllers_.erase(it);
}

void InputDevices::padButton(SDL_JoystickID id, Uint8 button, bool down) {
  std::set<Uint8>& mine = heldPadButtons_[id];
  if (down ? !mine.insert(button).second : mine.erase(button) == 0) return;
  if (!down)
    for (const auto& [other, buttons] : heldPadButtons_)
      if (other != id && buttons.count(button)) return;  // still held on another pad
  if (const char* n = padName(button)) Input::instance().setPadButton(n, down);
}

std::string InputDevices::keyName(SDL_Keycode key) {
  // SDL says "PageUp", "Left Shift", "Space"; the game asks for "page up",
  // "left shift", "space": split joined words, then lower-case. Both Enter
  // keys are "return".
  if (key == SDLK_KP_ENTER) return "return";
  const std::string raw = SDL_GetKeyName(key);
  std::string n;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char ch = static_cast<unsigned char>(raw[i]);
    // A space goes in only between a lower-case letter and a capital, so "Left Shift", which
    // already has one before its S, gets no second.
    if (i > 0 && std::isupper(ch) && std::islower(static_cast<unsigned char>(raw[i - 1]))) n += ' ';
    n += static_cast<char>(std::tolower(ch));
  }
  return n;
}

// Across controllers the largest deflection wins with its sign, so an idle pad does not weaken the
// one in use. With no controller open the result is 0.
float InputDevices::stick(SDL_GameControllerAxis axis) const {
  float best = 0;
  for (auto& [id, c] : controllers_) {
    float v = SDL_GameControllerGetAxis(c, axis) / 32767.0f;
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  if (std::fabs(best) < kDeadZone) return 0;
  // Rescales what lies beyond the dead zone to start at 0, so there is no jump at its edge: 0.59
  // gives (0.59 - 0.18) / 0.82 = 0.5. The clamp catches the raw value -32768, which comes out just
  // below -1.
  return std::clamp((best - std::copysign(kDeadZone, best)) / (1 - kDeadZone), -1.0f, 1.0f);
}

void InputDevices::handle(const SDL_Event& e) {
  Input& in = Input::instance();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      bool down = e.type == SDL_KEYDOWN;
      std::string name = keyName(e.key.keysym.sym);
      in.setPhysicalKey(name, down);
      break;
    }
    // A pad plugged in while the game runs works from its first button press.
    case SDL_CONTROLLERDEVICEADDED: openController(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: closeController(e.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      padButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
#if SDL_VERSION_ATLEAST(2, 0, 14)
    case SDL_CONTROLLERSENSORUPDATE:
      if (e.csensor.sensor == SDL_SENSOR_ACCEL) {
        sensorOn_ = true;
        // m/s^2 in the controller's frame to g, x to the right.
        accel_ = {e.csensor.data[0] / 9.81f, e.csensor.data[1] / 9.81f, e.csensor.data[2] / 9.81f};
      }
      break;
#endif
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || touchActive_) break;
      in.setPointer({e.motion.x * pointerScale_, e.motion.y * pointerScale_}, (e.motion.state & SDL_BUTTON_LMASK) != 0);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || touchActive_ || e.button.button != SDL_BUTTON_LEFT) break;
      in.setPointer({e.button.x * pointerScale_, e.button.y * pointerScale_}, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      in.addScroll(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.type == SDL_FINGERDOWN && !touchActive_) {
        touchActive_ = true;
        primaryFinger_ = e.tfinger.fingerId;
      }
      if (!touchActive_ || e.tfinger.fingerId != primaryFinger_) break;
      int w = 0, h = 0;
      SDL_Window* win = SDL_GetMouseFocus() ? SDL_GetMouseFocus() : SDL_GetKeyboardFocus();
      if (win) SDL_GetWindowSize(win, &w, &h);
      Vector2 p{e.tfinger.x * w * pointerScale_, e.tfinger.y * h * pointerScale_};
      bool held = e.type != SDL_FINGERUP;
      in.setPointer(p, held);
      if (!held) touchActive_ = false;
      break;
    }
    default: break;
  }
}

void InputDevices::update() {
  Input& in = Input::instance();
  // The keyboard's riding keys reach the axes through Input::setPhysicalKey;
  // here the sticks and triggers write their analogue values.
  // Left stick steers; right trigger is throttle, left trigger brakes and reverses.
  float px = stick(SDL_CONTROLLER_AXIS_LEFTX);
  float py = -stick(SDL_CONTROLLER_AXIS_LEFTY);
  float rt = std::max(0.0f, stick(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  float lt = std::max(0.0f, stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  float pv = std::fabs(rt - lt) > std::fabs(py) ? rt - lt : py;
  in.setAxis("Horizontal", px);
  in.setAxis("Vertical", pv);
  in.setAcceleration(sensorOn_ ? accel_ : Vector3::zero());
}

}  // namespace engine::sdl
