// Replays: how fast a recorded run re-simulates and how large its file is.
//
// The program first has the automatic rider ride three levels (the longest of
// each mode scene) headless with --record, then:
// BM_ReadReplay reads and checks one of those files (what opening a ghost or
// a replay costs); after the table it re-simulates each recording five times
// with --replay and prints, as its last lines,
//   figure replay_resim_realtime_factor VALUE   game seconds per wall second of the
//                                               re-simulation's frames, the slowest
//                                               level's median (target >= 1000)
//   figure replay_bytes_per_min VALUE           bytes of replay file per minute of the
//                                               recorded run, all three together
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchTime.h"
#include "game/race/Replay.h"

namespace {

struct Level {
  std::string scene;  // mode scene
  int level;          // 1-based
};
const Level kLevels[] = {{"s1(Water)", 20}, {"s2(Canyon)", 8}, {"s3(Racing)", 10}};

std::string g_dir;  // scratch directory of the recordings

std::string runCapture(const std::string& args) {
  const std::string out = g_dir + "/out.txt";
  const std::string cmd = std::string(REDLINE_BINARY) + " " + args + " >" + out + " 2>/dev/null";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ss.str() : std::string();
}

std::string fileOf(const Level& l) { return g_dir + "/" + l.scene.substr(0, 2) + "-" + std::to_string(l.level) + ".rpl"; }

void BM_ReadReplay(benchmark::State& state) {
  const std::string file = fileOf(kLevels[0]);
  for (auto _ : state) {
    game::Replay r;
    std::string error;
    if (!r.read(file, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(r.frames);
  }
}
BENCHMARK(BM_ReadReplay)->MinTime(bench::minTime(0.5));

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/redline-replay-bench-XXXXXX";
  g_dir = mkdtemp(tmpl);
  for (const Level& l : kLevels) {
    const std::string line = runCapture("--headless --autopilot --scene \"" + l.scene + "\" --level " +
                                        std::to_string(l.level) + " --seconds 300 --data-dir " + g_dir + "/data --record " +
                                        fileOf(l));
    if (line.find("result=finished") == std::string::npos) {
      std::fprintf(stderr, "replay_bench: the rider did not finish %s level %d\n", l.scene.c_str(), l.level);
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const int runs = bench::quickRun() ? 1 : 5;
  double slowest = 0, bytes = 0, minutes = 0;
  for (const Level& l : kLevels) {
    std::vector<double> rates;
    double gameSeconds = 0;
    for (int i = 0; i < runs; ++i) {
      const std::string out = runCapture("--headless --replay " + fileOf(l));
      double wall = 0;
      // "..., 1505 frames, 23.4 game s in 0.010 wall s, ..."
      const size_t at = out.find(" frames, ");
      if (out.find(": match;") == std::string::npos || at == std::string::npos ||
          std::sscanf(out.c_str() + at, " frames, %lf game s in %lf wall s", &gameSeconds, &wall) != 2 || wall <= 0) {
        std::fprintf(stderr, "replay_bench: %s level %d did not re-simulate to a match: %s\n", l.scene.c_str(), l.level,
                     out.c_str());
        return 1;
      }
      rates.push_back(gameSeconds / wall);
    }
    const double rate = median(rates);
    std::printf("%s level %d: %.1f game s, %.0f x real time, %ju bytes\n", l.scene.c_str(), l.level, gameSeconds, rate,
                static_cast<uintmax_t>(std::filesystem::file_size(fileOf(l))));
    slowest = slowest == 0 ? rate : std::min(slowest, rate);
    bytes += static_cast<double>(std::filesystem::file_size(fileOf(l)));
    minutes += gameSeconds / 60;
  }
  std::filesystem::remove_all(g_dir);
  std::printf("figure replay_resim_realtime_factor %.0f\n", slowest);
  std::printf("figure replay_bytes_per_min %.0f\n", minutes > 0 ? bytes / minutes : 0.0);
  return 0;
}
