// Every level of the three mode scenes, ridden from its "Go!" by the automatic
// rider through the player's input, must be won within its two-star time:
// Impossible levels 1 to 5 without a life lost, Racing ahead of the opponents.
// The levels are found in the scenes themselves, so a level added to a scene
// joins this ride. Each level is ridden at 30, 60 and 144 frames a second (the
// physics steps at 0.02 s whatever the frame rate, and the ride must not
// change with it). Each level and rate is one test, so ctest rides them in parallel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/bike/BikeControl.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace {

struct LevelCase {
  std::string scene;
  int level;       // 1-based
  int framesPerS;  // frames a second the world runs at (frame time 1 / framesPerS s)
};
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.scene << " level " << c.level << " at " << c.framesPerS << " frames/s";
}

// The levels of each mode scene, counted on the scene's own level list.
std::vector<LevelCase> modeSceneLevels() {
  game::registerGameComponents();
  std::vector<LevelCase> out;
  for (const char* scene : {game::kImpossibleScene, game::kChallengeScene, game::kRacingScene}) {
    engine::World world;
    std::string err;
    int count = 0;
    if (engine::SceneLoader::load(world, scene, &err))
      for (engine::GameObject* r : world.roots())
        for (game::Complete_Level* c : r->getComponentsInChildren<game::Complete_Level>(true))
          if (c->enabled()) count = std::max(count, c->levelCount());
    // A scene that does not load, or has no levels, is one case that fails.
    for (int rate : {60, 30, 144})
      for (int i = 1; i <= std::max(count, 1); ++i) out.push_back({scene, i, rate});
  }
  return out;
}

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

TEST_P(RaceLevelsTest, WonByTheAutomaticRiderWithinTwoStars) {
  const LevelCase c = GetParam();
  engine::GameObject* h = world.createObject("ILDS");
  h->addComponent<game::ILDS>()->settings.levelChosen = c.level - 1;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, c.scene, &err)) << err;
  game::Race_Manager* rm = world.findObjectOfType<game::Race_Manager>();
  ASSERT_NE(rm, nullptr) << c.scene << " has no race manager";
  game::Autopilot* pilot = world.createObject("Autopilot")->addComponent<game::Autopilot>();
  engine::Input& input = engine::Input::instance();
  // Intro, countdown, the ride and the ending, with room to spare: the run
  // ends on its own once the finish or fail screen is up.
  const float frameDt = 1.0f / static_cast<float>(c.framesPerS);  // s
  for (int i = 0; i < 200 * c.framesPerS && !pilot->attemptOver(); ++i) {
    pilot->drive(input);
    input.beginFrame();
    world.frame(frameDt);
  }
  game::Complete_Level* cl = rm->CL.get();
  ASSERT_NE(cl, nullptr);
  ASSERT_EQ(cl->levelIndex, c.level - 1) << c.scene << " has no level " << c.level;
  const game::Level_Stats* stats = cl->currentLevel.get();
  ASSERT_NE(stats, nullptr);
  const std::string name = std::string(c.scene) + " level " + std::to_string(c.level) + " \"" + stats->levelName +
                           "\" at " + std::to_string(c.framesPerS) + " frames/s";
  game::BikeControl* bike = rm->currentPlayerBike.get();
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(pilot->result(), "finished")
      << name << ": not won; the bike stopped at " << bike->transform().position().z << " m, " << pilot->along
      << " m along the line, with " << cl->lives << " lives";
  EXPECT_TRUE(pilot->reachedFinish) << name << ": the finish line was not reached";
  EXPECT_LE(pilot->rideSeconds, stats->timeFor2Stars)
      << name << ": ridden in " << pilot->rideSeconds << " s, two stars ask for " << stats->timeFor2Stars << " s";
  if (rm->currentMode == game::gameMode::Impossible && c.level <= 5) {
    EXPECT_EQ(pilot->livesLost, 0) << name << ": lives lost on one of the first five levels (dead zones "
                                   << count("deadzone") << ", crashes " << count("crash") << ")";
  }
  std::printf("%s: %s in %.2f s (3 stars under %.0f s, 2 under %.0f s), lives lost %d\n", name.c_str(),
              pilot->result().c_str(), pilot->rideSeconds, stats->timeFor3Stars, stats->timeFor2Stars,
              pilot->livesLost);
}

INSTANTIATE_TEST_SUITE_P(ModeScenes, RaceLevelsTest, ::testing::ValuesIn(modeSceneLevels()),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                           return i.param.scene.substr(0, 2) + "_level" + std::to_string(i.param.level) +
                                  (i.param.framesPerS == 60 ? "" : "_fps" + std::to_string(i.param.framesPerS));
                         });

}  // namespace
