#include "engine/input/Input.h"

namespace engine {

Input& Input::instance() {
  static Input in;
  return in;
}

float Input::getAxis(const std::string& name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

bool Input::getButton(const std::string& name) const { return buttonsFrame_.count(name) > 0; }
bool Input::getButtonDown(const std::string& name) const { return buttonsPressedFrame_.count(name) > 0; }
bool Input::getButtonUp(const std::string& name) const {
  return buttonsBefore_.count(name) > 0 && buttonsFrame_.count(name) == 0;
}
bool Input::getKey(const std::string& name) const { return keysFrame_.count(name) > 0; }
bool Input::getKeyDown(const std::string& name) const { return keysPressedFrame_.count(name) > 0; }
bool Input::getKeyUp(const std::string& name) const {
  return keysBefore_.count(name) > 0 && keysFrame_.count(name) == 0;
}

void Input::setAxis(const std::string& name, float value) { axes_[name] = mathf::clamp(value, -1.0f, 1.0f); }

void Input::setButton(const std::string& name, bool down) {
  if (down) {
    if (buttons_.insert(name).second) buttonsPressed_.insert(name);
  } else {
    buttons_.erase(name);
  }
}

void Input::setKey(const std::string& name, bool down) {
  if (down) {
    if (keys_.insert(name).second) keysPressed_.insert(name);
  } else {
    keys_.erase(name);
  }
}

void Input::setPointer(const Vector2& position, bool held) {
  pointerPos_ = position;
  pointerNow_ = held;
}

void Input::beginFrame() {
  scrollFrame_ = scroll_;
  scroll_ = 0;
  buttonsBefore_ = buttonsFrame_;
  keysBefore_ = keysFrame_;
  // A tap that went down and up between two frames still counts as held for one frame.
  buttonsFrame_ = buttons_;
  buttonsFrame_.insert(buttonsPressed_.begin(), buttonsPressed_.end());
  keysFrame_ = keys_;
  keysFrame_.insert(keysPressed_.begin(), keysPressed_.end());
  buttonsPressedFrame_.swap(buttonsPressed_);
  buttonsPressed_.clear();
  keysPressedFrame_.swap(keysPressed_);
  keysPressed_.clear();
  pointerWasHeld_ = pointerHeld_;
  pointerHeld_ = pointerNow_;
}

void Input::reset() { *this = Input(); }

}  // namespace engine
