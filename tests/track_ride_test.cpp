// Recipe levels ridden on real physics: the automatic rider follows the racing
// line from the start point and must reach the "Finish" volume without
// crashing or touching a dead zone, over the gaps at the speeds the line asks.
#include <cstdio>

#include "engine/physics/Rigidbody.h"
#include "game/autopilot/Autopilot.h"
#include "engine/physics/WheelCollider.h"
#include "tests/track_fixture.h"

using engine::Vector3;
using track_test::TriggerLog;

namespace {

// Rides one recipe level per test. place() must run after a scene is loaded and before run(),
// since it finds the level, its stats and the bike that run() drives. run() leaves its outcome in
// triggers, crashed, airTime and lowest for the test to check.
class TrackRideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    // The input is one instance shared by all tests, so an axis still held from an earlier ride
    // would otherwise steer this one.
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }

  // Loads `scene`, puts the bike on the level's start point and rides the line for up to `seconds`.
  void ride(const nlohmann::json& scene, double seconds) {
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "track_ride", scene, "track_ride", &err)) << err;
    place();
    run(seconds);
  }
  void place() {
    engine::GameObject* level = world.findByPath("Level_1");
    ASSERT_NE(level, nullptr);
    recipe = level->getComponent<game::TrackRecipe>();
    stats = level->getComponent<game::Level_Stats>();
    // The recipe must already be built here, because the start point read below comes from the
    // stats that building fills in.
    ASSERT_TRUE(recipe && recipe->built);
    bike = world.findObjectOfType<game::BikeControl>();
    ASSERT_NE(bike, nullptr);
    bike->activeControl = true;
    engine::GameObject* start = stats->startPoint.get();
    ASSERT_NE(start, nullptr);
    bike->transform().setPositionAndRotation(start->transform().position(), start->transform().rotation());
    // The log sits on the bike's own object because it records the volumes that its object enters.
    triggers = bike->gameObject()->addComponent<TriggerLog>();
  }
  void run(double seconds) {
    auto* rider = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    rider->bike = bike;
    rider->track = recipe;
    // Game time is stepped at 60 frames a second, so a limit of 60 s gives at most 3600 frames
    // however fast the test runs.
    const int frames = static_cast<int>(seconds * 60);
    for (int i = 0; i < frames && !triggers->entered("Finish"); ++i) {
      rider->drive(engine::Input::instance());
      engine::Input::instance().beginFrame();
      world.frame(1.0f / 60);
      // Latched, so a crash still counts if the bike's own flag is cleared later in the ride.
      crashed = crashed || bike->crash;
      // Both wheels must be off the ground, so a wheelie adds no air time.
      const bool airborne = !bike->wheels[0].collider->isGrounded() && !bike->wheels[1].collider->isGrounded();
      if (airborne) airTime += 1.0 / 60;
      lowest = std::min(lowest, bike->transform().position().y);
      // A dead zone ends the ride at once, so the bike cannot go on to the finish after a fall.
      if (triggers->entered("DeadZone")) break;
    }
  }
  // Lists the volumes entered, in order, as name@time. The time is cut to five characters, not
  // rounded: 12.345678 becomes 12.34.
  std::string tags() const {
    std::string s;
    for (const auto& e : triggers->entries) s += e.name + "@" + std::to_string(e.time).substr(0, 5) + " ";
    return s;
  }

  engine::World world;
  game::TrackRecipe* recipe = nullptr;
  game::Level_Stats* stats = nullptr;
  game::BikeControl* bike = nullptr;
  TriggerLog* triggers = nullptr;
  bool crashed = false;
  double airTime = 0;
  // Starts far above any track so that the first frame's height replaces it.
  float lowest = 1e9f;
};

TEST_F(TrackRideTest, StraightCurveAndKickerAreRiddenToTheFinish) {
  nlohmann::json scene = track_test::levelScene(
      {{"width", 8},
       {"theme", "water"},
       {"pieces",
        {{{"straight", 50}},
         {{"curve", {{"radius", 40}, {"angle", 90}, {"bank", 10}}}},
         {{"checkpoint", nlohmann::json::object()}},
         {{"straight", 40}},
         {{"kicker", {{"height", 1.5}, {"angle", 15}}}, {"gap", 5}, {"landing", {{"angle", 15}}}},
         {{"straight", 30}},
         {{"finish", nlohmann::json::object()}}}}});
  scene["objects"].push_back({{"name", "Enduro"}, {"prefab", "bikes/Enduro"}, {"position", {0, 0.7, 0}}});
  ride(scene, 60);
  std::printf("[ride] %s| air %.2f s, crashed %d\n", tags().c_str(), airTime, crashed);
  EXPECT_TRUE(triggers->entered("Checkpoint"));
  EXPECT_TRUE(triggers->entered("Finish")) << "ended at " << bike->transform().position().x << ", "
                                           << bike->transform().position().z;
  EXPECT_FALSE(triggers->entered("DeadZone"));
  EXPECT_FALSE(crashed);
  EXPECT_GT(airTime, 0.3);  // the gap was jumped, not rolled over
  // The level stands at height 0 and has no drop piece, so a bike more than 1 m below that has
  // left the track.
  EXPECT_GT(lowest, -1.0f);
}

TEST_F(TrackRideTest, TheTestSceneWithEveryPieceIsRiddenToTheFinish) {
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, "track_test", &err)) << err;
  // ride() takes a scene as JSON, while this one is loaded by name, so the test calls place() and
  // run() itself.
  place();
  run(120);
  std::printf("[ride] track_test: %s| air %.2f s, crashed %d\n", tags().c_str(), airTime, crashed);
  EXPECT_TRUE(triggers->entered("Finish")) << "ended at " << bike->transform().position().x << ", "
                                           << bike->transform().position().z;
  EXPECT_FALSE(triggers->entered("DeadZone"));
  EXPECT_FALSE(crashed);
}

}  // namespace
