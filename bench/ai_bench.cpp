// What an opponent costs, and how fast a race runs headless.
//
// ratio ai_bike_overhead: frames of a bike ridden by AI_Movement along a path
// of nodes on flat ground, against frames of the same bike (same path in the
// scene) whose inputs are written as fixed values each frame. The two worlds
// are ridden in alternating 6 s stretches, reloaded between stretches, so a
// busy machine slows both alike. Target <= 1.1.
//
// figure racing_realtime_factor: the headless runner on the first Racing level
// with the player's throttle held from "Go!" for 120 game seconds (the race
// and its finish), game seconds per wall second of the runner's own loop, as
// its report gives it. Target >= 500.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"
#include "bench/PairedStretches.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/ai/AI_Movement.h"
#include "game/bike/BikeControl.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;  // s
constexpr int kStretch = 360;           // frames timed per stretch

// Flat ground, a straight path of 120 nodes 10 m apart, and the Enduro with the opponent's components.
nlohmann::json pathScene() {
  nlohmann::json nodes = nlohmann::json::array(), refs = nlohmann::json::array();
  for (int i = 0; i < 120; ++i) {
    nodes.push_back({{"name", "Node_" + std::to_string(i)}, {"position", {0, 0, 10 * i}}});
    refs.push_back("/Path/Node_" + std::to_string(i));
  }
  nlohmann::json levels = {{{"name", "Bench"}, {"waitTime", 3}, {"nodeFollowDistance", 4}, {"maxSpeedMultiplier", 0.5}}};
  return {{"objects",
           {{{"name", "Ground"},
             {"tag", "street"},
             {"components",
              {{{"type", "MeshCollider"},
                {"vertices", {{-1000, 0, -1000}, {-1000, 0, 2000}, {1000, 0, 2000}, {1000, 0, -1000}}},
                {"triangles", {0, 1, 2, 0, 2, 3}}}}}},
            {{"name", "Path"}, {"components", {{{"type", "AI_Path"}, {"nodes", refs}}}}, {"children", nodes}},
            {{"name", "Rider"},
             {"prefab", "bikes/Enduro"},
             {"overrides", {{"", {{"Fall_Guard", {{"enabled", false}}}}}, {"Canvas", {{"active", false}}}}},
             {"components",
              {{{"type", "AI_Bike_Settings"}, {"difficultyLevels", levels}},
               {{"type", "AI_Movement"}, {"myPath", "/Path"}, {"fallDistance", 6}}}}}}}};
}

struct Ride {
  engine::World world;
  bool byAi;                           // AI_Movement rides it; else fixed inputs
  game::BikeControl* bike = nullptr;   // the bike
  explicit Ride(bool ai) : byAi(ai) {}

  void load() {
    std::string err;
    if (!engine::SceneLoader::loadJson(world, "ai_bench", pathScene(), "ai_bench", &err)) {
      std::fprintf(stderr, "ai_bench: %s\n", err.c_str());
      std::exit(1);
    }
    engine::GameObject* o = world.findByPath("Rider");
    bike = o->getComponent<game::BikeControl>();
    auto* ai = o->getComponent<game::AI_Movement>();
    world.frame(kFrame);  // start-up: both stand on Node_0 with the same tuning
    ai->startRacing = byAi;
  }
  double stretch() {
    world.makeCurrent();
    load();
    const auto a = Clock::now();
    for (int i = 0; i < kStretch; ++i) {
      if (!byAi) {
        bike->accel = 1;
        bike->steer = 0;
      }
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
    }
    return std::chrono::duration<double>(Clock::now() - a).count();
  }
};

double g_aiUs = 0, g_fixedUs = 0;  // us per frame of the last run

void BM_AiRiderAgainstFixedInputs(benchmark::State& state) {
  static Ride fixed(false);
  static Ride ai(true);
  std::tie(g_fixedUs, g_aiUs) = bench::pairedStretchesUs(state, fixed, ai, kStretch);
  state.counters["ai_us"] = g_aiUs;
  state.counters["fixed_us"] = g_fixedUs;
}
BENCHMARK(BM_AiRiderAgainstFixedInputs)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::minTime(3.0));

// The headless runner on the first Racing level; the realtime factor from its report (0 on failure).
double racingRealtimeFactor() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("redline_ai_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string input = (dir / "input.json").string(), report = (dir / "report.json").string();
  std::ofstream(input) << R"([{"t": 3.1, "axis": "Vertical", "value": 1}])";
  std::vector<std::string> args = {REDLINE_BINARY, "--headless", "--scene", "s3(Racing)", "--level", "1",
                                   "--seconds", "120", "--input", input, "--report", report,
                                   "--data-dir", dir.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  double factor = 0;
  if (err == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(report);
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.is_object() && r.contains("realtimeFactor"))
      factor = r["realtimeFactor"].get<double>();
  } else {
    std::fprintf(stderr, "ai_bench: cannot start %s: %s\n", argv[0], std::strerror(err));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return factor;
}

}  // namespace

int main(int argc, char** argv) {
  game::registerGameComponents();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_fixedUs <= 0 || g_aiUs <= 0) return 1;
  // The median of three runs of the runner.
  std::vector<double> factors;
  for (int i = 0; i < 3; ++i) factors.push_back(racingRealtimeFactor());
  std::sort(factors.begin(), factors.end());
  if (factors[1] <= 0) {
    std::fprintf(stderr, "ai_bench: the headless runner did not report\n");
    return 1;
  }
  std::printf("per 60 Hz frame: bike ridden by AI_Movement %.1f us, by fixed inputs %.1f us\n", g_aiUs, g_fixedUs);
  std::printf("headless first Racing level, throttle held, 120 game s: %.0f / %.0f / %.0f game s per wall s\n",
              factors[0], factors[1], factors[2]);
  std::printf("figure ai_bike_frame_us %.1f us\n", g_aiUs);
  std::printf("figure racing_realtime_factor %.0f\n", factors[1]);
  std::printf("ratio ai_bike_overhead %.3f\n", g_aiUs / g_fixedUs);
  return 0;
}
