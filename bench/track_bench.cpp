// Recipe levels: loading a mode scene whose 20 levels are all checked on
// load (each recipe read and walked) but built only when shown, and building
// one level when it is shown.
//
// After Google Benchmark's table the program measures the figures itself
// (median of repeated runs) and prints them as its last lines:
//   figure mode_scene_load_ms VALUE ms   parse + load of a scene with the water setting,
//                                        the Enduro, a camera and 20 inactive recipe levels
//   figure level_build_ms VALUE ms       showing one of those levels for the first time
//   figure terrain_build_ms VALUE ms     of that, the land round the level (TerrainBuilder alone,
//                                        its heights, meshes and objects), so the build
//                                        without it is the difference
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/GameComponents.h"
#include "game/track/TerrainBuilder.h"
#include "game/track/TrackRecipe.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLevels = 20;

// Level n: every piece kind, with curves, jumps and planks that vary from level to level.
nlohmann::json levelRecipe(int n) {
  using nlohmann::json;
  const float side = n % 2 ? 1.0f : -1.0f;
  json pieces = json::array();
  pieces.push_back({{"straight", 60 + 5 * (n % 4)}});
  pieces.push_back({{"nitro", json::object()}});
  pieces.push_back({{"curve", {{"radius", 40 + 5 * (n % 5)}, {"angle", side * (60 + 10 * (n % 4))}, {"bank", 8}}}});
  pieces.push_back({{"checkpoint", json::object()}});
  pieces.push_back({{"straight", 60}});
  pieces.push_back({{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 4 + n % 3}, {"landing", {{"angle", 15}}}});
  pieces.push_back({{"straight", 30}});
  pieces.push_back({{"climb", {{"length", 40}, {"rise", 4 + n % 3}}}});
  pieces.push_back({{"bridge", {{"length", 30}}}});
  pieces.push_back({{"drop", {{"length", 40}, {"rise", 4 + n % 3}}}});
  pieces.push_back({{"curve", {{"radius", 45}, {"angle", -side * 90}, {"bank", 10}}}});
  pieces.push_back({{"checkpoint", json::object()}});
  pieces.push_back({{"straight", 25}});
  pieces.push_back({{"plank", {{"length", 20 + n % 10}, {"width", 2.5}}}});
  pieces.push_back({{"straight", 20}});
  pieces.push_back({{"nitro", {{"offset", -2}}}});
  pieces.push_back({{"finish", json::object()}});
  return pieces;
}

std::string modeSceneText() {
  using nlohmann::json;
  json objects = json::array();
  objects.push_back({{"name", "Sun"},
                     {"rotation", {50, -30, 0}},
                     {"components", {{{"type", "Light"}, {"lightType", "Directional"}, {"shadows", true}}}}});
  objects.push_back({{"name", "Setting"}, {"prefab", "settings/Water"}});
  json levels = json::array();
  for (int n = 0; n < kLevels; ++n)
    levels.push_back({{"name", "Level_" + std::to_string(n + 1)},
                      {"active", false},
                      {"components",
                       {{{"type", "Level_Stats"}, {"timeFor3Stars", 40}, {"timeFor2Stars", 55}},
                        {{"type", "TrackRecipe"}, {"width", 8}, {"theme", "water"}, {"pieces", levelRecipe(n)}}}}});
  objects.push_back({{"name", "Levels"}, {"children", levels}});
  objects.push_back({{"name", "Enduro"}, {"prefab", "bikes/Enduro"}, {"position", {0, 0.7, 0}}});
  objects.push_back({{"name", "Main Camera"},
                     {"position", {0, 2.7, -4.7}},
                     {"components", {{{"type", "Camera"}, {"fieldOfView", 60}}}}});
  return json{{"objects", objects}}.dump();
}

const std::string& sceneText() {
  static const std::string text = modeSceneText();
  return text;
}

// Parses and loads the mode scene into `world`; milliseconds of both.
double timedLoad(engine::World& world) {
  auto t0 = Clock::now();
  std::string err;
  const bool ok = engine::SceneLoader::loadJson(world, "bench_mode", nlohmann::json::parse(sceneText()), "bench_mode", &err);
  auto t1 = Clock::now();
  if (!ok) {
    std::fprintf(stderr, "mode scene load failed: %s\n", err.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Shows level `n` of a freshly loaded scene; milliseconds of its first activation.
double timedBuild(engine::World& world, int n) {
  engine::GameObject* level = world.findByPath("Levels/Level_" + std::to_string(n + 1));
  auto t0 = Clock::now();
  level->setActive(true);
  auto t1 = Clock::now();
  auto* recipe = level->getComponent<game::TrackRecipe>();
  if (!recipe || !recipe->built || !level->find("Track")) {
    std::fprintf(stderr, "level %d was not built\n", n + 1);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_ModeSceneLoad20Levels(benchmark::State& state) {
  for (auto _ : state) {
    auto world = std::make_unique<engine::World>();
    state.SetIterationTime(timedLoad(*world) / 1000);
  }
}
BENCHMARK(BM_ModeSceneLoad20Levels)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelBuild(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    auto world = std::make_unique<engine::World>();
    timedLoad(*world);
    state.SetIterationTime(timedBuild(*world, n++ % kLevels) / 1000);
  }
}
BENCHMARK(BM_LevelBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

// Makes level `n`'s land once more (after it was built); milliseconds.
double timedTerrain(engine::World& world, int n) {
  engine::GameObject* level = world.findByPath("Levels/Level_" + std::to_string(n + 1));
  auto* recipe = level->getComponent<game::TrackRecipe>();
  auto t0 = Clock::now();
  engine::GameObject* land = game::TerrainBuilder(recipe->layout, recipe->theme, 1u + n, -20).build(level);
  auto t1 = Clock::now();
  world.destroy(land);
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  game::registerGameComponents();
  engine::log_to_stderr(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::vector<double> load, build, land;
  for (int i = 0; i < 21; ++i) {
    engine::World world;
    load.push_back(timedLoad(world));
    build.push_back(timedBuild(world, i % kLevels));
    land.push_back(timedTerrain(world, i % kLevels));
  }
  std::printf("mode scene: %d recipe levels, median of %zu loads; one level shown each time\n", kLevels, load.size());
  std::printf("figure mode_scene_load_ms %.1f ms\n", median(load));
  std::printf("figure level_build_ms %.1f ms\n", median(build));
  std::printf("figure terrain_build_ms %.1f ms\n", median(land));
  return 0;
}
