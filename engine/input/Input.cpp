#include "engine/input/Input.h"

#include <cmath>

#include "engine/input/KeyBindings.h"

namespace engine {

Input& Input::instance() {
  static Input in;
  return in;
}

float Input::getAxis(const std::string& name) const {
  if (keyHorizontal_ != 0 && name == "Horizontal") return keyHorizontal_;
  if (keyVertical_ != 0 && name == "Vertical") return keyVertical_;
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

void Input::setAxis(const std::string& name, float value) {
  float& axis = axes_[name];
  const float v = mathf::clamp(value, -1.0f, 1.0f);
  if (!(axis == v && std::signbit(axis) == std::signbit(v))) ++revision_;
  axis = v;
}

void Input::setButton(const std::string& name, bool down) {
  ++revision_;
  if (down) {
    if (buttons_.insert(name).second) buttonsPressed_.insert(name);
  } else {
    buttons_.erase(name);
  }
}

void Input::setKey(const std::string& name, bool down) {
  ++revision_;
  if (down) {
    if (keys_.insert(name).second) keysPressed_.insert(name);
  } else {
    keys_.erase(name);
  }
}

void Input::setKeyNow(const std::string& name, bool down) {
  ++revision_;
  if (down) {
    keys_.insert(name);
    if (keysFrame_.insert(name).second) keysPressedFrame_.insert(name);
  } else {
    keys_.erase(name);
    keysFrame_.erase(name);
  }
}

// Works each name out from everything held, not just the input that changed, because inputs can
// share a name. With left shift and pad x both on nitro, letting go of one keeps "left shift"
// held.
void Input::refreshBoundNames(const std::vector<std::string>& names) {
  const KeyBindings& b = KeyBindings::instance();
  auto contains = [](const std::vector<std::string>& v, const std::string& n) {
    for (const std::string& x : v)
      if (x == n) return true;
    return false;
  };
  for (const std::string& n : names) {
    bool held = false;
    for (const std::string& k : physicalHeld_) held = held || contains(b.namesForKey(k), n);
    for (const std::string& p : padHeld_)
      held = held || contains(b.namesForPad(p), n) || contains(KeyBindings::padMenuNames(p), n);
    setKey(n, held);
  }
  // The hand brake's button: the hand-brake key, or the pad's A and B.
  setButton("Jump", keys_.count(KeyBindings::gameKey(RideAction::HandBrake)) > 0 || padHeld_.count("a") > 0);
}

void Input::refreshKeyAxes() {
  const KeyBindings& kb = KeyBindings::instance();
  // An action's bound key, or its letter of W A S D while no action has that letter.
  auto held = [&](RideAction a, const char* letter) {
    if (physicalHeld_.count(kb.key(a))) return true;
    for (int i = 0; i < KeyBindings::kActionCount; ++i)
      if (kb.key(static_cast<RideAction>(i)) == letter) return false;
    return physicalHeld_.count(letter) > 0;
  };
  keyHorizontal_ = (held(RideAction::SteerRight, "d") ? 1.0f : 0.0f) - (held(RideAction::SteerLeft, "a") ? 1.0f : 0.0f);
  keyVertical_ = (held(RideAction::Throttle, "w") ? 1.0f : 0.0f) - (held(RideAction::Brake, "s") ? 1.0f : 0.0f);
}

void Input::setPhysicalKey(const std::string& name, bool down) {
  if (down) {
    if (physicalHeld_.insert(name).second && physicalPressed_.empty()) physicalPressed_ = name;
  } else {
    physicalHeld_.erase(name);
  }
  refreshBoundNames(KeyBindings::instance().namesForKey(name));
  refreshKeyAxes();
  ++revision_;
}

void Input::setPadButton(const std::string& name, bool down) {
  if (down) {
    if (padHeld_.insert(name).second && padPressed_.empty()) padPressed_ = name;
  } else {
    padHeld_.erase(name);
  }
  std::vector<std::string> names = KeyBindings::instance().namesForPad(name);
  for (const std::string& n : KeyBindings::padMenuNames(name)) names.push_back(n);
  refreshBoundNames(names);
}

void Input::setPointer(const Vector2& position, bool held) {
  pointerPos_ = position;
  pointerNow_ = held;
}

void Input::beginFrame() {
  scrollFrame_ = scroll_;
  scroll_ = 0;
  physicalPressedFrame_.swap(physicalPressed_);
  physicalPressed_.clear();
  padPressedFrame_.swap(padPressed_);
  padPressed_.clear();
  // Saved before the frame sets are overwritten, or the up getters would compare a frame with
  // itself.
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

InputFrame Input::frameState() const {
  InputFrame f;
  f.horizontal = getAxis("Horizontal");
  f.vertical = getAxis("Vertical");
  f.keys.assign(keysFrame_.begin(), keysFrame_.end());
  f.keysDown.assign(keysPressedFrame_.begin(), keysPressedFrame_.end());
  f.buttons.assign(buttonsFrame_.begin(), buttonsFrame_.end());
  f.buttonsDown.assign(buttonsPressedFrame_.begin(), buttonsPressedFrame_.end());
  f.pointerHeld = pointerHeld_;
  f.pointer = pointerPos_;
  f.acceleration = acceleration_;
  f.scroll = scrollFrame_;
  f.physicalKeyPressed = physicalPressedFrame_;
  f.padButtonPressed = padPressedFrame_;
  return f;
}

InputFrame Input::previousFrameState() const {
  InputFrame f;
  f.keys.assign(keysBefore_.begin(), keysBefore_.end());
  f.buttons.assign(buttonsBefore_.begin(), buttonsBefore_.end());
  f.pointerHeld = pointerWasHeld_;
  return f;
}

void Input::beginFrame(const InputFrame& recorded) {
  // The devices' state is dropped: only the recording drives this frame.
  keyHorizontal_ = keyVertical_ = 0;
  axes_.clear();
  axes_["Horizontal"] = recorded.horizontal;
  axes_["Vertical"] = recorded.vertical;
  buttonsBefore_ = buttonsFrame_;
  keysBefore_ = keysFrame_;
  keysFrame_ = keys_ = std::set<std::string>(recorded.keys.begin(), recorded.keys.end());
  keysPressedFrame_ = std::set<std::string>(recorded.keysDown.begin(), recorded.keysDown.end());
  buttonsFrame_ = buttons_ = std::set<std::string>(recorded.buttons.begin(), recorded.buttons.end());
  buttonsPressedFrame_ = std::set<std::string>(recorded.buttonsDown.begin(), recorded.buttonsDown.end());
  keysPressed_.clear();
  buttonsPressed_.clear();
  pointerWasHeld_ = pointerHeld_;
  pointerHeld_ = pointerNow_ = recorded.pointerHeld;
  pointerPos_ = recorded.pointer;
  acceleration_ = recorded.acceleration;
  scrollFrame_ = recorded.scroll;
  scroll_ = 0;
  physicalPressedFrame_ = recorded.physicalKeyPressed;
  padPressedFrame_ = recorded.padButtonPressed;
  physicalPressed_.clear();
  padPressed_.clear();
}

void Input::setStepState(const InputFrame& recorded) {
  ++revision_;
  keyHorizontal_ = keyVertical_ = 0;
  axes_["Horizontal"] = recorded.horizontal;
  axes_["Vertical"] = recorded.vertical;
  keysFrame_ = keys_ = std::set<std::string>(recorded.keys.begin(), recorded.keys.end());
  keysPressedFrame_ = std::set<std::string>(recorded.keysDown.begin(), recorded.keysDown.end());
  buttonsFrame_ = buttons_ = std::set<std::string>(recorded.buttons.begin(), recorded.buttons.end());
  buttonsPressedFrame_ = std::set<std::string>(recorded.buttonsDown.begin(), recorded.buttonsDown.end());
  pointerHeld_ = pointerNow_ = recorded.pointerHeld;
  pointerPos_ = recorded.pointer;
  acceleration_ = recorded.acceleration;
  scrollFrame_ = recorded.scroll;
  physicalPressedFrame_ = recorded.physicalKeyPressed;
  padPressedFrame_ = recorded.padButtonPressed;
}

// Assigns over the existing object, so references from instance() stay valid.
void Input::reset() { *this = Input(); }

}  // namespace engine
