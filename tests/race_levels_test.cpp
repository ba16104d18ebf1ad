// Every level of the three mode scenes, ridden from its "Go!" by a rider that
// follows the level's racing line, must reach the finish without a dead zone,
// a crash or a failure, in time for at least two stars. The Challenge
// levels' hazards are on the line: their rider arrives when the way is clear,
// and passes the fallen boulder on a lane of its own.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/common/ILDS.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/race/RaceEvents.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackRecipe.h"
#include "tests/track_fixture.h"

namespace {

struct LevelCase {
  const char* scene;
  int level;  // 1-based
};

class RaceLevelsTest : public ::testing::TestWithParam<LevelCase> {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }
  int count(const std::string& what) const {
    int n = 0;
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events()) n += ev.what == what;
    return n;
  }
  engine::World world;
};

TEST_P(RaceLevelsTest, RiddenAlongItsLineToTheFinish) {
  const LevelCase c = GetParam();
  engine::GameObject* h = world.createObject("ILDS");
  h->addComponent<game::ILDS>()->settings.levelChosen = c.level - 1;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, c.scene, &err)) << err;
  auto frame = [&] {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
  };
  game::Race_Manager* rm = world.findObjectOfType<game::Race_Manager>();
  ASSERT_NE(rm, nullptr);
  for (int i = 0; i < 12 * 60 && !rm->raceStarted; ++i) frame();
  ASSERT_TRUE(rm->raceStarted);
  game::Complete_Level* cl = rm->CL.get();
  ASSERT_NE(cl, nullptr);
  game::BikeControl* bike = rm->currentPlayerBike.get();
  const game::TrackRecipe* recipe = cl->currentLevel->gameObject()->getComponent<game::TrackRecipe>();
  ASSERT_NE(recipe, nullptr);
  std::vector<game::RacingNode> line = recipe->line();
  if (cl->currentLevel->levelName == "Falling Boulder")
    for (auto& n : line) n.position.x += n.position.z > 45 && n.position.z < 95 ? -2.7f : 0;
  track_test::LineRider rider(line);
  const double start = world.time().time;
  for (int i = 0; i < 90 * 60 && !cl->raceCompleted && bike->gameObject()->activeSelf(); ++i) {
    rider.step(*bike);
    frame();
  }
  const double ridden = world.time().time - start;
  std::string events;
  if (auto* e = world.findSystem<game::RaceEvents>())
    for (const auto& ev : e->events())
      if (ev.what != "countdown" && ev.what != "intro") events += " " + ev.what + "(" + ev.detail + ")";
  EXPECT_TRUE(cl->raceCompleted) << "stopped at " << bike->transform().position().z << " m after " << ridden
                                 << " s; events:" << events;
  EXPECT_EQ(count("deadzone"), 0);
  EXPECT_EQ(count("crash"), 0) << "events:" << events;
  EXPECT_EQ(count("fail"), 0);
  EXPECT_LE(ridden, cl->currentLevel->timeFor2Stars) << "ridden in " << ridden << " s";
  std::printf("%s level %d (%s): finished in %.1f s (3 stars under %.0f s, 2 under %.0f s)\n", c.scene, c.level,
              cl->currentLevel->levelName.c_str(), ridden, cl->currentLevel->timeFor3Stars,
              cl->currentLevel->timeFor2Stars);
}

INSTANTIATE_TEST_SUITE_P(ModeScenes, RaceLevelsTest,
                         ::testing::Values(LevelCase{"s1(Water)", 1}, LevelCase{"s1(Water)", 2},
                                           LevelCase{"s1(Water)", 3}, LevelCase{"s1(Water)", 4},
                                           LevelCase{"s2(Canyon)", 1}, LevelCase{"s2(Canyon)", 2},
                                           LevelCase{"s2(Canyon)", 3}, LevelCase{"s2(Canyon)", 4},
                                           LevelCase{"s2(Canyon)", 5}, LevelCase{"s2(Canyon)", 6},
                                           LevelCase{"s2(Canyon)", 7}, LevelCase{"s2(Canyon)", 8},
                                           LevelCase{"s2(Canyon)", 9}, LevelCase{"s2(Canyon)", 10},
                                           LevelCase{"s3(Racing)", 1}, LevelCase{"s3(Racing)", 2},
                                           LevelCase{"s3(Racing)", 3}, LevelCase{"s3(Racing)", 4},
                                           LevelCase{"s3(Racing)", 5}, LevelCase{"s3(Racing)", 6},
                                           LevelCase{"s3(Racing)", 7}, LevelCase{"s3(Racing)", 8},
                                           LevelCase{"s3(Racing)", 9}, LevelCase{"s3(Racing)", 10}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                           std::string s = i.param.scene;
                           return s.substr(0, 2) + "_level" + std::to_string(i.param.level);
                         });

}  // namespace
