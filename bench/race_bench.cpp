// What the race flow costs on top of the bike: frames of a level run in a mode
// scene (race manager with its clock and HUD, the level completion watching
// lives, triggers and falls, checkpoints, the bike manager and graphics watch,
// the level's trigger volumes) against frames of the same bike alone on flat
// ground, both at full throttle, headless.
//
// The two worlds are ridden in alternating 6 s stretches (the level from its
// "Go!", the countdown untimed; the bike is still short of the finish at the
// end), reloaded between stretches, so a busy machine slows both alike.
// Target: ratio race_logic_overhead <= 1.1.
//
// What the automatic rider costs a frame: Racing 10 (the level's opponents
// riding) with the automatic rider against the same level at full throttle
// from a script, in alternating 6 s stretches from "Go!".
// Target: ratio autopilot_frame_overhead <= 1.5.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"
#include "bench/PairedStretches.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/ai/AI_Movement.h"
#include "game/autopilot/Autopilot.h"
#include "game/common/ILDS.h"
#include "game/race/Race_Manager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;  // s
constexpr int kStretch = 360;           // frames timed per stretch (6 s of game time, short of the finish)

struct Rider {
  engine::World world;  // the scene ridden
  std::string scene;    // its name
  bool race = false;    // a mode scene: wait for "Go!" before timing
  int level = 0;        // 0-based level of a mode scene
  bool opponents = false;  // the level's opponents ride (else hidden)
  bool pilot = false;   // the automatic rider rides (else full throttle)
  engine::Handle<game::Autopilot> rider;  // the automatic rider, when `pilot`

  explicit Rider(std::string name, bool isRace) : scene(std::move(name)), race(isRace) {}

  void load() {
    if (race && !game::ILDS::myInstance()) {
      // The first level of the Racing scene, a straight, as the menu would choose it.
      engine::GameObject* h = world.createObject("ILDS");
      h->addComponent<game::ILDS>()->settings.levelChosen = level;
    }
    if (race && game::ILDS::myInstance()) game::ILDS::myInstance()->settings.levelChosen = level;
    std::string err;
    if (!engine::SceneLoader::load(world, scene, &err)) {
      std::fprintf(stderr, "race_bench: %s\n", err.c_str());
      std::exit(1);
    }
    engine::Input::instance().reset();
    rider = pilot ? world.createObject("Autopilot")->addComponent<game::Autopilot>() : nullptr;
    if (!race) return;
    game::Race_Manager* rm = nullptr;
    for (int i = 0; i < 600; ++i) {
      frame();
      if (!rm) rm = world.findObjectOfType<game::Race_Manager>();
      if (rm && rm->raceStarted) {
        // The level's opponent is a second bike, timed by ai_bench: it is hidden here.
        if (!opponents)
          for (game::AI_Movement* ai : world.findObjectsOfType<game::AI_Movement>()) ai->gameObject()->setActive(false);
        return;
      }
    }
    std::fprintf(stderr, "race_bench: the race in %s never started\n", scene.c_str());
    std::exit(1);
  }
  void frame() {
    if (game::Autopilot* a = rider.get()) a->drive(engine::Input::instance());
    else engine::Input::instance().setAxis("Vertical", 1);
    engine::Input::instance().beginFrame();
    world.frame(kFrame);
  }
  // One timed stretch from a fresh load; seconds of frame time.
  double stretch() {
    world.makeCurrent();
    load();
    const auto a = Clock::now();
    for (int i = 0; i < kStretch; ++i) frame();
    return std::chrono::duration<double>(Clock::now() - a).count();
  }
};

double g_levelUs = 0, g_flatUs = 0;  // us per frame of the last run

void BM_LevelRunAgainstFlatGround(benchmark::State& state) {
  static Rider flat("bike_flat", false);
  static Rider level("s3(Racing)", true);
  std::tie(g_flatUs, g_levelUs) = bench::pairedStretchesUs(state, flat, level, kStretch);
  state.counters["flat_us"] = g_flatUs;
  state.counters["level_us"] = g_levelUs;
}
BENCHMARK(BM_LevelRunAgainstFlatGround)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(3.0));

double g_scriptedUs = 0, g_pilotUs = 0;  // us per frame of the last run

// Racing 10 with its opponents, ridden by the automatic rider or at full throttle.
Rider& racing10(Rider& r, bool pilot) {
  r.level = 9;
  r.opponents = true;
  r.pilot = pilot;
  return r;
}

void BM_AutopilotAgainstScriptedInput(benchmark::State& state) {
  static Rider scripted("s3(Racing)", true), pilot("s3(Racing)", true);
  std::tie(g_scriptedUs, g_pilotUs) =
      bench::pairedStretchesUs(state, racing10(scripted, false), racing10(pilot, true), kStretch);
  state.counters["scripted_us"] = g_scriptedUs;
  state.counters["autopilot_us"] = g_pilotUs;
}
BENCHMARK(BM_AutopilotAgainstScriptedInput)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(3.0));

}  // namespace

int main(int argc, char** argv) {
  game::registerGameComponents();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_flatUs <= 0 || g_levelUs <= 0 || g_scriptedUs <= 0 || g_pilotUs <= 0) return 1;
  std::printf("per 60 Hz frame: level run %.1f us, bike alone on flat ground %.1f us\n", g_levelUs, g_flatUs);
  std::printf("figure race_level_frame_us %.1f us\n", g_levelUs);
  std::printf("figure race_flat_frame_us %.1f us\n", g_flatUs);
  std::printf("ratio race_logic_overhead %.3f\n", g_levelUs / g_flatUs);
  std::printf("per 60 Hz frame, Racing 10: automatic rider %.1f us, scripted full throttle %.1f us\n", g_pilotUs,
              g_scriptedUs);
  std::printf("ratio autopilot_frame_overhead %.3f\n", g_pilotUs / g_scriptedUs);
  return 0;
}
