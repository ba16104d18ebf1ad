// The novice rider ("--autopilot novice"): what makes it a person new to the
// game (its late reaction and its stray from the line, HumanLimits), and the
// first levels of each mode ridden by it, as a player at the keyboard would:
// each level must be finished (in Racing: won) on the first try by at least
// three of its five seeds, pressing its keys for no less than 0.1 s and never
// the nitro key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"
#include "game/GameComponents.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/HumanLimits.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/race/Race_Manager.h"

namespace {

TEST(HumanLimits, ActsOnWhatItDecidedAReactionTimeAgo) {
  game::HumanLimits h;
  h.reaction = 0.3f;
  const float dt = 1.0f / 60;
  // A decision that changes at t = 1 s is acted on from t = 1.3 s, not before.
  double firstActed = -1;
  for (int i = 0; i < 120; ++i) {
    const double now = i * dt;
    float throttle = now >= 1.0 ? 1.0f : -0.5f, steering = now >= 1.0 ? -1.0f : 0.25f;
    h.delay(throttle, steering, now);
    if (now < 0.3 - 1e-6) {
      EXPECT_EQ(throttle, 0) << "at " << now << " s nothing decided has come through yet";
    } else if (now < 1.3 - 1e-6) {
      EXPECT_EQ(throttle, -0.5f) << "at " << now << " s";
      EXPECT_EQ(steering, 0.25f);
    } else if (firstActed < 0) {
      firstActed = now;
      EXPECT_EQ(throttle, 1.0f);
      EXPECT_EQ(steering, -1.0f);
    }
  }
  EXPECT_NEAR(firstActed, 1.3, dt);
  // A crash forgets what was on its way.
  h.clear();
  float t = 0.7f, s = 0.7f;
  h.delay(t, s, 2.0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(s, 0);
}

TEST(HumanLimits, StraysWithinItsErrorTheSameWayForTheSameSeed) {
  auto ride = [](uint32_t seed) {
    game::HumanLimits h;
    h.reseed(seed);
    std::vector<float> out;
    for (int i = 0; i < 60 * 60; ++i) out.push_back(h.stray(1.0f / 60));
    return out;
  };
  const std::vector<float> a = ride(1), again = ride(1), other = ride(2);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, other);
  float lo = 0, hi = 0, biggestStep = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    lo = std::min(lo, a[i]);
    hi = std::max(hi, a[i]);
    if (i) biggestStep = std::max(biggestStep, std::fabs(a[i] - a[i - 1]));
  }
  // A minute of riding goes to both sides of the line, never past 0.5 m, and smoothly.
  EXPECT_GE(lo, -0.5f);
  EXPECT_LE(hi, 0.5f);
  EXPECT_LT(lo, -0.1f);
  EXPECT_GT(hi, 0.1f);
  EXPECT_LE(biggestStep, 0.4f / 60 + 1e-5f);
}

struct NoviceCase {
  const char* scene;
  int level;  // 1-based
};
void PrintTo(const NoviceCase& c, std::ostream* os) { *os << c.scene << " level " << c.level; }

class NoviceLevelsTest : public ::testing::TestWithParam<NoviceCase> {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  void TearDown() override { engine::Input::instance().reset(); }
};

constexpr int kSeeds = 5;       // seeds 1..5, each one first try
constexpr int kMustFinish = 3;  // of them that must finish (Racing: win)

TEST_P(NoviceLevelsTest, FinishedOnTheFirstTryByMostSeedsWithTapsOfAtLeastATenth) {
  const NoviceCase c = GetParam();
#ifdef REDLINE_SANITIZED
  GTEST_SKIP() << "long rides run in the normal build";
#endif
  using engine::RideAction;
  const RideAction watched[] = {RideAction::SteerLeft, RideAction::SteerRight, RideAction::Throttle, RideAction::Brake};
  int finished = 0;
  std::string results;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    engine::Input::instance().reset();
    engine::World world;
    world.createObject("ILDS")->addComponent<game::ILDS>()->settings.levelChosen = c.level - 1;
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, c.scene, &err)) << err;
    game::Race_Manager* rm = world.findObjectOfType<game::Race_Manager>();
    ASSERT_NE(rm, nullptr);
    game::Autopilot* pilot = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    pilot->makeNovice(seed);
    engine::Input& input = engine::Input::instance();
    const engine::KeyBindings& keys = engine::KeyBindings::instance();
    // How long each watched key has been down (s), and the shortest press seen.
    float held[4] = {0, 0, 0, 0};
    float shortestPress = 1e9f;
    std::string shortestWhat;  // which key, when
    bool nitroPressed = false;
    const float dt = 1.0f / 60;
    for (int i = 0; i < 200 * 60 && !pilot->attemptOver(); ++i) {
      pilot->drive(input);
      for (int k = 0; k < 4; ++k) {
        const bool down = input.physicalKeyHeld(keys.key(watched[k]));
        // Keys let go of as the ride ends (a crash, the finish) are no taps.
        if (!down && held[k] > 0 && pilot->riding && held[k] < shortestPress) {
          shortestPress = held[k];
          shortestWhat = std::string(engine::KeyBindings::label(watched[k])) + " at " + std::to_string(world.time().time) + " s";
        }
        held[k] = down ? held[k] + dt : 0;
      }
      nitroPressed = nitroPressed || input.physicalKeyHeld(keys.key(RideAction::Nitro));
      input.beginFrame();
      world.frame(dt);
    }
    const game::Complete_Level* cl = rm->CL.get();
    ASSERT_NE(cl, nullptr);
    ASSERT_EQ(cl->levelIndex, c.level - 1);
    EXPECT_EQ(pilot->attempts, 1) << "seed " << seed << ": one first try only";
    EXPECT_FALSE(nitroPressed) << "seed " << seed << ": the novice pressed the nitro key";
    // A press let go of within 0.1 s would be shorter than the novice's tap
    // (frames are counted, so allow for one frame of rounding).
    EXPECT_GE(shortestPress, 0.1f - dt - 1e-4f) << "seed " << seed << ": a key press of " << shortestPress << " s (" << shortestWhat << ")";
    const bool won = pilot->result() == "finished";
    finished += won;
    char line[160];
    std::snprintf(line, sizeof line, " seed %d %s %.2f s lost %d;", seed, won ? "finished" : "failed",
                  pilot->rideSeconds, pilot->livesLost);
    results += line;
  }
  std::printf("%s level %d:%s\n", c.scene, c.level, results.c_str());
  EXPECT_GE(finished, kMustFinish) << c.scene << " level " << c.level << ":" << results;
}

// The first levels of each mode: a new player must get through them.
const NoviceCase kCases[] = {
    {game::kImpossibleScene, 1}, {game::kImpossibleScene, 2}, {game::kImpossibleScene, 3},
    {game::kImpossibleScene, 4}, {game::kImpossibleScene, 5}, {game::kChallengeScene, 1},
    {game::kChallengeScene, 2},  {game::kChallengeScene, 3},  {game::kRacingScene, 1},
    {game::kRacingScene, 2},     {game::kRacingScene, 3},
};

INSTANTIATE_TEST_SUITE_P(FirstLevels, NoviceLevelsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoviceCase>& i) {
                           return std::string(i.param.scene).substr(0, 2) + "_level" + std::to_string(i.param.level);
                         });

}  // namespace
