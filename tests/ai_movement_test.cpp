// The opponent's path following, frame by frame on a bike held still on flat
// ground: which node it steers at, how it reaches, passes and skips nodes,
// its speed caps by steering band, brake and boost nodes, its resets and its
// finish. The bike is placed by hand and its speed written, so every frame's
// decision is checked in isolation.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/GameComponents.h"
#include "game/ai/AI_Bike_Settings.h"
#include "game/ai/AI_Movement.h"
#include "game/ai/AI_Path.h"
#include "game/ai/Node_Speed_Info.h"
#include "game/bike/BikeControl.h"

namespace {

using engine::Vector3;

// The bike at the origin facing +z, its path's nodes at `nodes` (names Node_0..
// unless `names` says otherwise), `info` giving brake/boost nodes by index.
nlohmann::json aiScene(const std::vector<Vector3>& nodes, const nlohmann::json& info = nlohmann::json::object(),
                       const std::vector<std::string>& names = {}) {
  nlohmann::json path = {{"name", "Path"}, {"components", {{{"type", "AI_Path"}}}}, {"children", nlohmann::json::array()}};
  nlohmann::json refs = nlohmann::json::array();
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string name = i < names.size() ? names[i] : "Node_" + std::to_string(i);
    nlohmann::json n = {{"name", name}, {"position", {nodes[i].x, nodes[i].y, nodes[i].z}}};
    if (info.contains(std::to_string(i))) n["components"] = {info[std::to_string(i)]};
    path["children"].push_back(n);
    refs.push_back("/Path/" + name);
  }
  path["components"][0]["nodes"] = refs;
  nlohmann::json levels = nlohmann::json::array();
  levels.push_back({{"name", "Slow"}, {"waitTime", 2}, {"nodeFollowDistance", 3}, {"maxSpeedMultiplier", 0.5}});
  levels.push_back({{"name", "Fast"}, {"waitTime", 2}, {"nodeFollowDistance", 3}, {"maxSpeedMultiplier", 1}});
  nlohmann::json bike = {
      {"name", "Rider"},
      {"prefab", "bikes/Enduro"},
      {"active", false},
      {"overrides", {{"MainBody/Rider", {{"active", false}}}, {"", {{"Fall_Guard", {{"enabled", false}}}}}}},
      {"components",
       {{{"type", "AI_Bike_Settings"},
         {"difficultyLevels", levels},
         {"Steer_Less_2", 1.0},
         {"Steer_Less_4", 0.8},
         {"Steer_Less_6", 0.6},
         {"Steer_Less_8", 0.5},
         {"Steer_Less_10", 0.4},
         {"Steer_More_10", 0.3}},
        {{"type", "AI_Movement"}, {"myPath", "/Path"}, {"fallDistance", 6}, {"enablePositionLogging", true}}}}};
  nlohmann::json ground = {{"name", "Ground"},
                           {"components",
                            {{{"type", "MeshCollider"},
                              {"vertices", {{-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500}}},
                              {"triangles", {0, 1, 2, 0, 2, 3}}}}}};
  return {{"objects", {ground, path, bike}}};
}

class AiMovementTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }

  // Loads the scene and runs one frame, so the rider has started (it stands on Node_0 + 1 m).
  void load(const nlohmann::json& scene, int skill = 1) {
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "ai_test", scene, "ai_test", &err)) << err;
    rider = world.findByPath("Rider");
    ASSERT_NE(rider, nullptr);
    ai = rider->getComponent<game::AI_Movement>();
    bike = rider->getComponent<game::BikeControl>();
    ASSERT_NE(ai, nullptr);
    ai->Skill = skill;
    rider->setActive(true);
    world.frame(1.0f / 60);
    // The world's own frames leave the rider alone: only frameAt runs its decisions.
    ai->startRacing = false;
  }
  // Stands the rider at `p` facing heading `deg` (0 = +z, + right) going `speed`, and runs its frame alone.
  void frameAt(const Vector3& p, float deg, float speed, float dt = 1.0f / 60) {
    rider->transform().setPosition(p);
    rider->transform().setEulerAngles({0, deg, 0});
    bike->speed = speed;
    world.time().deltaTime = dt;
    ai->startRacing = true;
    ai->onPhysicsStep();
    ai->startRacing = false;
  }

  engine::World world;
  engine::GameObject* rider = nullptr;
  game::AI_Movement* ai = nullptr;
  game::BikeControl* bike = nullptr;
};

TEST_F(AiMovementTest, StartsOnItsFirstNodeWithTheSkillsMultipliersOnce) {
  const nlohmann::json scene = aiScene({{0, 0, 0}, {0, 0, 20}, {0, 0, 40}});
  load(scene, 1);
  EXPECT_NEAR(rider->transform().position().y, 1.0f, 0.3f);  // Node_0 + 1 m, settling
  EXPECT_TRUE(bike->isAIControlled);
  EXPECT_FALSE(bike->activeControl);
  EXPECT_EQ(ai->endIndex, 3);
  EXPECT_FLOAT_EQ(ai->nodeFollowDistance, 3);
  EXPECT_FLOAT_EQ(ai->originalBikeMaxSpeed, 110);  // 220 x 0.5
  EXPECT_FLOAT_EQ(bike->bikeSetting.LimitForwardSpeed, 110);
  ai->ReInitializeAI();
  ai->ReInitializeAI();
  EXPECT_FLOAT_EQ(bike->bikeSetting.LimitForwardSpeed, 110) << "re-initialising does not multiply again";
  EXPECT_FALSE(ai->startRacing);
}

TEST_F(AiMovementTest, SteersAtTheNodeByItsBearing) {
  load(aiScene({{0, 0, 0}, {0, 0, 40}, {0, 0, 80}}));
  ai->currentIndex = 1;
  // Bearing of Node_1 seen from the rider: turnMag 1.5 x sin(bearing), clamped.
  const struct {
    float heading;  // deg the rider faces
    float steer;    // expected command
  } cases[] = {{0, 0}, {-30, 0.75f}, {30, -0.75f}, {-45, 1}, {-80, 1}, {60, -1}};
  for (const auto& c : cases) {
    // Stand 20 m short of the node, so it stays ahead and out of reach.
    frameAt({0, 1, 20}, c.heading, 50);
    EXPECT_NEAR(bike->steer, c.steer, 1e-3f) << "facing " << c.heading;
    EXPECT_EQ(ai->currentIndex, 1);
  }
}

TEST_F(AiMovementTest, ReachingANodeGoesOnFromTheNumberInItsName) {
  // The third node is named Node_7: reaching it moves on to index 8, whatever its place.
  load(aiScene({{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}}, {}, {"Node_0", "Node_1", "Node_7", "Node_3"}));
  engine::LogCapture log;
  ai->currentIndex = 2;
  frameAt({0, 1, 38}, 0, 50);  // 2 m short: within the 3 m reach
  EXPECT_EQ(ai->currentIndex, 8);
  EXPECT_TRUE(log.contains("Reached point Node_7"));
  // Index 8 is past the end: the rider has finished, brakes while faster than 10, then rolls.
  frameAt({0, 1, 45}, 0, 50);
  EXPECT_TRUE(ai->completedRace);
  EXPECT_FLOAT_EQ(bike->accel, -1);
  EXPECT_FLOAT_EQ(bike->steer, 0);
  frameAt({0, 1, 50}, 0, 8);
  EXPECT_FLOAT_EQ(bike->accel, 0);
  EXPECT_TRUE(ai->completedRace);
}

TEST_F(AiMovementTest, ANodeCloseBehindIsPassedAndOneFarBehindIsLeftAlone) {
  load(aiScene({{0, 0, 0}, {0, 0, 40}, {0, 0, 80}, {0, 0, 120}}));
  ai->currentIndex = 1;
  bike->steer = 0.3f;
  // 12 m past Node_1: neither steered at nor skipped; the steering keeps its value.
  frameAt({0, 1, 52}, 0, 60);
  EXPECT_EQ(ai->currentIndex, 1);
  EXPECT_FLOAT_EQ(bike->steer, 0.3f);
  // 8 m past it: passed. A plain node cuts the throttle for this frame.
  frameAt({0, 1, 48}, 0, 60);
  EXPECT_EQ(ai->currentIndex, 2);
  EXPECT_FLOAT_EQ(bike->accel, 0);
}

TEST_F(AiMovementTest, SpeedCapFollowsTheSteeringBandAndLeftIsTheFirstBand) {
  load(aiScene({{0, 0, 0}, {0, 0, 40}, {0, 0, 80}}));
  const game::AI_Bike_Settings& abs = *ai->abs;
  const struct {
    float steer;
    float factor;
  } bands[] = {{-0.9f, 1.0f}, {0.0f, 1.0f}, {0.2f, 1.0f}, {0.3f, 0.8f}, {0.5f, 0.6f},
               {0.7f, 0.5f},  {0.9f, 0.4f}, {1.0f, 0.4f}, {1.5f, 0.3f}};
  for (const auto& b : bands) EXPECT_FLOAT_EQ(abs.factorForSteer(b.steer), b.factor) << "steer " << b.steer;
  // The throttle holds the cap: max 110, band 0.4 at steer 0.9 -> cap 44.
  ai->currentIndex = 1;
  const Vector3 at{0, 1, 10};
  auto throttleAt = [&](float steerBefore, float speed) {
    bike->steer = steerBefore;
    rider->transform().setPosition(at);
    rider->transform().setEulerAngles({0, 0, 0});
    bike->speed = speed;
    world.time().deltaTime = 1.0f / 60;
    ai->startRacing = true;
    ai->onPhysicsStep();
    ai->startRacing = false;
    return bike->accel;
  };
  EXPECT_FLOAT_EQ(throttleAt(0.9f, 40), 1);
  EXPECT_FLOAT_EQ(throttleAt(0.9f, 50), -1);
  EXPECT_FLOAT_EQ(throttleAt(-0.9f, 50), 1) << "a left steer is capped by the first band only";
  bike->speed = 50;
  const float before = ai->speed;
  bike->steer = std::nanf("");
  rider->transform().setPosition(at);
  // A steering value that is not a number leaves the command as it was.
  ai->startRacing = true;
  ai->onPhysicsStep();
  EXPECT_FLOAT_EQ(ai->speed, before);
}

TEST_F(AiMovementTest, BrakeNodeHoldsTheBrakeForItsTimeAndBoostNodeLiftsTheCap) {
  nlohmann::json info;
  info["1"] = {{"type", "Node_Speed_Info"}, {"operation", "Decrease"}, {"breakTime", 2}};
  info["2"] = {{"type", "Node_Speed_Info"}, {"operation", "Increase"}};
  load(aiScene({{0, 0, 0}, {0, 0, 40}, {0, 0, 80}, {0, 0, 200}}, info));
  engine::LogCapture log;
  ai->currentIndex = 1;
  bike->shift = true;
  frameAt({0, 1, 39}, 0, 60);  // reaches the brake node
  EXPECT_TRUE(log.contains("Break applied for 2s"));
  EXPECT_TRUE(ai->forcedDecrease);
  EXPECT_FALSE(bike->shift);
  EXPECT_FLOAT_EQ(bike->accel, -1);
  // For 2 s of game time the throttle stays at -1, then the speed cap applies again.
  double t = 0;
  while (t < 1.9) {
    world.frame(0.1f);
    t += 0.1;
    frameAt({0, 1, 45}, 0, 60);
    ASSERT_FLOAT_EQ(bike->accel, -1) << "at " << t << " s";
  }
  world.frame(0.2f);
  frameAt({0, 1, 45}, 0, 60);
  EXPECT_FALSE(ai->forcedDecrease);
  EXPECT_FLOAT_EQ(bike->accel, 1) << "60 is under the cap of 110";
  // The boost node: nitro on, the cap lifted until the rider is nearly stopped.
  frameAt({0, 1, 79}, 0, 60);
  EXPECT_TRUE(log.contains("Speed Boosted!"));
  EXPECT_TRUE(ai->forcedIncrease);
  EXPECT_TRUE(bike->shift);
  frameAt({0, 1, 100}, 0, 150);
  EXPECT_FLOAT_EQ(bike->accel, 1) << "above the cap, the boost keeps the throttle open";
  EXPECT_TRUE(bike->shift);
  frameAt({0, 1, 100}, 0, 10);  // at 10 % of the cap
  EXPECT_FALSE(ai->forcedIncrease);
  frameAt({0, 1, 100}, 0, 150);
  EXPECT_FLOAT_EQ(bike->accel, -1);
}

TEST_F(AiMovementTest, ASecondResetAtTheSameNodeSkipsIt) {
  load(aiScene({{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {0, 0, 60}, {0, 0, 80}}));
  ai->currentIndex = 2;
  ai->lastCurrentIndex = 0;
  engine::LogCapture log;
  const std::string first = "We resetted AI coz it was stuck at a point too long!";
  const std::string second =
      "Had to increase the current index coz AI was getting spawned again and again at the same point";
  // Stuck below speed 5 for the 2 s wait: the first reset puts it back on Node_1 facing Node_2.
  for (int i = 0; i < 130 && log.texts().empty(); ++i) frameAt({3, 1, 25}, 90, 2);
  ASSERT_EQ(log.texts().size(), 1u);
  EXPECT_EQ(log.texts()[0], first);
  EXPECT_EQ(ai->currentIndex, 2);
  EXPECT_EQ(ai->lastCurrentIndex, 2);
  EXPECT_NEAR(rider->transform().position().z, 20, 1e-3f);
  EXPECT_NEAR(rider->transform().position().x, 0, 1e-3f);
  EXPECT_GT(ai->timer, 1.9f);
  // Knocked off: more than 6 m below the node it steers at. The second reset skips Node_2.
  log.clear();
  frameAt({0, -6.5f, 25}, 0, 40);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{first, second}));
  EXPECT_EQ(ai->currentIndex, 3);
  EXPECT_NEAR(rider->transform().position().z, 40, 1e-3f) << "back on Node_2, facing Node_3";
  EXPECT_EQ(ai->resetCount(), 2);
  // It rides on: the next frame steers at Node_3.
  log.clear();
  frameAt({0, 1, 41}, 0, 40);
  EXPECT_EQ(ai->currentIndex, 3);
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(AiMovementTest, BadPathDataGivesOneErrorLineAndTheRiderStays) {
  engine::LogCapture log;
  load(aiScene({{0, 0, 0}}), 9);
  int errors = 0;
  for (const auto& l : log.lines()) errors += l.error;
  EXPECT_GE(errors, 2);  // a path too short, a skill out of range
  EXPECT_TRUE(log.contains("AI_Movement on Rider: the path Path has 1 nodes, startIndex 0 needs at least 2"));
  EXPECT_EQ(ai->Skill, 2);
  ai->startRacing = true;
  frameAt({0, 1, 0}, 0, 0);  // nothing to ride: no crash, no change
  EXPECT_EQ(ai->currentIndex, 0);
}

}  // namespace
