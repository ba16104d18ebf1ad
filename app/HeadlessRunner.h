// The headless runner: a scene, scripted input, a fixed frame time, a report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace engine {
class World;
}

namespace app {

// One timed input event of an input script.
struct InputEvent {
  enum class Kind { Axis, Key, Button, Pointer, Click };
  double t = 0;          // s of runner time (frames x frame time) at which it applies
  Kind kind = Kind::Axis;  // what it changes
  std::string name;      // axis, key or button name; Click: the UI button's object name
  float value = 0;       // axis value -1..1
  bool down = false;     // key, button or pointer held
  float x = 0, y = 0;    // pointer position in reference pixels
};

// Reads an input script; false with one error line on a bad file.
bool loadInputScript(const std::string& file, std::vector<InputEvent>& events, std::string& error);
// The same from the script's text; `file` names it in the error line.
bool readInputScript(const std::string& text, const std::string& file, std::vector<InputEvent>& events,
                     std::string& error);
// The --input option of both runners: no file gives no events; a bad file prints
// its error line to stderr and gives false.
bool readInputOption(const std::string& file, std::vector<InputEvent>& events);
bool parseInputScript(const nlohmann::json& j, const std::string& file, std::vector<InputEvent>& events,
                      std::string& error);
// Applies the events due by runner time `now`, from index `next` on. A click
// presses the shown UI button of that name in `world` as the pointer would;
// when there is none, `error` gets one line and the result is false.
bool applyDueEvents(const std::vector<InputEvent>& events, size_t& next, double now, engine::World& world,
                    std::string& error);
// The report's "prefs" section: every value in the store, by key.
nlohmann::ordered_json prefsReport();

// Runs the loaded world headless; returns the exit code.
int runHeadless(engine::World& world, const AppOptions& options);

}  // namespace app
