#include "engine/input/KeyBindings.h"

namespace engine {

namespace {

struct ActionInfo {
  const char* id;       // store id
  const char* label;    // shown name
  const char* gameKey;  // key the game reads
  const char* key;      // default key
  const char* pad;      // default pad button
};

const ActionInfo kActions[KeyBindings::kActionCount] = {
    {"Throttle", "Throttle", "up", "up", ""},
    {"Brake", "Brake / reverse", "down", "down", ""},
    {"SteerLeft", "Lean left", "left", "left", ""},
    {"SteerRight", "Lean right", "right", "right", ""},
    {"HandBrake", "Hand brake", "space", "space", "b"},
    {"Nitro", "Nitro", "left shift", "left shift", "x"},
    {"Camera", "Camera view", "c", "c", "y"},
    {"ShiftUp", "Gear up", "page up", "page up", "right shoulder"},
    {"ShiftDown", "Gear down", "page down", "page down", "left shoulder"},
    {"Reset", "Reset bike", "r", "r", "back"},
};

const ActionInfo& info(RideAction a) { return kActions[static_cast<int>(a)]; }

// Keys the menus read; they pass through whatever the riding keys are.
bool menuKey(const std::string& k) {
  return k == "up" || k == "down" || k == "left" || k == "right" || k == "escape" || k == "return" || k == "tab";
}

}  // namespace

KeyBindings& KeyBindings::instance() {
  static KeyBindings b;
  return b;
}

const char* KeyBindings::label(RideAction a) { return info(a).label; }
const char* KeyBindings::id(RideAction a) { return info(a).id; }
const char* KeyBindings::gameKey(RideAction a) { return info(a).gameKey; }
std::string KeyBindings::defaultKey(RideAction a) { return info(a).key; }
std::string KeyBindings::defaultPad(RideAction a) { return info(a).pad; }

const std::vector<std::string>& KeyBindings::padButtonNames() {
  static const std::vector<std::string> names = {"a", "b", "x", "y", "left shoulder", "right shoulder", "back",
                                                 "left stick", "right stick"};
  return names;
}

// Looks for a clash before writing, so a refusal leaves the bindings unchanged and reports the
// holder if takenBy isn't null. With the defaults, binding Nitro to "space" returns false and
// names HandBrake. Binding an action to the key it already has succeeds.
bool KeyBindings::bindKey(RideAction a, const std::string& key, RideAction* takenBy) {
  for (int i = 0; i < kActionCount; ++i)
    if (i != static_cast<int>(a) && keys_[i] == key) {
      if (takenBy) *takenBy = static_cast<RideAction>(i);
      return false;
    }
  keys_[static_cast<int>(a)] = key;
  return true;
}

// An empty button means no pad binding, so it is exempt from the clash test and several actions
// can have it at once, as the defaults do.
bool KeyBindings::bindPad(RideAction a, const std::string& button, RideAction* takenBy) {
  for (int i = 0; i < kActionCount; ++i)
    if (i != static_cast<int>(a) && !button.empty() && pads_[i] == button) {
      if (takenBy) *takenBy = static_cast<RideAction>(i);
      return false;
    }
  pads_[static_cast<int>(a)] = button;
  return true;
}

void KeyBindings::resetToDefaults() {
  for (int i = 0; i < kActionCount; ++i) {
    keys_[i] = kActions[i].key;
    pads_[i] = kActions[i].pad;
  }
}

// Returns the game keys bound to this key, plus its own name if that may pass through. With Nitro
// moved to "n", "n" gives "left shift" and "left shift" gives nothing. With HandBrake on "return",
// that key gives both "space" and "return".
std::vector<std::string> KeyBindings::namesForKey(const std::string& physical) const {
  std::vector<std::string> out;
  bool passes = true;
  for (int i = 0; i < kActionCount; ++i) {
    if (keys_[i] == physical) out.push_back(kActions[i].gameKey);
    // A key whose action has moved elsewhere must not pass under its own name, or the old key
    // would still work the action.
    if (physical == kActions[i].gameKey && keys_[i] != physical && !menuKey(physical)) passes = false;
  }
  // A key bound to an action works that action alone (and the menus).
  if (!out.empty() && !menuKey(physical)) passes = false;
  // By default "up" is both a bound game key and a menu key; this keeps it from being listed
  // twice.
  bool listed = false;
  for (const std::string& n : out) listed = listed || n == physical;
  if (passes && !listed) out.push_back(physical);
  return out;
}

std::vector<std::string> KeyBindings::padMenuNames(const std::string& button) {
  if (button == "a") return {"return"};
  if (button == "start") return {"escape"};
  if (button == "dpad up") return {"up"};
  if (button == "dpad down") return {"down"};
  if (button == "dpad left") return {"left"};
  if (button == "dpad right") return {"right"};
  return {};
}

std::vector<std::string> KeyBindings::namesForPad(const std::string& button) const {
  std::vector<std::string> out;
  for (int i = 0; i < kActionCount; ++i)
    if (!button.empty() && pads_[i] == button) out.push_back(kActions[i].gameKey);
  return out;
}

}  // namespace engine
