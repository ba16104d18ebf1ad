// Cost of the bike in a physics step.
//
// BM_TenBikesPhysicsStep: ten Enduros riding on the sandbox; one whole physics
// step, every BikeControl's physics step and then the physics layer's own step
// for the same bodies, each part clocked on its own (figure bike_step_us and
// its ratio to the physics layer's share).
//
// BM_FlatBikes/N: N Enduros with their riders seated, riding circles on the
// flat street; one whole frame of 0.02 s (one physics step, the frame hooks,
// the rider's animation and IK, the chase camera) per iteration, per bike
// (figures bike_scene_step_us for N = 1 and bike_scene_step_us_10, and their
// ratio bike_scaling_10_vs_1, measured after the table with the two worlds'
// frames interleaved).
//
// BM_HeadlessFullThrottle: the headless runner's loop on bike_flat at full
// throttle for 120 s of game time at 60 frames a second, without a report
// (figure headless_realtime_factor, game seconds per wall second).
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioComponents.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "game/GameComponents.h"
#include "game/bike/BikeComponents.h"
#include "game/bike/BikeControl.h"

namespace {

constexpr int kBikes = 10;
constexpr float kStep = 0.02f;

using Clock = std::chrono::steady_clock;

// Loads `scene` and adds `extraBikes` Enduros to it, or ends the bench with the loader's error.
void loadWithBikesOrDie(engine::World& world, const char* scene, int extraBikes) {
  game::registerGameComponents();
  engine::Input::instance().reset();
  std::string err;
  if (!engine::SceneLoader::load(world, scene, &err)) {
    std::fprintf(stderr, "bike_bench: %s\n", err.c_str());
    std::exit(1);
  }
  for (int i = 0; i < extraBikes; ++i)
    if (!engine::SceneLoader::spawnPrefab(world, "bikes/Enduro", &err)) {
      std::fprintf(stderr, "bike_bench: %s\n", err.c_str());
      std::exit(1);
    }
}

// The sandbox with ten bikes riding circles of different sizes in its open east part.
struct Track {
  engine::World world;                       // the sandbox
  std::vector<game::BikeControl*> bikes;    // the ten bikes
  std::vector<engine::Vector3> starts;       // m, where each began
  engine::PhysicsWorld* physics = nullptr;   // the physics layer of `world`

  Track() {
    loadWithBikesOrDie(world, "sandbox", kBikes - 1);
    bikes = world.findObjectsOfType<game::BikeControl>();
    // Ten circles of about 100 m side by side in the open east part, each bike at its own pace.
    for (int i = 0; i < static_cast<int>(bikes.size()); ++i) {
      game::BikeControl* b = bikes[i];
      b->activeControl = false;
      b->transform().setPosition({250.0f + 200.0f * (i % 2), 0.7f, -380.0f + 160.0f * (i / 2)});
      b->accel = 0.08f + 0.004f * i;  // throttle caps the wheel at 5500 x accel rpm: speeds 37..47
      b->steer = i % 2 ? -1.0f : 1.0f;
    }
    for (game::BikeControl* b : bikes) starts.push_back(b->transform().position());
    physics = &world.system<engine::PhysicsWorld>();
    for (int i = 0; i < 120; ++i) world.frame(kStep);  // everything started and rolling
  }

  // One fixed step the way the world runs it: the bikes' physics step, then the physics layer's.
  // Returns the seconds spent in each part.
  void step(double& bikeSeconds, double& physicsSeconds) {
    engine::Time& t = world.time();
    t.time += kStep;
    t.timeSinceLevelLoad += kStep;
    t.fixedTime += kStep;
    t.deltaTime = kStep;
    t.inPhysicsStep = true;
    const auto a = Clock::now();
    for (game::BikeControl* b : bikes) b->onPhysicsStep();
    const auto m = Clock::now();
    physics->physicsStep(kStep);
    const auto e = Clock::now();
    t.inPhysicsStep = false;
    // The frame update keeps them upright; it is not part of the step.
    for (game::BikeControl* b : bikes) b->onFrame();
    bikeSeconds = std::chrono::duration<double>(m - a).count();
    physicsSeconds = std::chrono::duration<double>(e - m).count();
  }
};

Track& track() {
  static Track t;
  return t;
}

void loadOrDie(engine::World& world, const char* scene) { loadWithBikesOrDie(world, scene, 0); }

// N Enduros on the flat street, riders seated, each riding its own circle.
struct Flat {
  engine::World world;                     // bike_flat with n bikes
  std::vector<game::BikeControl*> bikes;   // the bikes

  explicit Flat(int n) {
    loadWithBikesOrDie(world, "bike_flat", n - 1);
    bikes = world.findObjectsOfType<game::BikeControl>();
    for (int i = 0; i < static_cast<int>(bikes.size()); ++i) {
      game::BikeControl* b = bikes[i];
      b->activeControl = false;
      b->transform().setPosition({-400.0f + 200.0f * (i % 5), 0.7f, 300.0f * (i / 5)});
      b->accel = 0.08f + 0.004f * i;
      b->steer = i % 2 ? -1.0f : 1.0f;
    }
    for (int i = 0; i < 120; ++i) world.frame(kStep);
  }
};

double g_flatUs[11] = {};  // us per bike per frame of one step, by bike count

void BM_FlatBikes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Flat flat(n);
  int64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto a = Clock::now();
    flat.world.frame(kStep);
    const double s = std::chrono::duration<double>(Clock::now() - a).count();
    state.SetIterationTime(s);
    seconds += s;
    ++frames;
  }
  int grounded = 0;
  for (game::BikeControl* b : flat.bikes) grounded += b->grounded && !b->crash ? 1 : 0;
  if (grounded != n) std::fprintf(stderr, "bike_bench: only %d of %d bikes riding after the run\n", grounded, n);
  if (frames > 0 && n < 11) g_flatUs[n] = seconds / frames / n * 1e6;
  state.counters["us_per_bike"] = benchmark::Counter(seconds / std::max<int64_t>(frames, 1) / n * 1e6);
}
BENCHMARK(BM_FlatBikes)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(2.0));

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The figures of BM_FlatBikes, steadier than the table's two runs taken
// seconds apart: one and ten bikes side by side, short batches of frames
// interleaved (about the same wall time each), medians over the batches.
void flatFigures(double& oneUs, double& tenUs) {
  Flat one(1), ten(10);
  constexpr int kSamples = 151, kOneFrames = 50, kTenFrames = 5;
  std::vector<double> a, b;
  for (int i = 0; i < kSamples; ++i) {
    const auto t0 = Clock::now();
    for (int k = 0; k < kOneFrames; ++k) one.world.frame(kStep);
    const auto t1 = Clock::now();
    for (int k = 0; k < kTenFrames; ++k) ten.world.frame(kStep);
    const auto t2 = Clock::now();
    a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / kOneFrames);
    b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / (kTenFrames * 10));
  }
  oneUs = median(a);
  tenUs = median(b);
  std::printf("flat bikes: one and ten side by side, medians of %d interleaved batches\n", kSamples);
}

double g_realtimeFactor = 0;  // game seconds per wall second, headless at full throttle

void BM_HeadlessFullThrottle(benchmark::State& state) {
  constexpr float kFrame = 1.0f / 60;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<engine::World>();
    loadOrDie(*world, "bike_flat");
    engine::Input& in = engine::Input::instance();
    in.setAxis("Vertical", 1);
    state.ResumeTiming();
    const auto a = Clock::now();
    const double start = world->time().time;
    while (world->time().time - start < 120 - 0.5 * kFrame) {
      in.beginFrame();
      world->frame(kFrame);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - a).count();
    state.SetIterationTime(wall);
    g_realtimeFactor = (world->time().time - start) / wall;
    state.PauseTiming();
    world.reset();
    in.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HeadlessFullThrottle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double g_wholeStepSeconds = 0;  // s per step, bikes and physics layer
double g_bikeShare = 0;         // s per step of bike logic, measured together with the physics layer
double g_physicsShare = 0;      // s per step of the physics layer

void BM_TenBikesPhysicsStep(benchmark::State& state) {
  Track& tr = track();
  double bikeSum = 0, physicsSum = 0;
  int64_t n = 0;
  for (auto _ : state) {
    double b = 0, p = 0;
    tr.step(b, p);
    state.SetIterationTime(b + p);
    bikeSum += b;
    physicsSum += p;
    ++n;
  }
  if (n > 0) {
    g_wholeStepSeconds = (bikeSum + physicsSum) / n;
    g_bikeShare = bikeSum / n;
    g_physicsShare = physicsSum / n;
  }
  state.counters["bike_us"] = benchmark::Counter(bikeSum / std::max<int64_t>(n, 1) * 1e6);
  state.counters["physics_us"] = benchmark::Counter(physicsSum / std::max<int64_t>(n, 1) * 1e6);
}
BENCHMARK(BM_TenBikesPhysicsStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(2.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Each block prints only when its benchmarks ran (a filter may leave some out).
  bool any = false;
  if (g_physicsShare > 0) {
    any = true;
    int grounded = 0;
    float speed = 0, farthest = 0;
    for (size_t i = 0; i < track().bikes.size(); ++i) {
      game::BikeControl* b = track().bikes[i];
      grounded += b->grounded ? 1 : 0;
      speed += b->speed / kBikes;
      farthest = std::max(farthest, engine::Vector3::distance(b->transform().position(), track().starts[i]));
    }
    std::printf("after the runs: %d of %d bikes on the ground, mean speed %.1f, farthest %.0f m from its start\n",
                grounded, kBikes, speed, farthest);
    std::printf("bike logic %.2f us, physics layer %.2f us per step of %d bikes\n", g_bikeShare * 1e6,
                g_physicsShare * 1e6, kBikes);
    std::printf("figure bike_step_us %.3f us\n", g_wholeStepSeconds * 1e6 / kBikes);
    std::printf("ratio bike_logic_overhead %.3f\n", g_wholeStepSeconds / g_physicsShare);
  }
  if (g_flatUs[1] > 0 && g_flatUs[10] > 0) {
    any = true;
    flatFigures(g_flatUs[1], g_flatUs[10]);
    std::printf("figure bike_scene_step_us %.3f us\n", g_flatUs[1]);
    std::printf("figure bike_scene_step_us_10 %.3f us\n", g_flatUs[10]);
    std::printf("ratio bike_scaling_10_vs_1 %.3f\n", g_flatUs[10] / g_flatUs[1]);
  }
  if (g_realtimeFactor > 0) {
    any = true;
    std::printf("figure headless_realtime_factor %.0f\n", g_realtimeFactor);
  }
  if (!any) return 1;
  return 0;
}
