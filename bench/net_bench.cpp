// The HTTP client's share of a frame: what the frame loop's poll costs while
// eight picture downloads from the test ad server are in flight.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/ad_server_fixture.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"

namespace {

constexpr int kInFlight = 8;

// Mean microseconds of one poll over `frames` frames, each with kInFlight
// downloads running (a finished one is replaced at once); `completed` counts the downloads done.
double pollMicros(engine::HttpClient& http, const std::string& base, int frames, int& completed) {
  std::vector<std::shared_ptr<engine::HttpRequest>> running;
  int next = 0;
  auto start = [&] { running.push_back(http.get(base + "/pictures/ad" + std::to_string(next++ % 6) + ".png")); };
  for (int i = 0; i < kInFlight; ++i) start();
  double total = 0;
  for (int f = 0; f < frames; ++f) {
    auto t0 = std::chrono::steady_clock::now();
    http.poll();
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    for (auto& r : running)
      if (r->isDone()) {
        completed += r->succeeded();
        r = http.get(base + "/pictures/ad" + std::to_string(next++ % 6) + ".png");
      }
    // The rest of a frame: the transfers move on meanwhile, as they would while the game draws.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return total / frames;
}

void BM_PollEightDownloads(benchmark::State& state) {
  testing_ads::AdServer server({});
  engine::World world;
  auto& http = world.system<engine::HttpClient>();
  int completed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pollMicros(http, server.base(), 50, completed));
  state.counters["downloads"] = completed;
}
BENCHMARK(BM_PollEightDownloads)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  engine::log_to_stderr(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  testing_ads::AdServer server({});
  if (server.port() == 0) {
    std::fprintf(stderr, "net_bench: the ad server did not start\n");
    return 1;
  }
  engine::World world;
  auto& http = world.system<engine::HttpClient>();
  int completed = 0;
  std::vector<double> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(pollMicros(http, server.base(), 600, completed));
  std::sort(runs.begin(), runs.end());
  std::printf("poll with %d downloads in flight: %d downloads completed over 5 x 600 frames, median of 5 runs\n",
              kInFlight, completed);
  std::printf("figure ad_client_frame_us %.1f us\n", runs[2]);
  return 0;
}
