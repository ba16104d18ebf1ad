// Fuzzes the headless runner's input-script reader and applies what it accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/HeadlessRunner.h"
#include "engine/input/Input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<app::InputEvent> events;
  std::string error;
  if (app::readInputScript(text, "fuzz.json", events, error)) {
    size_t next = 0;
    app::applyDueEvents(events, next, events.empty() ? 0.0 : events.back().t);
    engine::Input::instance().beginFrame();
    engine::Input::instance().reset();  // no key names pile up across inputs
  }
  return 0;
}
