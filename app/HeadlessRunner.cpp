#include "app/HeadlessRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/audio/SceneAudio.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputNames.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/autopilot/Autopilot.h"
#include "app/RunReport.h"
#include "game/race/ReplayRecorder.h"
#include "game/services/Exit_Ads.h"

namespace app {

bool loadInputScript(const std::string& file, std::vector<InputEvent>& events, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "redline: cannot read input file " + file;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return readInputScript(ss.str(), file, events, error);
}

bool readInputScript(const std::string& text, const std::string& file, std::vector<InputEvent>& events,
                     std::string& error) {
  std::string parseError;
  nlohmann::json j = engine::parseJsonText(text, parseError);
  if (!parseError.empty()) {
    error = "redline: " + file + ": " + parseError;
    return false;
  }
  try {
    return parseInputScript(j, file, events, error);
  } catch (const nlohmann::json::exception& e) {
    // The checks below test every type before reading; this is the last guard.
    error = "redline: " + file + ": " + e.what();
    return false;
  }
}

bool parseInputScript(const nlohmann::json& j, const std::string& file, std::vector<InputEvent>& events,
                      std::string& error) {
  events.clear();
  if (!j.is_array()) {
    error = "redline: " + file + ": expected a list of input events";
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    std::string where = "redline: " + file + ": event " + std::to_string(i) + ": ";
    auto bad = [&](const std::string& what) {
      error = where + what;
      return false;
    };
    if (!e.is_object()) return bad("expected an object");
    if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0) return bad("\"t\" must be a time in seconds >= 0");
    InputEvent ev;
    ev.t = e["t"].get<double>();
    int kinds = e.contains("axis") + e.contains("key") + e.contains("button") + e.contains("pointer") + e.contains("click");
    if (kinds != 1) return bad("needs exactly one of \"axis\", \"key\", \"button\", \"pointer\", \"click\"");
    for (auto it = e.begin(); it != e.end(); ++it) {
      static const char* allowed[] = {"t", "axis", "key", "button", "pointer", "click", "value", "down"};
      if (std::none_of(std::begin(allowed), std::end(allowed), [&](const char* k) { return it.key() == k; }))
        return bad("unknown member " + engine::quoteText(it.key()));
    }
    auto needDown = [&]() {
      if (!e.contains("down") || !e["down"].is_boolean()) return false;
      ev.down = e["down"].get<bool>();
      return true;
    };
    if (e.contains("axis")) {
      ev.kind = InputEvent::Kind::Axis;
      if (!e["axis"].is_string()) return bad("\"axis\" must be \"Horizontal\" or \"Vertical\"");
      ev.name = e["axis"].get<std::string>();
      if (!engine::isAxisName(ev.name))
        return bad("unknown axis " + engine::quoteText(ev.name) + ": \"axis\" must be \"Horizontal\" or \"Vertical\"");
      if (!e.contains("value") || !e["value"].is_number()) return bad("an axis event needs a \"value\" -1..1");
      double v = e["value"].get<double>();
      if (v < -1 || v > 1) return bad("an axis \"value\" must lie in -1..1");
      ev.value = static_cast<float>(v);
    } else if (e.contains("key") || e.contains("button")) {
      bool key = e.contains("key");
      ev.kind = key ? InputEvent::Kind::Key : InputEvent::Kind::Button;
      const auto& n = key ? e["key"] : e["button"];
      if (!n.is_string() || n.get<std::string>().empty()) return bad(std::string(key ? "\"key\"" : "\"button\"") + " must be a name");
      ev.name = n.get<std::string>();
      if (key && !engine::isKeyName(ev.name))
        return bad("unknown key " + engine::quoteText(ev.name) +
                   " (keys are named as the keyboard names them: \"a\", \"7\", \"space\", \"left shift\", "
                   "\"page up\", \"escape\", \"f1\")");
      if (!key && !engine::isButtonName(ev.name)) return bad("unknown button " + engine::quoteText(ev.name) + " (the button is \"Jump\")");
      if (!needDown()) return bad("needs \"down\": true or false");
    } else if (e.contains("click")) {
      // Buttons appear at run time: the name is checked when the event fires.
      ev.kind = InputEvent::Kind::Click;
      if (!e["click"].is_string() || e["click"].get<std::string>().empty()) return bad("\"click\" must be a button's object name");
      if (e.contains("down") || e.contains("value")) return bad("a click takes no \"down\" or \"value\"");
      ev.name = e["click"].get<std::string>();
    } else {
      ev.kind = InputEvent::Kind::Pointer;
      const auto& p = e["pointer"];
      // Reference pixels; far outside the 1280x720 screen is a broken script, not a position.
      auto coordinate = [](const nlohmann::json& c) { return c.is_number() && std::fabs(c.get<double>()) <= 1e5; };
      if (!p.is_array() || p.size() != 2 || !coordinate(p[0]) || !coordinate(p[1]))
        return bad("\"pointer\" must be [x, y] in reference pixels");
      ev.x = p[0].get<float>();
      ev.y = p[1].get<float>();
      if (!needDown()) return bad("needs \"down\": true or false");
    }
    events.push_back(ev);
  }
  std::stable_sort(events.begin(), events.end(), [](const InputEvent& a, const InputEvent& b) { return a.t < b.t; });
  return true;
}

bool applyDueEvents(const std::vector<InputEvent>& events, size_t& next, double now, engine::World& world,
                    std::string& error) {
  engine::Input& in = engine::Input::instance();
  // The clock is a running sum of frame times and may land just short of a round time: at
  // 0.0999999999 s, the slack makes an event for 0.1 s due. `next` moves on before the event is
  // applied, so a failed click is not tried again.
  while (next < events.size() && events[next].t <= now + 1e-9) {
    const InputEvent& e = events[next++];
    switch (e.kind) {
      case InputEvent::Kind::Axis: in.setAxis(e.name, e.value); break;
      case InputEvent::Kind::Key: in.setPhysicalKey(e.name, e.down); break;
      case InputEvent::Kind::Button: in.setButton(e.name, e.down); break;
      case InputEvent::Kind::Pointer: in.setPointer({e.x, e.y}, e.down); break;
      case InputEvent::Kind::Click: {
        std::string why;
        // The other kinds set state in Input; a click goes straight to the named button. When it
        // fails, the events after it stay unapplied, even those due at the same time.
        if (!world.system<engine::UiPointerRouter>().clickButtonNamed(e.name, why)) {
          char at[32];
          std::snprintf(at, sizeof at, "%.3f", e.t);
          error = "redline: click at t = " + std::string(at) + " s: " + why;
          return false;
        }
        break;
      }
    }
  }
  return true;
}

nlohmann::ordered_json prefsReport() {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const engine::Prefs::Entry& e : engine::Prefs::instance().entries()) {
    // The key is still listed, so the report shows that the entry exists without showing its
    // value.
    if (game::isSecretPrefsKey(e.key)) {
      out[e.key] = "(hidden)";
      continue;
    }
    switch (e.kind) {
      case engine::Prefs::Entry::Kind::Int: out[e.key] = e.intValue; break;
      case engine::Prefs::Entry::Kind::Float:
        // JSON has no infinity or NaN, so such a float is written as null.
        if (std::isfinite(e.floatValue)) out[e.key] = e.floatValue;
        else out[e.key] = nullptr;
        break;
      case engine::Prefs::Entry::Kind::String: out[e.key] = e.stringValue; break;
    }
  }
  return out;
}

bool readInputOption(const std::string& file, std::vector<InputEvent>& events) {
  if (file.empty()) return true;
  std::string err;
  if (loadInputScript(file, events, err)) return true;
  std::cerr << err << '\n';
  return false;
}

int runHeadless(engine::World& world, const AppOptions& options) {
  std::vector<InputEvent> events;
  if (!readInputOption(options.inputFile, events)) return 2;
  // --audio-out: after every frame, a frame time's worth of the world's sound,
  // pulled from the scene's audio as the window's device pulls it.
  std::optional<engine::SceneAudio> audio;
  engine::WavWriter wav;
  std::vector<float> audioBlock;
  if (!options.audioOutFile.empty()) {
    std::string why;
    audio.emplace();
    if (!wav.open(options.audioOutFile, audio->rate(), why)) {
      std::cerr << "redline: --audio-out: " << why << '\n';
      return 2;
    }
  }
  // Lines and samples are collected only for a report: a long run without
  // one holds nothing that grows.
  const bool reporting = !options.reportFile.empty();
  std::optional<engine::LogCapture> capture;
  std::optional<game::RunReport> gameReport;
  if (reporting) {
    capture.emplace();
    gameReport.emplace();
  }
  size_t next = 0;
  const float dt = static_cast<float>(options.frameDt);
  uint64_t frames = 0;
  double runnerTime = 0;  // s, frames x frame time: the clock of the input script
  // A paused game (time scale 0) would never reach the end in game time: the
  // run also ends after a generous amount of runner time.
  const double runnerCap = options.seconds * 20 + 60;
  const double gameStart = world.time().time;
  const uint64_t stepsStart = world.time().physicsStepCount;
  auto wallStart = std::chrono::steady_clock::now();
  bool capped = false;
  std::string clickError;  // a click event that found no button to press
  // The automatic rider, when asked for: it sets the input before each frame,
  // and the run ends once its attempt has ended on the finish or fail screen.
  engine::Handle<game::Autopilot> pilot;
  if (options.autopilot) pilot = world.findObjectOfType<game::Autopilot>();
  game::ReplayRecorder& recorder = world.system<game::ReplayRecorder>();  // every level run is recorded
  // Ends within half a frame of S, so float frame times do not add a frame.
  while (world.time().time - gameStart < options.seconds - 0.5 * dt) {
    if (runnerTime >= runnerCap) {
      capped = true;
      break;
    }
    if (pilot && pilot->attemptOver()) break;
    if (!applyDueEvents(events, next, runnerTime, world, clickError)) break;
    engine::Input& in = engine::Input::instance();
    if (pilot) pilot->drive(in);
    in.beginFrame();
    recorder.beginFrame(dt);
    engine::UiPointerRouter::route(world, {in.pointerPosition(), in.pointerDown(), in.pointerHeld(), in.pointerUp()});
    engine::UiPointerRouter::routeShortcuts(world, in);
    world.frame(dt);
    recorder.afterFrame();
    frames++;
    runnerTime += dt;
    if (audio) {
      const int n = audio->framesFor(options.frameDt);
      audioBlock.resize(static_cast<size_t>(n) * 2);
      audio->render(world, audioBlock.data(), n);
      wav.write(audioBlock.data(), n);
    }
    if (options.realtime) std::this_thread::sleep_until(wallStart + std::chrono::duration<double>(runnerTime));
    if (gameReport) gameReport->sample(world);
    if (world.quitRequested()) break;  // the menu's exit ends the run
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // The run stops where the script went wrong; its report is still written.
  if (!clickError.empty()) std::cerr << clickError << '\n';
  if (capped) engine::log_error("headless run stopped after " + std::to_string(runnerTime) + " s: game time stood still");
  int audioCode = 0;  // a WAV the disk refused fails the run, after its report
  if (std::string why; audio && !wav.close(why)) {
    std::cerr << "redline: --audio-out: " << why << '\n';
    audioCode = 1;
  }

  if (reporting) {
    nlohmann::ordered_json report;
    report["scene"] = world.sceneName();
    report["gameSeconds"] = world.time().time - gameStart;
    report["frames"] = frames;
    report["physicsSteps"] = world.time().physicsStepCount - stepsStart;
    report["wallSeconds"] = wall;
    report["frameDt"] = options.frameDt;
    report["realtimeFactor"] = wall > 0 ? (world.time().time - gameStart) / wall : 0.0;
    nlohmann::ordered_json log = nlohmann::ordered_json::array();
    for (const auto& l : capture->lines()) log.push_back((l.error ? "error: " : "") + l.text);
    report["log"] = log;
    gameReport->write(report);
    if (pilot) report["autopilot"] = pilot->summary();
    report["prefs"] = prefsReport();
    std::ofstream out(options.reportFile, std::ios::binary | std::ios::trunc);
    out << report.dump(1) << '\n';
    if (!out) {
      std::cerr << "redline: cannot write report " << options.reportFile << '\n';
      return 1;
    }
  }
  if (pilot) std::cout << pilot->summaryLine() << std::endl;
  return clickError.empty() ? audioCode : 2;
}

}  // namespace app
