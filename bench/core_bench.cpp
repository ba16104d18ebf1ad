// Engine core: hook dispatch against a plain loop of virtual calls, and
// loading a large scene file.
//
// After Google Benchmark's table the program measures the two figures itself
// (median of many timed repetitions) and prints them as its last lines:
//   ratio hook_dispatch VALUE       one World::frame / one plain loop, 10 000 onFrame
//   figure scene_load_ms VALUE ms   SceneLoader::load of 5 000 objects x 3 components,
//                                   reading and parsing the file included
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kHookComponents = 10000;
constexpr int kSceneGroups = 500;      // roots of the generated scene
constexpr int kObjectsPerGroup = 10;   // a root and nine children
constexpr int kSceneObjects = kSceneGroups * kObjectsPerGroup;

// The component of the dispatch benchmark: a trivial frame body with a visible effect.
class Ticker : public Component {
 public:
  uint64_t ticks = 0;  // frames seen
  void onFrame() override { ticks++; }
};

// The three components of every object in the generated scene.
class BenchBody : public Component {
 public:
  std::string label;        // display name
  Vector3 offset;           // m, local offset
  float mass = 1;           // kg
  void reflect(Reflector& r) override {
    r.field("label", label);
    r.field("offset", offset);
    r.field("mass", mass);
  }
};

class BenchMotor : public Component {
 public:
  float torque = 0;              // N m
  std::vector<float> ratios;     // gear ratios
  bool reverse = false;          // turns backwards
  void reflect(Reflector& r) override {
    r.field("torque", torque);
    r.field("ratios", ratios);
    r.field("reverse", reverse);
  }
  void onFrame() override { torque *= 0.999f; }
};

class BenchLink : public Component {
 public:
  Handle<GameObject> target;   // another object of the scene
  Handle<BenchBody> body;      // a component on another object
  void reflect(Reflector& r) override {
    r.field("target", target);
    r.field("body", body);
  }
};

void registerBenchComponents() {
  auto& reg = ComponentRegistry::instance();
  reg.add<Ticker>("BenchTicker");
  reg.add<BenchBody>("BenchBody");
  reg.add<BenchMotor>("BenchMotor");
  reg.add<BenchLink>("BenchLink");
}

// --- hook dispatch ----------------------------------------------------------------

struct DispatchSetup {
  World world;                      // 10 000 objects with one Ticker each
  std::vector<Component*> plain;    // the same components, for the plain loop
  DispatchSetup() {
    for (int i = 0; i < kHookComponents; ++i) {
      std::string name = "T";  // appended: GCC 12 at -O3 warns falsely on "T" + to_string
      name += std::to_string(i);
      GameObject* o = world.createObject(name);
      plain.push_back(o->addComponent<Ticker>());
    }
    world.time().timeScale = 0;  // no physics steps: the frame is the hook pass and its bookkeeping
    world.frame(1.0f / 60);      // onStarted out of the way
  }
  void frame() { world.frame(1.0f / 60); }
  void plainLoop() {
    for (Component* c : plain) c->onFrame();
    benchmark::ClobberMemory();
  }
};

void BM_WorldFrame10kOnFrame(benchmark::State& state) {
  DispatchSetup s;
  for (auto _ : state) s.frame();
  state.SetItemsProcessed(state.iterations() * kHookComponents);
}
BENCHMARK(BM_WorldFrame10kOnFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop10k(benchmark::State& state) {
  DispatchSetup s;
  for (auto _ : state) s.plainLoop();
  state.SetItemsProcessed(state.iterations() * kHookComponents);
}
BENCHMARK(BM_PlainVirtualLoop10k)->Unit(benchmark::kMicrosecond);

// --- scene load -------------------------------------------------------------------

// A scene of kSceneGroups roots with nine children each; every object has a
// body, a motor and a link that references a sibling and its body.
std::string generateScene() {
  std::string s = "{ \"objects\": [\n";
  for (int g = 0; g < kSceneGroups; ++g) {
    auto object = [&](const std::string& name, int i) {
      std::string target = "Group" + std::to_string(g) + "/Part" + std::to_string((i + 1) % (kObjectsPerGroup - 1));
      return "{ \"name\": \"" + name + "\", \"position\": [" + std::to_string(i) + ", 0.5, " + std::to_string(g) +
             "], \"rotation\": [0, " + std::to_string(i * 10) + ", 0], \"components\": [" +
             "{ \"type\": \"BenchBody\", \"label\": \"" + name + "\", \"offset\": [0.1, 0.2, 0.3], \"mass\": " +
             std::to_string(10 + i) + " }, " +
             "{ \"type\": \"BenchMotor\", \"torque\": 120.5, \"ratios\": [3.2, 2.1, 1.5, 1.1, 0.9], \"reverse\": false }, " +
             "{ \"type\": \"BenchLink\", \"target\": \"" + target + "\", \"body\": \"/" + target + "\" } ]";
    };
    s += "  " + object("Group" + std::to_string(g), 0) + ", \"children\": [\n";
    for (int i = 0; i < kObjectsPerGroup - 1; ++i)
      s += "    " + object("Part" + std::to_string(i), i) + " }" + (i + 2 < kObjectsPerGroup ? ",\n" : "\n");
    s += "  ] }" + std::string(g + 1 < kSceneGroups ? ",\n" : "\n");
  }
  return s + "] }\n";
}

// Writes the generated scene into a fresh content directory under the system temp dir.
class SceneDir {
 public:
  SceneDir() {
    dir_ = std::filesystem::temp_directory_path() / ("redline_core_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "scenes" / "bench_big.json") << generateScene();
    SceneLoader::setContentDir(dir_.string());
  }
  ~SceneDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;  // the temporary content directory
};

// One load into a fresh world; returns milliseconds of the load alone.
double timedLoad() {
  auto world = std::make_unique<World>();
  auto t0 = Clock::now();
  std::string err;
  bool ok = SceneLoader::load(*world, "bench_big", &err);
  auto t1 = Clock::now();
  if (!ok || world->objectCount() != static_cast<size_t>(kSceneObjects)) {
    std::fprintf(stderr, "scene load failed: %s (%zu objects)\n", err.c_str(), world->objectCount());
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_SceneLoad5kObjects(benchmark::State& state) {
  for (auto _ : state) {
    double ms = timedLoad();
    state.SetIterationTime(ms / 1000);
  }
  state.SetItemsProcessed(state.iterations() * kSceneObjects);
}
BENCHMARK(BM_SceneLoad5kObjects)->UseManualTime()->Unit(benchmark::kMillisecond);

// Loading the scene again over itself: unloading 15 000 live components included.
void BM_SceneReload5kObjects(benchmark::State& state) {
  World world;
  SceneLoader::load(world, "bench_big", nullptr);
  world.frame(1.0f / 60);
  for (auto _ : state) {
    std::string err;
    if (!SceneLoader::load(world, "bench_big", &err)) state.SkipWithError(err.c_str());
  }
}
BENCHMARK(BM_SceneReload5kObjects)->Unit(benchmark::kMillisecond);

// --- the figures ------------------------------------------------------------------

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double hookDispatchRatio() {
  DispatchSetup s;
  constexpr int kSamples = 301, kBatch = 10;
  std::vector<double> frameNs, loopNs;
  for (int i = 0; i < 20; ++i) {  // warm up
    s.frame();
    s.plainLoop();
  }
  for (int i = 0; i < kSamples; ++i) {
    // Interleaved, so both see the same caches and clock speed.
    auto t0 = Clock::now();
    for (int k = 0; k < kBatch; ++k) s.frame();
    auto t1 = Clock::now();
    for (int k = 0; k < kBatch; ++k) s.plainLoop();
    auto t2 = Clock::now();
    frameNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kBatch);
    loopNs.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / kBatch);
  }
  // Every component ran once per frame and once per loop pass.
  auto* t = static_cast<Ticker*>(s.plain.front());
  if (t->ticks != s.world.time().frameCount + 20 + kSamples * kBatch) {
    std::fprintf(stderr, "ticker count off: %llu\n", static_cast<unsigned long long>(t->ticks));
    std::exit(1);
  }
  double f = median(frameNs), l = median(loopNs);
  std::printf("hook dispatch: frame %.1f us, plain loop %.1f us (medians of %d)\n", f / 1000, l / 1000, kSamples);
  return f / l;
}

double sceneLoadMs() {
  std::vector<double> ms;
  for (int i = 0; i < 15; ++i) ms.push_back(timedLoad());
  double m = median(ms);
  std::printf("scene load: %d objects, %d components, median of %zu loads\n", kSceneObjects, kSceneObjects * 3,
              ms.size());
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  registerBenchComponents();
  log_to_stderr(false);
  SceneDir sceneDir;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double ratio = hookDispatchRatio();
  double loadMs = sceneLoadMs();
  std::printf("ratio hook_dispatch %.3f\n", ratio);
  std::printf("figure scene_load_ms %.1f ms\n", loadMs);
  return 0;
}
