// The settings window's control list: every riding action with its key and
// its gamepad button. Pressing one listens for the next key (or button) with
// a prompt; a key another action has is refused with a message; Esc stops
// listening. The bindings are kept in the store and read at start-up.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/input/KeyBindings.h"

namespace engine {
class Prefs;
class Text;
}  // namespace engine

namespace game {

struct ControlRow {
  engine::Handle<engine::Text> keyLabel;  // shows the action's key
  engine::Handle<engine::Text> padLabel;  // shows its pad button ("-" for none)
  void reflect(engine::Reflector& r);
};

class Controls_Settings : public engine::Component {
 public:
  // --- settings (the scene) ---
  std::vector<ControlRow> rows;                  // one per riding action, in the actions' order
  engine::Handle<engine::Text> promptText;       // "Press a key for ..." while listening; refusals

  // --- run-time state ---
  int listeningFor = -1;                         // action waiting for its new binding, -1 = none
  bool listeningPad = false;                     // waiting for a pad button rather than a key

  void ListenKey(int action);
  void ListenPad(int action);
  void ResetControls();
  // Esc belongs to this list while it listens (and in the frame it stopped).
  bool takesEscape() const;

  // Store keys of an action's key and pad button.
  static std::string keyPrefsKey(engine::RideAction a);
  static std::string padPrefsKey(engine::RideAction a);
  // Reads the stored bindings into the engine's (defaults for what is
  // missing or clashes); writes them back.
  static void loadBindings(engine::Prefs& prefs);
  static void saveBindings(engine::Prefs& prefs);

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;
  void onDisabled() override;

 private:
  void refreshLabels();
  void say(const std::string& line);
  uint64_t stoppedFrame_ = 0;  // frame in which listening last stopped
};

}  // namespace game
