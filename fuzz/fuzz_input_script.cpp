// Fuzzes the headless runner's input-script reader and applies what it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/HeadlessRunner.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::InputEvent> events;
  std::string error;
  if (app::readInputScript(text, "fuzz.json", events, error)) {
    // A world without UI: every click fails with its error line, and the
    // events after it still apply.
    static engine::World world;
    size_t next = 0;
    const double end = events.empty() ? 0.0 : events.back().t;
    while (next < events.size()) {
      std::string clickError;
      if (!app::applyDueEvents(events, next, end, world, clickError) && clickError.empty()) __builtin_trap();
    }
    engine::Input::instance().beginFrame();
    engine::Input::instance().reset();  // no key names pile up across inputs
  }
  return 0;
}
