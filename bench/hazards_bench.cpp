// What a Challenge level's hazards cost per frame: frames of a level of the
// canyon scene as it stands (boulders, logs, crushers, windmill, ferris wheel,
// landslide, volcano and water, with their bodies, animators and spawns)
// against frames of the same level with its hazard marks taken out of its
// recipe, headless, from "Go!" with the bike held at the start (so both runs
// do the same bike work and no hazard ends the run early).
//
// First every level with hazards is timed (the quickest of three stretches), and the busiest (the most
// time per frame with its hazards) is kept; then that level and its bare twin
// are timed in alternating 6 s stretches, each from a fresh load, so a busy
// machine slows both alike.
// Target: ratio hazards_level_overhead <= 1.3.
//
// Then the last Impossible level (ferris wheel, boulder, logs, landslide,
// volcano, water) against the first (a straight with none), per physics step,
// with the bike held at the start: what hazards far from the bike still cost.
// Target: ratio hazards_impossible20_vs_1 <= 1.5.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"
#include "bench/PairedStretches.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/common/ILDS.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackPiece.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;  // s
constexpr int kStretch = 360;           // frames timed per stretch (6 s of game time)
constexpr const char* kScene = "s2(Canyon)";

constexpr const char* kImpossible = "s1(Water)";

nlohmann::json sceneJson(const char* name) {
  std::ifstream in(std::string(REDLINE_CONTENT_DIR) + "/scenes/" + name + ".json");
  std::stringstream ss;
  ss << in.rdbuf();
  return nlohmann::json::parse(ss.str());
}

nlohmann::json canyon() { return sceneJson(kScene); }

nlohmann::json& recipeOf(nlohmann::json& scene, int level) {
  for (auto& o : scene["objects"])
    if (o["name"] == "Levels")
      for (auto& l : o["children"])
        if (l["name"] == "Level_" + std::to_string(level))
          for (auto& c : l["components"])
            if (c["type"] == "TrackRecipe") return c["pieces"];
  std::fprintf(stderr, "hazards_bench: no recipe for level %d in %s\n", level, kScene);
  std::exit(1);
}

int hazardCount(const nlohmann::json& pieces) {
  int n = 0;
  for (const auto& p : pieces)
    for (const char* k : {"boulder", "logs", "landslide", "windmill", "ferris", "crushers", "volcano", "water"})
      n += p.contains(k);
  return n;
}

// The scene with level `level`'s hazard marks removed.
nlohmann::json bare(nlohmann::json scene, int level) {
  nlohmann::json& pieces = recipeOf(scene, level);
  nlohmann::json kept = nlohmann::json::array();
  for (const auto& p : pieces)
    if (hazardCount(nlohmann::json::array({p})) == 0) kept.push_back(p);
  pieces = kept;
  return scene;
}

struct Run {
  engine::World world;
  nlohmann::json scene;  // what is loaded
  int level = 1;         // 1-based
  const char* name = kScene;  // the scene's name
  uint64_t steps = 0;    // physics steps of the last stretch

  void load() {
    world.replaceScene("empty", [] {});
    engine::GameObject* h = world.createObject("ILDS");
    h->addComponent<game::ILDS>()->settings.levelChosen = level - 1;
    // One level store serves every world: the first made stays, so it is told the level.
    game::ILDS::myInstance()->settings.levelChosen = level - 1;
    std::string err;
    if (!engine::SceneLoader::loadJson(world, name, scene, name, &err)) {
      std::fprintf(stderr, "hazards_bench: %s\n", err.c_str());
      std::exit(1);
    }
    engine::Input::instance().reset();
    game::Race_Manager* rm = nullptr;
    for (int i = 0; i < 900; ++i) {
      frame();
      if (!rm) rm = world.findObjectOfType<game::Race_Manager>();
      if (rm && rm->raceStarted) return;
    }
    std::fprintf(stderr, "hazards_bench: level %d never started\n", level);
    std::exit(1);
  }
  void frame() {
    engine::Input::instance().beginFrame();
    world.frame(kFrame);
  }
  double stretch() {
    world.makeCurrent();
    load();
    const uint64_t s0 = world.time().physicsStepCount;
    const auto a = Clock::now();
    for (int i = 0; i < kStretch; ++i) frame();
    const double t = std::chrono::duration<double>(Clock::now() - a).count();
    steps = world.time().physicsStepCount - s0;
    return t;
  }
};

int g_level = 0;                              // the busiest level
double g_hazardUs = 0, g_bareUs = 0;          // us per frame of the last run

int busiestLevel() {
  const nlohmann::json scene = canyon();
  int best = 0;
  double bestUs = 0;
  for (int level = 1; level <= 10; ++level) {
    nlohmann::json copy = scene;
    if (hazardCount(recipeOf(copy, level)) == 0) continue;
    Run r;
    r.scene = scene;
    r.level = level;
    // The quickest of three stretches: the level's own cost, not the machine's hiccups.
    double us = 1e30;
    for (int k = 0; k < 3; ++k) us = std::min(us, r.stretch() / kStretch * 1e6);
    std::printf("level %d with its hazards: %.1f us per frame\n", level, us);
    if (us > bestUs) {
      bestUs = us;
      best = level;
    }
  }
  return best;
}

void BM_BusiestLevelAgainstItsBareTwin(benchmark::State& state) {
  static Run hazards, plain;
  static bool ready = false;
  if (!ready) {
    hazards.scene = canyon();
    hazards.level = plain.level = g_level;
    plain.scene = bare(hazards.scene, g_level);
    ready = true;
  }
  std::tie(g_bareUs, g_hazardUs) = bench::pairedStretchesUs(state, plain, hazards, kStretch);
  state.counters["hazards_us"] = g_hazardUs;
  state.counters["bare_us"] = g_bareUs;
}
BENCHMARK(BM_BusiestLevelAgainstItsBareTwin)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(3.0));

double g_last20Us = 0, g_first1Us = 0;  // us per physics step of the last run

void BM_Impossible20AgainstImpossible1(benchmark::State& state) {
  static Run first, last;
  static bool ready = false;
  if (!ready) {
    first.scene = last.scene = sceneJson(kImpossible);
    first.name = last.name = kImpossible;
    first.level = 1;
    last.level = 20;
    ready = true;
  }
  const auto [firstUs, lastUs] = bench::pairedStretchesUs(state, first, last, kStretch);
  // Per physics step: both ride the same frames, each with its own steps.
  const double perFrameSteps1 = static_cast<double>(std::max<uint64_t>(first.steps, 1)) / kStretch;
  const double perFrameSteps20 = static_cast<double>(std::max<uint64_t>(last.steps, 1)) / kStretch;
  g_first1Us = firstUs / perFrameSteps1;
  g_last20Us = lastUs / perFrameSteps20;
  state.counters["impossible1_step_us"] = g_first1Us;
  state.counters["impossible20_step_us"] = g_last20Us;
}
BENCHMARK(BM_Impossible20AgainstImpossible1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(3.0));

}  // namespace

int main(int argc, char** argv) {
  game::registerGameComponents();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_level = busiestLevel();
  if (g_level == 0) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_hazardUs <= 0 || g_bareUs <= 0 || g_last20Us <= 0 || g_first1Us <= 0) return 1;
  std::printf("per 60 Hz frame, challenge %d: with its hazards %.1f us, without %.1f us\n", g_level, g_hazardUs,
              g_bareUs);
  std::printf("figure hazards_level_frame_us %.1f us\n", g_hazardUs);
  std::printf("figure hazards_bare_frame_us %.1f us\n", g_bareUs);
  std::printf("ratio hazards_level_overhead %.3f\n", g_hazardUs / g_bareUs);
  std::printf("per physics step, bike at the start: Impossible 20 %.1f us, Impossible 1 %.1f us\n", g_last20Us,
              g_first1Us);
  std::printf("ratio hazards_impossible20_vs_1 %.3f\n", g_last20Us / g_first1Us);
  return 0;
}
