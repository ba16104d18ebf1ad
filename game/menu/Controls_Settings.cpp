#include "game/menu/Controls_Settings.h"

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"

namespace game {

using engine::KeyBindings;
using engine::RideAction;

namespace {

// Gives the action index, or -1 for text that is not wholly a number in range: "3" passes if there
// are more than 3 actions, while "", "3x" and "-1" give -1, which the Listen calls ignore.
int parseAction(const std::string& a) {
  char* end = nullptr;
  const long i = std::strtol(a.c_str(), &end, 10);
  if (a.empty() || *end != '\0' || i < 0 || i >= KeyBindings::kActionCount) return -1;
  return static_cast<int>(i);
}

}  // namespace

void ControlRow::reflect(engine::Reflector& r) {
  r.field("keyLabel", keyLabel);
  r.field("padLabel", padLabel);
}

void Controls_Settings::reflect(engine::Reflector& r) {
  r.field("rows", rows);
  r.field("promptText", promptText);
  r.field("listeningFor", listeningFor);
  r.field("listeningPad", listeningPad);
  r.operationArg("ListenKey", [this](const std::string& a) { ListenKey(parseAction(a)); });
  r.operationArg("ListenPad", [this](const std::string& a) { ListenPad(parseAction(a)); });
  r.operation("ResetControls", [this] { ResetControls(); });
}

std::string Controls_Settings::keyPrefsKey(RideAction a) { return std::string("KEY_") + KeyBindings::id(a); }
std::string Controls_Settings::padPrefsKey(RideAction a) { return std::string("PAD_") + KeyBindings::id(a); }

void Controls_Settings::loadBindings(engine::Prefs& prefs) {
  KeyBindings& kb = KeyBindings::instance();
  // Starts from the defaults so that an action with nothing stored keeps its default.
  kb.resetToDefaults();
  bool clash = false;
  for (int i = 0; i < KeyBindings::kActionCount; ++i) {
    const auto a = static_cast<RideAction>(i);
    const std::string k = prefs.getString(keyPrefsKey(a));
    if (!k.empty() && !kb.bindKey(a, k)) clash = true;
    const std::string p = prefs.getString(padPrefsKey(a));
    // A stored "-" means the action has no button, while an empty string means nothing was stored
    // and the default stays.
    if (!p.empty() && !kb.bindPad(a, p == "-" ? "" : p)) clash = true;
  }
  if (clash) {
    // Two actions on one key cannot be ridden: start from the defaults again.
    engine::log_error("controls: the stored keys give one key to two actions; the default keys are used");
    kb.resetToDefaults();
  }
}

void Controls_Settings::saveBindings(engine::Prefs& prefs) {
  const KeyBindings& kb = KeyBindings::instance();
  // Every binding in one change: a kill halfway leaves the old set whole.
  prefs.transaction("control bindings", [&] {
    for (int i = 0; i < KeyBindings::kActionCount; ++i) {
      const auto a = static_cast<RideAction>(i);
      prefs.setString(keyPrefsKey(a), kb.key(a));
      prefs.setString(padPrefsKey(a), kb.pad(a).empty() ? "-" : kb.pad(a));
    }
    return true;
  });
}

void Controls_Settings::onStarted() {
  refreshLabels();
  say("");
}

void Controls_Settings::onDisabled() {
  // Remembers the frame in which listening was cut off, for takesEscape().
  if (listeningFor >= 0) stoppedFrame_ = time().frameCount;
  listeningFor = -1;
}

void Controls_Settings::refreshLabels() {
  const KeyBindings& kb = KeyBindings::instance();
  // There may be fewer rows than actions; the surplus actions are just not shown.
  for (int i = 0; i < KeyBindings::kActionCount && i < static_cast<int>(rows.size()); ++i) {
    const auto a = static_cast<RideAction>(i);
    if (rows[i].keyLabel) rows[i].keyLabel->text = kb.key(a);
    if (rows[i].padLabel) rows[i].padLabel->text = kb.pad(a).empty() ? "-" : kb.pad(a);
  }
}

void Controls_Settings::say(const std::string& line) {
  if (promptText) promptText->text = line;
}

void Controls_Settings::ListenKey(int action) {
  if (action < 0) return;
  listeningFor = action;
  listeningPad = false;
  say(std::string("Press a key for ") + KeyBindings::label(static_cast<RideAction>(action)) + " (Esc: keep it)");
  if (action < static_cast<int>(rows.size()) && rows[action].keyLabel) rows[action].keyLabel->text = "...";
}

void Controls_Settings::ListenPad(int action) {
  if (action < 0) return;
  listeningFor = action;
  listeningPad = true;
  say(std::string("Press a gamepad button for ") + KeyBindings::label(static_cast<RideAction>(action)) +
      " (Esc: keep it)");
  if (action < static_cast<int>(rows.size()) && rows[action].padLabel) rows[action].padLabel->text = "...";
}

void Controls_Settings::ResetControls() {
  KeyBindings::instance().resetToDefaults();
  saveBindings(engine::Prefs::instance());
  listeningFor = -1;
  refreshLabels();
  say("Controls reset to the defaults");
}

// Stays true for the rest of the frame in which onFrame() ended the wait, so a menu that asks
// later in that frame can leave the cancelling Escape alone.
bool Controls_Settings::takesEscape() const { return listeningFor >= 0 || stoppedFrame_ == time().frameCount; }

void Controls_Settings::onFrame() {
  if (listeningFor < 0) return;
  const engine::Input& in = engine::Input::instance();
  const auto a = static_cast<RideAction>(listeningFor);
  const std::string key = in.physicalKeyPressed();
  if (key == "escape") {
    listeningFor = -1;
    stoppedFrame_ = time().frameCount;
    refreshLabels();
    say("");
    return;
  }
  // Escape was tested on the keyboard above, so it cancels a wait for a pad button too.
  std::string chosen = listeningPad ? in.padButtonPressed() : key;
  // Menu buttons of the pad stay the menus': A, Start and the d-pad.
  if (listeningPad && !chosen.empty() && !KeyBindings::padMenuNames(chosen).empty()) chosen.clear();
  // A press dropped here leaves listeningFor set, so the wait goes on.
  if (!listeningPad && (key == "return" || key == "tab")) chosen.clear();
  if (chosen.empty()) return;
  RideAction other = a;
  KeyBindings& kb = KeyBindings::instance();
  // On a refusal, other is there to name the action that already holds the key in the message
  // below.
  const bool ok = listeningPad ? kb.bindPad(a, chosen, &other) : kb.bindKey(a, chosen, &other);
  listeningFor = -1;
  stoppedFrame_ = time().frameCount;
  // Runs on refusal as well, since it replaces the "..." with the binding in force.
  refreshLabels();
  if (!ok) {
    say("\"" + chosen + "\" is already used for " + KeyBindings::label(other) + "; " + KeyBindings::label(a) +
        " keeps its " + (listeningPad ? "button" : "key"));
    return;
  }
  saveBindings(engine::Prefs::instance());
  say(std::string(KeyBindings::label(a)) + ": " + chosen);
}

}  // namespace game
