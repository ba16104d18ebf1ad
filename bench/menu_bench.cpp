// Scene changes between the menu and a mode scene, as the player makes them:
// choosing Racing level 1 in the menu's carousel (the loading screen's frame,
// then the load) and the finish screen's way back to the menu. Each load is
// timed by the world's own load record. BM_MenuToLevel / BM_LevelToMenu run
// under Google Benchmark; after the table the program prints as its last lines:
//   figure menu_to_level_ms VALUE ms   loading "s3(Racing)" from the menu, median of 15
//   figure level_to_menu_ms VALUE ms   loading "Menu" from "s3(Racing)", median of 15
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "game/GameComponents.h"
#include "game/menu/Level_Manager.h"
#include "game/race/Bike_Manager.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void frames(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) {
    engine::Input::instance().beginFrame();
    w.frame(1.0f / 60);
  }
}

// One round trip: menu -> Racing level 1 -> menu; the two loads' ms.
std::pair<double, double> roundTrip(engine::World& w) {
  if (w.sceneName() != "Menu") w.loadScene("Menu");
  frames(w, 2);
  auto* levels = w.findObjectOfType<game::Level_Manager>();
  levels->ApplyRacing();
  levels->ChooseLevel(0);
  while (w.sceneName() != "s3(Racing)") frames(w, 1);
  const double toLevel = w.sceneLoads().back().milliseconds;
  frames(w, 2);
  w.findObjectOfType<game::Bike_Manager>()->BackToMain();
  while (w.sceneName() != "Menu") frames(w, 1);
  return {toLevel, w.sceneLoads().back().milliseconds};
}

struct Store {
  std::string dir;  // a store of its own, so no player's progress is touched
  Store() {
    char pattern[] = "/tmp/rr-menu-bench-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "/tmp";
    engine::Prefs::instance().open(dir + "/prefs.sqlite");
  }
  ~Store() {
    engine::Prefs::instance().close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_MenuRoundTrip(benchmark::State& state) {
  engine::World w;
  for (auto _ : state) benchmark::DoNotOptimize(roundTrip(w));
}
BENCHMARK(BM_MenuRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  game::registerGameComponents();
  Store store;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  constexpr int kRuns = 15;
  engine::World w;
  roundTrip(w);  // warm-up
  std::vector<double> to, back;
  for (int i = 0; i < kRuns; ++i) {
    auto [a, b] = roundTrip(w);
    to.push_back(a);
    back.push_back(b);
  }
  std::printf("menu and level: Racing level 1 chosen in the menu and back by the finish screen's menu button, median of %d\n", kRuns);
  std::printf("figure menu_to_level_ms %.1f ms\n", median(to));
  std::printf("figure level_to_menu_ms %.1f ms\n", median(back));
  return 0;
}
