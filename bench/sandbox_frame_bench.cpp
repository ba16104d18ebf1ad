// CPU cost of one 60 Hz frame of the sandbox as the player rides it (full
// throttle, steering left and right every two seconds), headless: the
// game's logic, the physics layer's steps and gathering the render frame.
//
// BM_SandboxFrame times World::frame and splits off the physics layer with
// two subsystems that bracket it in the step's system order; it then times
// buildRenderFrame for a 1280x720 drawable. The scene is reloaded (untimed)
// every 20 s of game time so the ride stays inside the sandbox. The last
// lines give the figures per frame; target: logic plus physics <= 2 ms.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/RenderFrame.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;  // s
constexpr int kFramesPerRide = 1200;    // 20 s of game time per load

// Time stamps around the systems' physics step: the first stamps when the
// systems begin, the second (made after the scene's physics layer) when they end.
struct StepClocks {
  Clock::time_point begin;  // systems' step began
  double seconds = 0;       // s, summed between begin and end
};
StepClocks g_clocks;

class StepBegin : public engine::WorldSystem {
 public:
  explicit StepBegin(engine::World&) {}
  void physicsStep(float) override { g_clocks.begin = Clock::now(); }
};
class StepEnd : public engine::WorldSystem {
 public:
  explicit StepEnd(engine::World&) {}
  void physicsStep(float) override {
    g_clocks.seconds += std::chrono::duration<double>(Clock::now() - g_clocks.begin).count();
  }
};

struct Ride {
  engine::World world;  // the sandbox
  int frame = 0;        // frames since the last load

  Ride() {
    game::registerGameComponents();
    world.system<StepBegin>();
    load();
  }
  void load() {
    std::string err;
    if (!engine::SceneLoader::load(world, "sandbox", &err)) {
      std::fprintf(stderr, "sandbox_frame_bench: %s\n", err.c_str());
      std::exit(1);
    }
    world.system<StepEnd>();  // after the physics layer the scene made
    engine::Input::instance().reset();
    engine::Input::instance().setAxis("Vertical", 1);
    frame = 0;
  }
  // One frame; adds the seconds of the whole frame and of the render gathering.
  void step(double& frameSeconds, double& gatherSeconds) {
    if (frame == kFramesPerRide) load();
    engine::Input::instance().setAxis("Horizontal", (frame / 120) % 2 ? 1.0f : -1.0f);
    engine::Input::instance().beginFrame();
    const auto a = Clock::now();
    world.frame(kFrame);
    const auto b = Clock::now();
    engine::RenderFrame f = engine::buildRenderFrame(world, 1280, 720);
    benchmark::DoNotOptimize(f.items.data());
    const auto c = Clock::now();
    frameSeconds += std::chrono::duration<double>(b - a).count();
    gatherSeconds += std::chrono::duration<double>(c - b).count();
    frame++;
  }
};

double g_frameMs = 0, g_physicsMs = 0, g_gatherMs = 0;  // ms per frame of the last run
int g_items = 0;                                         // draw items in the last gathered frame
float g_topSpeed = 0;                                    // speed units, the bike's fastest in the last run

void BM_SandboxFrame(benchmark::State& state) {
  static Ride ride;
  double frameSum = 0, gatherSum = 0;
  g_clocks.seconds = 0;
  int64_t n = 0;
  for (auto _ : state) {
    double f = 0, g = 0;
    ride.step(f, g);
    state.SetIterationTime(f + g);
    frameSum += f;
    gatherSum += g;
    ++n;
    if (auto* bike = ride.world.findObjectOfType<game::BikeControl>()) g_topSpeed = std::max(g_topSpeed, bike->speed);
  }
  n = std::max<int64_t>(n, 1);
  g_frameMs = frameSum / n * 1e3;
  g_physicsMs = g_clocks.seconds / n * 1e3;
  g_gatherMs = gatherSum / n * 1e3;
  g_items = static_cast<int>(engine::buildRenderFrame(ride.world, 1280, 720).items.size());
  state.counters["logic_ms"] = g_frameMs - g_physicsMs;
  state.counters["physics_ms"] = g_physicsMs;
  state.counters["gather_ms"] = g_gatherMs;
}
BENCHMARK(BM_SandboxFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_frameMs <= 0 || g_physicsMs <= 0) return 1;
  std::printf("the ride reached speed %.0f\n", g_topSpeed);
  std::printf("per 60 Hz frame: logic %.3f ms, physics layer %.3f ms, render gathering %.3f ms (%d draw items)\n",
              g_frameMs - g_physicsMs, g_physicsMs, g_gatherMs, g_items);
  std::printf("figure sandbox_logic_physics_ms %.3f ms\n", g_frameMs);
  std::printf("figure sandbox_gather_ms %.3f ms\n", g_gatherMs);
  return 0;
}
