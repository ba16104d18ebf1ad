// The rider's cost per fixed step (one 0.02 s frame with one physics step):
// the Enduro alone, with its rider seated (kinematic ragdoll, animator and IK
// pass), and with the rider thrown off as a ragdoll of 11 bodies and 10
// joints, falling free and tumbling after a wall crash.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/GameComponents.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"

namespace {

using engine::Vector3;
constexpr float kStep = 0.02f;  // s: one frame, one physics step

enum class Setup { BikeAlone, Seated, FreeFall, WallCrash };

std::unique_ptr<engine::World> build(Setup s) {
  static bool registered = false;
  if (!registered) {
    game::registerGameComponents();
    engine::log_to_stderr(false);
    registered = true;
  }
  auto world = std::make_unique<engine::World>();
  const bool air = s == Setup::FreeFall;
  nlohmann::json objects = nlohmann::json::array();
  if (!air)
    objects.push_back({{"name", "Ground"}, {"position", {0, -0.5, 0}},
                       {"components", {{{"type", "BoxCollider"}, {"size", {2000, 1, 2000}}}}}});
  if (s == Setup::WallCrash)
    objects.push_back({{"name", "Wall"}, {"position", {0, 2, 8}}, {"components", {{{"type", "BoxCollider"}, {"size", {8, 4, 2}}}}}});
  objects.push_back({{"name", "Enduro"}, {"prefab", "bikes/Enduro"}, {"position", {0, air ? 500 : 0.7, 0}}});
  if (s != Setup::BikeAlone)
    objects.push_back({{"name", "Rider"}, {"prefab", "riders/Rider"}, {"position", {0, 0.42, -0.12}},
                       {"overrides", {{"", {{"BikeAnimation", {{"myBike", "/Enduro"}, {"eventPoint", "/Enduro/MainBody/bikeSteer"},
                                                               {"RestTime", 1000}}}}}}}});
  std::string err;
  if (!engine::SceneLoader::loadJson(*world, "rider_bench", {{"objects", objects}}, "rider_bench", &err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    std::abort();
  }
  for (int i = 0; i < 10; ++i) world->frame(kStep);
  auto* bike = world->findObjectOfType<game::BikeControl>();
  if (s == Setup::FreeFall) world->findObjectOfType<game::BikeAnimation>()->CrashRider();
  if (s == Setup::WallCrash) bike->myRigidbody->setVelocity({0, 0, 21});
  return world;
}

void stepCost(benchmark::State& state, Setup s, int warmSteps) {
  std::unique_ptr<engine::World> world;
  int done = 0;
  for (auto _ : state) {
    if (!world || done >= 50) {
      // A fresh scene every 50 steps keeps the thrown rider in motion (a resting ragdoll falls asleep).
      state.PauseTiming();
      world = build(s);
      for (int i = 0; i < warmSteps; ++i) world->frame(kStep);
      done = 0;
      state.ResumeTiming();
    }
    world->frame(kStep);
    ++done;
  }
}

}  // namespace

BENCHMARK_CAPTURE(stepCost, bike_alone, Setup::BikeAlone, 0);
BENCHMARK_CAPTURE(stepCost, rider_seated, Setup::Seated, 0);
BENCHMARK_CAPTURE(stepCost, ragdoll_free_fall, Setup::FreeFall, 1);
BENCHMARK_CAPTURE(stepCost, ragdoll_wall_crash, Setup::WallCrash, 15);

BENCHMARK_MAIN();
