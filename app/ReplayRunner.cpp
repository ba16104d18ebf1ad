#include "app/ReplayRunner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/core/BuildInfo.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/common/ILDS.h"
#include "game/race/Replay.h"
#include "game/race/ReplayRecorder.h"

namespace app {

namespace {

bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace

bool loadReplayOption(const std::string& file, game::Replay& replay, std::string& error) {
  if (!replay.read(file, error)) return false;
  if (!replay.sameBuild()) {
    error = "redline: " + file + ": recorded by redline " + replay.build + "; only that build re-simulates it (this is " +
            engine::buildVersionText() + ")";
    return false;
  }
  return true;
}

void prepareReplay(engine::World& world, const game::Replay& replay) {
  engine::Prefs& prefs = engine::Prefs::instance();
  prefs.transaction("the replay's store", [&] {
    for (const engine::Prefs::Entry& e : replay.prefs) {
      switch (e.kind) {
        case engine::Prefs::Entry::Kind::Int: prefs.setInt(e.key, e.intValue); break;
        case engine::Prefs::Entry::Kind::Float: prefs.setFloat(e.key, e.floatValue); break;
        case engine::Prefs::Entry::Kind::String: prefs.setString(e.key, e.stringValue); break;
      }
    }
    return true;
  });
  if (replay.chosen) {
    game::ILDS* ilds = world.createObject("ILDS")->addComponent<game::ILDS>();
    ilds->settings.levelChosen = replay.levelChosen;
    ilds->settings.bikeIndex = replay.bikeIndex;
    ilds->settings.anyBike = replay.anyBike;
  }
  game::ReplayRecorder& recorder = world.system<game::ReplayRecorder>();
  recorder.writeFiles = false;
  recorder.recordFile.clear();
  engine::Random::seed(replay.randomState);
}

void startReplayClock(engine::World& world, const game::Replay& replay) {
  world.restoreClock(replay.clock, replay.accumulator);
}

int runReplay(engine::World& world, const game::Replay& replay, const AppOptions& options) {
  game::ReplayRecorder& recorder = world.system<game::ReplayRecorder>();
  engine::Input& in = engine::Input::instance();
  const auto wallStart = std::chrono::steady_clock::now();
  const double gameStart = world.time().time;
  int endedAt = -1;  // frame after which the re-simulated run ended (the last such)
  // The input the frame before the first held: what the first frame's went-up compares with.
  in.beginFrame(replay.before);
  recorder.play(&replay.tape);
  const auto& frames = replay.tape.frames();
  for (uint32_t i = 0; i < replay.frames && i < frames.size(); ++i) {
    in.beginFrame(frames[i].input);
    recorder.beginFrame(frames[i].dt);
    engine::UiPointerRouter::route(world, {in.pointerPosition(), in.pointerDown(), in.pointerHeld(), in.pointerUp()});
    engine::UiPointerRouter::routeShortcuts(world, in);
    const int before = recorder.runsEnded();
    world.frame(frames[i].dt);
    recorder.afterFrame();
    if (recorder.runsEnded() != before) endedAt = static_cast<int>(i);
    if (world.quitRequested()) break;
  }
  recorder.play(nullptr);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double game = world.time().time - gameStart;
  const game::Replay& seen = recorder.lastRun();
  const bool ended = endedAt == static_cast<int>(replay.frames) - 1;
  const bool match = ended && seen.result == replay.result && sameBits(&seen.seconds, &replay.seconds, sizeof(float)) &&
                     sameBits(&seen.finalPosition, &replay.finalPosition, sizeof(engine::Vector3)) &&
                     sameBits(&seen.finalRotation, &replay.finalRotation, sizeof(engine::Quaternion));
  char line[512];
  if (ended) {
    std::snprintf(line, sizeof line,
                  "replay %s: %s in %.3f s (recorded %s in %.3f s), final position %.4f %.4f %.4f: %s; "
                  "%u frames, %.1f game s in %.3f wall s, %.0fx real time",
                  options.replayFile.c_str(), seen.result.c_str(), seen.seconds, replay.result.c_str(), replay.seconds,
                  seen.finalPosition.x, seen.finalPosition.y, seen.finalPosition.z, match ? "match" : "MISMATCH",
                  replay.frames, game, wall, wall > 0 ? game / wall : 0.0);
  } else {
    std::snprintf(line, sizeof line,
                  "replay %s: the re-simulated run did not end on the recorded frame %u (recorded %s in %.3f s): "
                  "MISMATCH",
                  options.replayFile.c_str(), replay.frames, replay.result.c_str(), replay.seconds);
  }
  std::cout << line << std::endl;
  return match ? 0 : 1;
}

}  // namespace app
