// Which key and which gamepad button work each riding action. The game reads
// an action through the name it always reads (the "space" key for the hand
// brake, the "Vertical" axis for the throttle...); the devices translate the
// player's keys into those names, so a remapped action answers to its new
// key, and its old key no longer works it. The arrows, Esc, Enter and Tab
// keep working the menus whatever the riding keys are.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace engine {

enum class RideAction : int {
  Throttle = 0, Brake, SteerLeft, SteerRight, HandBrake, Nitro, Camera, ShiftUp, ShiftDown, Reset, kCount
};

class KeyBindings {
 public:
  static constexpr int kActionCount = static_cast<int>(RideAction::kCount);
  static KeyBindings& instance();

  // The action's name as the settings list shows it ("Throttle", "Hand brake"...).
  static const char* label(RideAction a);
  // Short name used in store keys ("Throttle", "HandBrake"...).
  static const char* id(RideAction a);
  // The key name the game reads for the action ("up", "space"...).
  static const char* gameKey(RideAction a);
  static std::string defaultKey(RideAction a);
  // Default pad button name ("b", "x", ...) or "" for actions on the sticks and triggers.
  static std::string defaultPad(RideAction a);
  // The pad button names the game knows.
  static const std::vector<std::string>& padButtonNames();

  const std::string& key(RideAction a) const { return keys_[static_cast<int>(a)]; }
  const std::string& pad(RideAction a) const { return pads_[static_cast<int>(a)]; }
  // Binds a key (pad button). False, leaving everything as it was, when
  // another action already has it; `takenBy` then names that action.
  bool bindKey(RideAction a, const std::string& key, RideAction* takenBy = nullptr);
  bool bindPad(RideAction a, const std::string& button, RideAction* takenBy = nullptr);
  void resetToDefaults();

  // The names a physical key sets when it goes down or up: the game keys of
  // the actions bound to it; a key bound to no action, itself, unless it is
  // the game key of a riding action now bound elsewhere. The menu keys
  // (arrows, Esc, Enter, Tab) always set themselves too.
  std::vector<std::string> namesForKey(const std::string& physical) const;
  // Names a pad button always presses for the menus: A is "return", Start
  // "escape", the d-pad the arrows.
  static std::vector<std::string> padMenuNames(const std::string& button);
  // Game key names a pad button presses (the actions bound to it).
  std::vector<std::string> namesForPad(const std::string& button) const;
  // Whether a key now works the action (for the steering and throttle axes).
  bool keyWorks(RideAction a, const std::string& physical) const { return key(a) == physical; }

 private:
  KeyBindings() { resetToDefaults(); }
  std::array<std::string, kActionCount> keys_;  // key per action
  std::array<std::string, kActionCount> pads_;  // pad button per action ("" = none)
};

}  // namespace engine
