// The opponent of every Racing level rides it alone (the player's bike stays
// on the grid without input) to the end of its path, at the lowest and at the
// highest skill, and at the lowest without ever being put back on its path.
// The sanitizer build rides the first level only.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/ai/AI_Bike_Settings.h"
#include "game/ai/AI_Movement.h"
#include "game/ai/AI_Path.h"
#include "game/common/ILDS.h"
#include "game/race/Race_Manager.h"

namespace {

struct OpponentCase {
  int level;  // 1-based
  bool top;   // highest skill (else the lowest)
};

// Each case gets its own fixture and so its own world, but the input object is one shared instance
// that outlives it. It is reset before and after each case so no input state carries over into the
// next ride.
class OpponentLevelsTest : public ::testing::TestWithParam<OpponentCase> {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }
  engine::World world;
};

TEST_P(OpponentLevelsTest, RidesItsPathAloneToTheEnd) {
  const OpponentCase c = GetParam();
#ifdef REDLINE_SANITIZED
  if (c.level != 1) GTEST_SKIP() << "long rides run in the normal build";
#endif
  // The scene counts levels from 0, so case level 1 is stored as 0. The object is made before the
  // load so that the choice is already in the world when the scene comes in.
  world.createObject("ILDS")->addComponent<game::ILDS>()->settings.levelChosen = c.level - 1;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, "s3(Racing)", &err)) << err;
  const std::string level = "Levels/Level_" + std::to_string(c.level);
  engine::GameObject* o = world.findByPath(level + "/Opponent");
  ASSERT_NE(o, nullptr);
  auto* ai = o->getComponent<game::AI_Movement>();
  auto* settings = o->getComponent<game::AI_Bike_Settings>();
  ASSERT_NE(ai, nullptr);
  ASSERT_NE(settings, nullptr);
  // With fewer than two difficulty levels the lowest and the highest skill would be the same ride.
  ASSERT_GE(settings->difficultyLevels.size(), 2u);
  const int sceneSkill = ai->Skill;
  // Skill counts from 1: with three difficulty levels the top case rides at 3, the other at 1.
  ai->Skill = c.top ? static_cast<int>(settings->difficultyLevels.size()) : 1;
  auto frame = [&] {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
  };
  game::Race_Manager* rm = world.findObjectOfType<game::Race_Manager>();
  ASSERT_NE(rm, nullptr);
  // Waits at most 720 frames, 12 s in steps of 1/60 s, for the race to start.
  for (int i = 0; i < 12 * 60 && !rm->raceStarted; ++i) frame();
  ASSERT_TRUE(rm->raceStarted);
  ASSERT_TRUE(ai->startRacing);
  ASSERT_NE(ai->myPath.get(), nullptr);
  ASSERT_GE(ai->endIndex, 10) << "the level builder laid the path's nodes";
  const double start = world.time().time;
  // The ride may take 7200 frames, 120 s of game time, and ends early once the path is completed.
  for (int i = 0; i < 120 * 60 && !ai->completedRace; ++i) frame();
  const double ridden = world.time().time - start;
  // Not fatal, so a ride that falls short still reaches the reset check and the summary line.
  EXPECT_TRUE(ai->completedRace) << "stopped at node " << ai->currentIndex << " of " << ai->endIndex << ", "
                                 << o->transform().position().z << " m along z";
  // Resets at the highest skill are tolerated and only printed.
  if (!c.top) {
    EXPECT_EQ(ai->resetCount(), 0);
  }
  std::printf("level %d skill %d (scene %d): path of %d nodes ridden in %.1f s, %d resets\n", c.level, ai->Skill,
              sceneSkill, ai->endIndex, ridden, ai->resetCount());
}

// Gives 20 cases, the lowest skill before the highest for each level.
std::vector<OpponentCase> everyLevel() {
  std::vector<OpponentCase> v;
  for (int l = 1; l <= 10; ++l)
    for (bool top : {false, true}) v.push_back({l, top});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Racing, OpponentLevelsTest, ::testing::ValuesIn(everyLevel()),
                         [](const ::testing::TestParamInfo<OpponentCase>& i) {
                           // Test names must be unique: level 3 gives level3_lowest and
                           // level3_top.
                           return "level" + std::to_string(i.param.level) + (i.param.top ? "_top" : "_lowest");
                         });

}  // namespace
