// Start-up of the game as a whole process, and the cost of its synthesised
// sounds.
//
// BM_SynthesiseClip times computing one clip of the sound bank (what the
// first play of that clip costs with an audio device open); BM_HeadlessRun1s
// starts `redline --headless --scene sandbox --seconds 1` as a process and
// waits for it. After the table the program measures the figures itself and
// prints them as its last lines:
//   figure sound_bank_ms VALUE ms          every clip of the bank computed once (as the game makes
//                                          them when first heard), median of 9
//   figure headless_startup_ms VALUE ms    the 1 s headless run above, wall time, median of 21
// Given `--baseline PATH` (another build of redline) it alternates runs of the
// two binaries and also prints, before the last line,
//   figure headless_startup_ms_baseline VALUE ms
//   ratio headless_startup_vs_baseline VALUE
#include <benchmark/benchmark.h>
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
#include <string>
#include <vector>

#include "game/common/SoundBank.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A data directory of its own, so the runs touch no player's store.
struct DataDir {
  std::filesystem::path path;  // the directory
  DataDir() {
    path = std::filesystem::temp_directory_path() / ("redline_startup_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

DataDir& dataDir() {
  static DataDir d;
  return d;
}

// Runs `binary` headless on the sandbox for one game second; wall milliseconds from spawn to exit.
double timedRun(const std::string& binary) {
  std::vector<std::string> args = {binary, "--headless", "--scene", "sandbox", "--seconds", "1", "--data-dir",
                                   dataDir().path.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) {
    std::fprintf(stderr, "startup_bench: cannot start %s: %s\n", binary.c_str(), std::strerror(err));
    std::exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_bench: %s ended with status %d\n", binary.c_str(), status);
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void BM_SynthesiseClip(benchmark::State& state) {
  const std::string& name = game::clipNames().at(static_cast<size_t>(state.range(0)));
  state.SetLabel(name);
  size_t samples = 0;
  for (auto _ : state) {
    std::vector<float> s = game::synthesiseClip(name);
    samples = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples));
}
BENCHMARK(BM_SynthesiseClip)->DenseRange(0, static_cast<int>(game::clipNames().size()) - 1)->Unit(benchmark::kMicrosecond);

void BM_HeadlessRun1s(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(timedRun(REDLINE_BINARY) / 1000);
}
BENCHMARK(BM_HeadlessRun1s)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double soundBankMs() {
  std::vector<double> ms;
  for (int i = 0; i < 9; ++i) {
    size_t samples = 0;
    const auto t0 = Clock::now();
    for (const auto& clip : game::synthesiseBank()) samples += clip.second.size();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (samples == 0) std::exit(1);
  }
  std::printf("sound bank: %zu clips computed, median of %zu passes\n", game::clipNames().size(), ms.size());
  return median(ms);
}

}  // namespace

int main(int argc, char** argv) {
  // Our own option first; the rest is Google Benchmark's.
  std::string baseline;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) baseline = argv[++i];
    else rest.push_back(argv[i]);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const double bankMs = soundBankMs();
  constexpr int kRuns = 21;
  std::vector<double> ours, theirs;
  timedRun(REDLINE_BINARY);  // warm-up: caches, and the store made once
  if (!baseline.empty()) timedRun(baseline);
  for (int i = 0; i < kRuns; ++i) {
    // Alternated, so both see the same load on the machine.
    ours.push_back(timedRun(REDLINE_BINARY));
    if (!baseline.empty()) theirs.push_back(timedRun(baseline));
  }
  const double startup = median(ours);
  std::printf("headless start-up: redline --headless --scene sandbox --seconds 1, median of %d runs\n", kRuns);
  std::printf("figure sound_bank_ms %.2f ms\n", bankMs);
  if (!baseline.empty()) {
    const double base = median(theirs);
    std::printf("baseline: %s\n", baseline.c_str());
    std::printf("figure headless_startup_ms_baseline %.1f ms\n", base);
    std::printf("ratio headless_startup_vs_baseline %.3f\n", startup / base);
  }
  std::printf("figure headless_startup_ms %.1f ms\n", startup);
  return 0;
}
