// What skid marks cost a frame with eight wheels sliding at once: each wheel
// adds a section to its track (one physics step per frame, as at 50-60 Hz)
// and the late frame writes their quads into the one mesh of all tracks, over
// the oldest sections of a ring buffer that is already full (1024 sections).
// The wheels' own contact query is the wheel collider's and is not counted.
// Prints figure skidmarks_frame_us (target: a small share of a 16.7 ms frame).
//
// Then the same frames against frames of a slide that has just begun (the
// buffer nearly empty), in alternating stretches: what a full buffer adds.
// Target: ratio skidmarks_full_vs_empty <= 1.2.
#include <benchmark/benchmark.h>

#include "bench/BenchTime.h"
#include "bench/PairedStretches.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <tuple>

#include "engine/core/World.h"
#include "engine/render/DynamicMesh.h"
#include "game/GameComponents.h"
#include "game/bike/Skidmarks.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWheels = 8;

struct Slide {
  engine::World world;
  game::Skidmarks* marks = nullptr;
  int32_t last[kWheels];  // each wheel's open track
  float along = 0;        // m the wheels have slid

  explicit Slide(bool full = true) {
    game::registerGameComponents();
    marks = world.createObject("Skidmarks")->addComponent<game::Skidmarks>();
    for (int32_t& l : last) l = -1;
    world.frame(1.0f / 60);
    // Fill the ring buffer first: the steady state of a long slide.
    while (full && marks->numMarks < 2 * marks->maxMarks) addSections();
    marks->onLateFrame();
  }
  // One physics step of eight wheels sliding side by side along a curve.
  void addSections() {
    along += 0.35f;
    for (int w = 0; w < kWheels; ++w) {
      const float r = 40.0f + 2.0f * w;
      const float a = along / 40.0f;
      const engine::Vector3 p{r * std::cos(a), 0, r * std::sin(a)};
      last[w] = marks->AddSkidMark(p, engine::Vector3::up(), 0.6f, last[w]);
    }
  }
  // A frame's worth of skid-mark work, timed.
  double frame() {
    const auto a = Clock::now();
    addSections();
    marks->onLateFrame();
    return std::chrono::duration<double>(Clock::now() - a).count();
  }
};

double g_frameUs = 0;
double g_fullUs = 0, g_emptyUs = 0;  // us per frame of the last paired run
constexpr int kShort = 16;           // frames per stretch: the fresh slide lays 128 of its 1024 sections

// A long slide against ones just begun: each stretch of the fresh one starts a new slide (untimed).
struct FullStretch {
  Slide slide;
  double stretch() {
    double s = 0;
    for (int i = 0; i < kShort; ++i) s += slide.frame();
    return s;
  }
};
struct FreshStretch {
  std::unique_ptr<Slide> slide;
  double stretch() {
    slide = std::make_unique<Slide>(false);
    double s = 0;
    for (int i = 0; i < kShort; ++i) s += slide->frame();
    return s;
  }
};

void BM_FullAgainstEmpty(benchmark::State& state) {
  FullStretch full;
  FreshStretch fresh;
  std::tie(g_emptyUs, g_fullUs) = bench::pairedStretchesUs(state, fresh, full, kShort);
  state.counters["full_us"] = g_fullUs;
  state.counters["empty_us"] = g_emptyUs;
}
BENCHMARK(BM_FullAgainstEmpty)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(1.0));

void BM_EightSlidingWheels(benchmark::State& state) {
  Slide slide;
  double sum = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const double s = slide.frame();
    state.SetIterationTime(s);
    sum += s;
    ++n;
  }
  const size_t quads = slide.marks->mesh()->data().vertices.size() / 4;
  state.counters["quads"] = benchmark::Counter(static_cast<double>(quads));
  if (n > 0) g_frameUs = sum / n * 1e6;
}
BENCHMARK(BM_EightSlidingWheels)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(bench::minTime(1.0));

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_frameUs <= 0 || g_fullUs <= 0 || g_emptyUs <= 0) return 1;
  std::printf("figure skidmarks_frame_us %.3f us\n", g_frameUs);
  std::printf("per frame: full buffer %.3f us, nearly empty %.3f us\n", g_fullUs, g_emptyUs);
  std::printf("ratio skidmarks_full_vs_empty %.3f\n", g_fullUs / g_emptyUs);
  return 0;
}
