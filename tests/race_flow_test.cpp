// The race flow of a level run: the clock text, stars, the time bonus and lives
// by mode as tables; then a small level laid by hand (ground, a checkpoint, a
// dead zone beside the road, the finish) with the level manager and the Enduro,
// for the intro and countdown, the finish and its rewards, progress and stars
// in the store, dead zones, crashes, the time-out, retry, continue and next level.
#include <stdlib.h>

#include <filesystem>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/BoxCollider.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameComponents.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeControl.h"
#include "game/camera/BikeCamera.h"
#include "game/common/ILDS.h"
#include "game/race/Bike_Checkpoints.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"

namespace {

using game::gameMode;
using nlohmann::json;

// --- the computations, as tables ---------------------------------------------

TEST(RaceClockText, WholeSecondsThenMinutesAboveSixty) {
  const struct {
    float T;
    const char* text;
  } cases[] = {
      {7.9f, "00 : 07"},  {60.0f, "00 : 60"}, {60.5f, "01 : 00"}, {65.3f, "01 : 05"},
      {0.0f, "00 : 00"},  {9.99f, "00 : 09"}, {10.0f, "00 : 10"}, {125.9f, "02 : 05"},
      {600.0f, "10 : 00"}, {-0.5f, "00 : 00"}, {-3.2f, "00 : 0-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(game::floatToTimeText(c.T), c.text) << "T = " << c.T;
}

TEST(RaceStars, ByModeAndClock) {
  // t3 = 30, t2 = 40. Challenge reads elapsed time, Impossible the time left of
  // t2 + 5 = 45, Racing always gives three.
  const struct {
    gameMode mode;
    float T;
    int stars;
  } cases[] = {
      {gameMode::Challenge, 12, 3},   {gameMode::Challenge, 30, 3},   {gameMode::Challenge, 30.01f, 2},
      {gameMode::Challenge, 40, 2},   {gameMode::Challenge, 40.01f, 1}, {gameMode::Challenge, 300, 1},
      {gameMode::Impossible, 40, 3},  {gameMode::Impossible, 15, 3},  {gameMode::Impossible, 14.9f, 2},
      {gameMode::Impossible, 5, 2},   {gameMode::Impossible, 4.9f, 1}, {gameMode::Impossible, 0.1f, 1},
      {gameMode::Race, 1, 3},         {gameMode::Race, 999, 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(game::starsForFinish(c.mode, c.T, 30, 40), c.stars)
        << "mode " << static_cast<int>(c.mode) << " T = " << c.T;
}

TEST(RaceTimeBonus, FiftyPerWholeSecondUnderThreeStarTimeCappedAtHundred) {
  const struct {
    float t3, T;
    int bonus;
  } cases[] = {
      {30, 27.9f, 100}, {30, 29.5f, 50}, {30, 29.0f, 50}, {30, 30.2f, 0}, {30, 45, 0},
      {30, 0, 100},     {14.9f, 13.5f, 50}, {30, 1e30f, 0}, {30, -1e30f, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(game::timeBonusFor(c.t3, c.T), c.bonus) << "t3 " << c.t3 << " T " << c.T;
}

TEST(RaceLives, ByMode) {
  EXPECT_EQ(game::livesForMode(gameMode::Challenge), 1);
  EXPECT_EQ(game::livesForMode(gameMode::Impossible), 3);
  EXPECT_EQ(game::livesForMode(gameMode::Race), 2000);
  EXPECT_EQ(game::livesForMode(static_cast<gameMode>(7)), 0);
}

// --- a level run ----------------------------------------------------------------

constexpr float kFrame = 1.0f / 60.0f;

// One level laid along +z: ground from z = -10 to 190 (top at y = 0), a
// checkpoint at z = 40, a dead zone beside the road at x = 20, the finish at
// z = 150. The star times are 10 s and 20 s, the reward 300 unless given.
json handLevel(const std::string& name, const json& reward = 300) {
  const std::string base = "/Levels/" + name + "/";
  auto trig = [](const char* n, const char* tag, json pos, json size) {
    return json{{"name", n}, {"tag", tag}, {"position", pos},
                {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", size}}}}};
  };
  auto mark = [](const char* n, json pos) { return json{{"name", n}, {"position", pos}}; };
  return {{"name", name},
          {"active", false},
          {"components",
           {{{"type", "Level_Stats"},
             {"startPoint", base + "StartPoint"},
             {"finishPoint", base + "FinishPoint"},
             {"timeFor3Stars", 10},
             {"timeFor2Stars", 20},
             {"levelCompletionReward", reward},
             {"camPos_1", base + "CamPos_1"},
             {"camPos_2", base + "CamPos_2"},
             {"camPos_3", base + "CamPos_3"},
             {"levelName", name + " name"}}}},
          {"children",
           {{{"name", "Ground"},
             {"tag", "street"},
             {"position", {0, -1, 90}},
             {"components", {{{"type", "BoxCollider"}, {"size", {8, 2, 200}}}}}},
            trig("Checkpoint_1", "Checkpoint", {0, 1.5, 40}, {12, 4, 1}),
            trig("DeadZone_Side", "DeadZone", {20, 0, 90}, {10, 6, 200}),
            trig("Finish", "Finish", {0, 1.5, 150}, {14, 5, 1.5}),
            mark("StartPoint", {0, 0.7, 0}),
            mark("FinishPoint", {0, 0.7, 150}),
            mark("CamPos_1", {10, 5, -10}),
            mark("CamPos_2", {-10, 8, 60}),
            mark("CamPos_3", {0, 3, -8})}}};
}

json levelScene(const char* mode, const json& reward = 300) {
  json levels = {handLevel("Level_1", reward), handLevel("Level_2", reward)};
  return {{"objects",
           {{{"name", "Levels"}, {"children", levels}},
            {{"name", "LevelManager"},
             {"prefab", "race/LevelManager"},
             {"overrides",
              {{"", {{"Race_Manager", {{"currentMode", mode}}}, {"Bike_Manager", {{"allBikes", {"/Enduro"}}}}}}}}},
            {{"name", "Enduro"},
             {"prefab", "bikes/Enduro"},
             {"position", {0, 0.7, 0}},
             {"overrides",
              {{"",
                {{"Complete_Level",
                  {{"enabled", true}, {"allLevels", {"/Levels/Level_1", "/Levels/Level_2"}}, {"theRM", "/LevelManager"}}},
                 {"Bike_Checkpoints", {{"enabled", true}}}}}}}},
            {{"name", "Main Camera"},
             {"components", {{{"type", "Camera"}}, {{"type", "BikeCamera"}, {"target", "/Enduro"}}}}}}}};
}

class RaceFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
    char pattern[] = "/tmp/rr-race-flow-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(prefs().open(dir_ + "/prefs.sqlite"));
  }
  void TearDown() override {
    world.replaceScene("empty", [] {});
    prefs().close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::Input::instance().reset();
  }

  static engine::Prefs& prefs() { return engine::Prefs::instance(); }

  // Loads the level scene of `mode`; with `chosenLevel` >= 0 a settings holder carries it, as from the menu.
  void load(const char* mode, int chosenLevel = -1) {
    if (chosenLevel >= 0) {
      engine::GameObject* h = world.createObject("ILDS");
      h->addComponent<game::ILDS>()->settings.levelChosen = chosenLevel;
    }
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "race_test", levelScene(mode), "race_test", &err)) << err;
    rm = world.findObjectOfType<game::Race_Manager>();
    ASSERT_NE(rm, nullptr);
    engine::GameObject* b = world.findByPath("Enduro");
    ASSERT_NE(b, nullptr);
    bikeObject = b;
    bike = b->getComponent<game::BikeControl>();
    cl = b->getComponent<game::Complete_Level>();
    cp = b->getComponent<game::Bike_Checkpoints>();
    ASSERT_TRUE(bike && cl && cp);
  }
  void run(double seconds) {
    const int n = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < n; ++i) {
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
    }
  }
  // Runs until the race clock runs (at most `limit` s of frames).
  void runToGo(double limit = 12) {
    for (int i = 0; i < limit / kFrame && !rm->raceStarted; ++i) run(kFrame);
    ASSERT_TRUE(rm->raceStarted);
  }
  int events(const std::string& what) const {
    int n = 0;
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events()) n += ev.what == what;
    return n;
  }
  void enter(const char* tag) {
    engine::TriggerInfo info;
    info.otherTag = tag;
    cl->onEnteredTrigger(info);
  }
  bool shown(const engine::Handle<engine::GameObject>& o) const { return o && o->activeInHierarchy(); }
  template <class C>
  bool shown(const engine::Handle<C>& c) const { return c && c->gameObject()->activeInHierarchy(); }
  // Puts the bike at `p`, at rest, as the game moves a body.
  void teleport(engine::Vector3 p) {
    bikeObject->setActive(false);
    bikeObject->transform().setPosition(p);
    bikeObject->setActive(true);
  }

  std::string dir_;
  engine::World world;
  game::Race_Manager* rm = nullptr;
  engine::GameObject* bikeObject = nullptr;
  game::BikeControl* bike = nullptr;
  game::Complete_Level* cl = nullptr;
  game::Bike_Checkpoints* cp = nullptr;
};

TEST_F(RaceFlowTest, IntroThenCountdownThenGoInEveryMode) {
  // Impossible and Challenge sweep the intro for 6 s, then count 3, 2, 1 a second
  // apart; Racing counts at once. The bike is frozen until "Go!".
  const struct {
    const char* mode;
    double go;  // s of game time of "Go!"
    int lives;
  } cases[] = {{"Impossible", 9, 3}, {"Challenge", 9, 1}, {"Race", 3, 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    load(c.mode);
    const double t0 = world.time().time;
    run(c.go - 1.5);
    EXPECT_FALSE(rm->raceStarted);
    EXPECT_FALSE(bike->activeControl);
    EXPECT_EQ(rm->startIndex, 2);
    EXPECT_EQ(rm->countDownText->text, "2");
    runToGo();
    EXPECT_NEAR(world.time().time - t0, c.go, 2 * kFrame);
    EXPECT_TRUE(bike->activeControl);
    EXPECT_TRUE(shown(rm->gameUI));
    EXPECT_EQ(rm->countDownText->text, "Go!");
    EXPECT_EQ(cl->lives, c.lives);
    EXPECT_EQ(prefs().getInt("STAT_Rac"), 1);
    prefs().setInt("STAT_Rac", 0);
  }
}

TEST_F(RaceFlowTest, ImpossibleClockCountsDownAndFailsOnTimeOut) {
  load("Impossible");
  runToGo();
  run(1.5);
  // t2 + 5 = 25 s allowed.
  EXPECT_NEAR(rm->raceTimer, 23.5, 0.05);
  EXPECT_EQ(rm->raceTimerText->text, "00 : 23");
  run(26);
  EXPECT_FALSE(rm->raceStarted);
  EXPECT_TRUE(shown(rm->failScreen));
  EXPECT_EQ(rm->failCauseText->text, "TIME UP");
  EXPECT_FALSE(bikeObject->activeSelf());
  EXPECT_EQ(rm->screenShown(), std::string("fail"));
  EXPECT_EQ(prefs().getInt("LE_Im"), 0);

  // A continue after the time-out gives the full time again.
  cl->ContinueRace();
  run(0.5);
  EXPECT_TRUE(rm->raceStarted);
  EXPECT_NEAR(rm->raceTimer, 24.5, 0.05);
  EXPECT_TRUE(bikeObject->activeSelf());
}

TEST_F(RaceFlowTest, WonFinishPaysRewardsAndKeepsProgressAndBestStars) {
  // Impossible finish after 4 s with 3 lives: 3 stars, reward 300, lives bonus
  // 150, time bonus on the 4 s ridden (10 - 4 > 2 s: 100).
  load("Impossible");
  runToGo();
  run(4.0);
  teleport({0, 0.7, 150});
  run(0.3);
  EXPECT_TRUE(cl->raceCompleted);
  EXPECT_EQ(rm->finishEffectText->text, "YOU WON!");
  EXPECT_EQ(rm->screenShown(), std::string("banner"));
  EXPECT_FALSE(rm->raceStarted);
  run(1.2);  // 1 s, then slow motion: 0.1 s at 0.1 and 0.015 s at 0.02 of game time
  EXPECT_FLOAT_EQ(world.time().timeScale, 0.1f);
  run(1.0 + 0.75 + 0.2);
  EXPECT_FLOAT_EQ(world.time().timeScale, 1);
  EXPECT_TRUE(shown(rm->finishScreen));
  EXPECT_TRUE(shown(rm->ifNotLastUI));
  EXPECT_FALSE(shown(rm->ifLastUI));
  EXPECT_EQ(rm->starsScored, 3);
  EXPECT_EQ(rm->winningAmt, 550);
  EXPECT_EQ(rm->totalText->text, "550");
  // Every line of the total is on the screen: 300 + 100 + 150 lives, and the banner is gone.
  EXPECT_EQ(rm->levelBonusText->text, "300");
  EXPECT_EQ(rm->timeBonusText->text, "100");
  EXPECT_EQ(rm->livesBonusText->text, "150");
  EXPECT_FALSE(shown(rm->finishEffectUI));
  EXPECT_EQ(prefs().getInt("PL_Money"), 550);
  EXPECT_EQ(prefs().getInt("ST_Impo0"), 3);
  EXPECT_EQ(prefs().getInt("LE_Im"), 1);
  EXPECT_EQ(prefs().getInt("STAT_Won"), 1);
  run(1.0);
  EXPECT_TRUE(shown(rm->star3));

  // The double reward pays once per finish.
  rm->doubleFinalAMT();
  rm->doubleFinalAMT();
  EXPECT_EQ(prefs().getInt("PL_Money"), 1100);
  EXPECT_FALSE(rm->doubleRewardBTN_NL->interactable);

  // A slow replay of the same level keeps the three stars and the progress.
  prefs().setInt("LE_Im", 5);
  cl->Retry();
  EXPECT_TRUE(rm->doubleRewardBTN_NL->interactable == false);
  runToGo();
  EXPECT_TRUE(rm->doubleRewardBTN_NL->interactable);
  run(20.5);  // under 5 s left of 25: one star
  teleport({0, 0.7, 150});
  run(4.0);
  EXPECT_EQ(rm->starsScored, 1);
  EXPECT_EQ(prefs().getInt("ST_Impo0"), 3);
  EXPECT_EQ(prefs().getInt("LE_Im"), 5);
}

TEST_F(RaceFlowTest, ProgressIsTheHigherOfStoredAndFinished) {
  const struct {
    int stored, levelIndex, expected;
  } cases[] = {{0, 0, 1}, {0, 1, 2}, {1, 1, 2}, {5, 0, 5}, {9, 1, 9}};
  load("Challenge");
  run(0.1);
  for (const auto& c : cases) {
    prefs().setInt("LE_Ch", c.stored);
    cl->levelIndex = c.levelIndex;
    cl->FinishRace();
    EXPECT_EQ(prefs().getInt("LE_Ch"), c.expected) << "stored " << c.stored << " level index " << c.levelIndex;
    // The last level of the scene gets the last-level panel.
    EXPECT_EQ(shown(rm->ifLastUI), c.levelIndex == 1);
    bikeObject->setActive(true);
  }
}

TEST_F(RaceFlowTest, LostBannerWritesNoStarsAndPaysNothing) {
  load("Race");
  runToGo();
  run(2.0);
  prefs().setInt("ST_Race0", 2);
  cl->StartFailEffect();
  run(0.1);
  EXPECT_EQ(rm->finishEffectText->text, "YOU LOSE!");
  EXPECT_FLOAT_EQ(rm->finishEffectText->color.r, 1);
  run(3.0);
  EXPECT_TRUE(shown(rm->failScreen));
  EXPECT_FALSE(shown(rm->finishScreen));
  EXPECT_FALSE(shown(rm->finishEffectUI)) << "the banner is not drawn through the fail screen";
  EXPECT_EQ(prefs().getInt("ST_Race0"), 2);
  EXPECT_EQ(prefs().getInt("PL_Money"), 0);
  EXPECT_EQ(prefs().getInt("STAT_Won"), 0);
  EXPECT_EQ(prefs().getInt("LE_Ra"), 0);
}

TEST_F(RaceFlowTest, CountersAndTheBalanceAtTheirTopStayThereWithOneLineEach) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const auto errorsNaming = [](const engine::LogCapture& log, const char* key) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.error && l.text.find(std::string("\"") + key + "\"") != std::string::npos;
    return n;
  };
  prefs().setInt("PL_Money", 2147483600);
  prefs().setInt("STAT_Rac", kMax);
  engine::LogCapture log;
  load("Impossible");
  runToGo();
  EXPECT_EQ(prefs().getInt("STAT_Rac"), kMax);
  EXPECT_EQ(errorsNaming(log, "STAT_Rac"), 1);
  // The won finish of 550 coins (as in the test above) would pass INT32_MAX.
  run(4.0);
  teleport({0, 0.7, 150});
  run(4.0);
  ASSERT_TRUE(shown(rm->finishScreen));
  EXPECT_EQ(rm->winningAmt, 550);
  EXPECT_EQ(prefs().getInt("PL_Money"), kMax);
  EXPECT_EQ(errorsNaming(log, "PL_Money"), 1);
  // The rest of the finish is saved with it.
  EXPECT_EQ(prefs().getInt("LE_Im"), 1);
  EXPECT_EQ(prefs().getInt("ST_Impo0"), 3);
  EXPECT_EQ(prefs().getInt("STAT_Won"), 1);
  rm->doubleFinalAMT();
  EXPECT_EQ(prefs().getInt("PL_Money"), kMax);
  EXPECT_EQ(errorsNaming(log, "PL_Money"), 2);
}

TEST_F(RaceFlowTest, LevelRewardOutsideZeroToAMillionIsRefusedAtLoadWithOneLine) {
  const struct {
    json reward;
    const char* shown;  // how the error line quotes it
  } refused[] = {{2147483647, "2147483647"}, {-99999, "-99999"}, {1000001, "1000001"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.shown);
    engine::World w;
    std::string err;
    EXPECT_FALSE(engine::SceneLoader::loadJson(w, "race_test", levelScene("Race", c.reward), "race_test", &err));
    EXPECT_NE(err.find("levelCompletionReward"), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("out of range: ") + c.shown + " (expected at least 0 and at most 1000000)"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
  engine::World w;
  std::string err;
  EXPECT_TRUE(engine::SceneLoader::loadJson(w, "race_test", levelScene("Race", 1000000), "race_test", &err)) << err;
  w.replaceScene("empty", [] {});
}

TEST_F(RaceFlowTest, NoNitroBonusIsLostByTouchingNitro) {
  load("Challenge");
  runToGo();
  run(3.0);
  engine::Input::instance().setKey("left shift", true);
  run(kFrame * 2);
  engine::Input::instance().setKey("left shift", false);
  EXPECT_TRUE(rm->usedNOSOnce);
  rm->raceTimer = 15;  // 2 stars, no time bonus
  rm->FinishRaceAndShowWinningEffect(true);
  EXPECT_EQ(rm->starsScored, 2);
  EXPECT_EQ(rm->noNosBonusText->text, "0");
  EXPECT_EQ(rm->winningAmt, 300);
  // The next attempt judges nitro afresh.
  cl->Retry();
  EXPECT_FALSE(rm->usedNOSOnce);
}

TEST_F(RaceFlowTest, DeadZoneWithLivesLeftPutsTheBikeOnTheLastCheckpoint) {
  load("Impossible");
  runToGo();
  // Through the checkpoint (a real trigger contact), then into the dead zone beside the road.
  teleport({0, 0.7, 39});
  run(0.3);
  EXPECT_EQ(events("checkpoint"), 1);
  const engine::Vector3 safe = cp->lastSecureLocation;
  EXPECT_NEAR(safe.z, 39, 1.0);
  teleport({20, 0.7, 80});
  run(0.2);
  EXPECT_EQ(events("deadzone"), 1);
  EXPECT_EQ(cl->lives, 2);
  EXPECT_TRUE(rm->raceStarted);
  const engine::Vector3 p = bikeObject->transform().position();
  EXPECT_NEAR(p.z, safe.z, 0.5);
  EXPECT_NEAR(p.y, safe.y + 0.5f, 0.6f);  // put one unit above, falling back onto the road
  EXPECT_TRUE(bikeObject->activeSelf());

  // Without lives left, a dead zone fails at once.
  cl->lives = 0;
  enter("DeadZone");
  EXPECT_TRUE(shown(rm->failScreen));
  EXPECT_FALSE(bikeObject->activeSelf());
}

TEST_F(RaceFlowTest, AStuckBikeGoesBackToItsLastCheckpointWithOneLogLine) {
  // Three ways to be stuck past the checkpoint at z = 39: the rider presses R
  // with the bike at rest, the throttle is held against a wall, the bike lies
  // upside down (its attitude hold keeps it so). Each puts the bike back
  // upright on the checkpoint, costs no life and logs one line.
  const struct {
    const char* what;
    engine::Vector3 euler;  // deg, the bike's attitude where it is stuck
    bool wall;              // a wall just ahead, the throttle held
    bool pressR;
    double before, after;   // s: nothing happens within `before`, the bike is back by `after`
    const char* line;
  } cases[] = {
      {"R at rest", {0, 0, 0}, false, true, 0, 2 * kFrame, "Resetting to last CP: Enduro was reset by its rider"},
      {"throttle against a wall", {0, 0, 0}, true, false, 3.9, 5.5,
       "Resetting to last CP: Enduro stood below 3 km/h with the throttle held for 4 s"},
      {"upside down", {0, 0, 150}, false, false, 1.2, 2.2, "Resetting to last CP: Enduro lay upside down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The world's event list runs on across the loads.
    const int checkpoints = events("checkpoint"), rescues = events("rescue");
    load("Impossible");
    runToGo();
    teleport({0, 0.7, 39});
    run(0.3);
    ASSERT_EQ(events("checkpoint"), checkpoints + 1);
    const float safeZ = cp->lastSecureLocation.z;
    if (c.wall) {
      engine::GameObject* wall = world.createObject("Wall");
      wall->transform().setPosition({0, 1, 102});
      wall->addComponent<engine::BoxCollider>()->size = {8, 4, 1};
      engine::Input::instance().setAxis("Vertical", 1);
    }
    bikeObject->setActive(false);
    bikeObject->transform().setPosition({0, 0.7, 100});
    bikeObject->transform().setEulerAngles(c.euler);
    bikeObject->setActive(true);
    engine::LogCapture log;
    if (c.pressR) {
      engine::Input::instance().setKey("r", true);
      run(kFrame);
      engine::Input::instance().setKey("r", false);
    }
    run(c.before);
    if (c.before > 0) {
      EXPECT_GT(bikeObject->transform().position().z, 90) << "put back too soon";
    }
    for (double t = c.before; t < c.after && events("rescue") == rescues; t += kFrame) run(kFrame);
    engine::Input::instance().setAxis("Vertical", 0);
    const engine::Vector3 p = bikeObject->transform().position();
    EXPECT_NEAR(p.z, safeZ, 1.0);
    EXPECT_LT(engine::Vector3::angle(bikeObject->transform().up(), engine::Vector3::up()), 10.0f);
    EXPECT_EQ(events("rescue"), rescues + 1);
    EXPECT_EQ(cl->lives, 3);
    EXPECT_TRUE(rm->raceStarted);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, c.line);
    world.replaceScene("empty", [] {});
  }
}

TEST_F(RaceFlowTest, ResetIsInertForTwoSecondsAndOutsideTheRace) {
  load("Impossible");
  run(1.0);  // the intro: R does nothing, the bike is not lifted either
  const engine::Vector3 start = bikeObject->transform().position();
  engine::Input::instance().setKey("r", true);
  run(kFrame);
  engine::Input::instance().setKey("r", false);
  run(0.5);
  EXPECT_NEAR(bikeObject->transform().position().y, start.y, 0.1);
  EXPECT_EQ(events("rescue"), 0);
  runToGo();
  teleport({0, 0.7, 80});
  auto* camera = world.findObjectOfType<game::BikeCamera>();
  ASSERT_NE(camera, nullptr);
  camera->RestBike();
  EXPECT_NEAR(bikeObject->transform().position().z, 0, 0.5);  // before any checkpoint: the start
  teleport({0, 0.7, 80});
  run(1.0);
  camera->RestBike();  // within 2 s of the last
  EXPECT_NEAR(bikeObject->transform().position().z, 80, 0.5);
  run(1.1);
  camera->RestBike();
  EXPECT_NEAR(bikeObject->transform().position().z, 0, 0.5);
  EXPECT_EQ(events("rescue"), 2);
}

TEST_F(RaceFlowTest, ResetBeforeAnyCheckpointReturnsToTheStart) {
  load("Impossible");
  run(0.2);
  teleport({3, 5, 70});
  cp->ResetLastCP();
  const engine::Vector3 p = bikeObject->transform().position();
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 1.7f, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
}

TEST_F(RaceFlowTest, FallingFarBelowTheLevelCountsAsADeadZone) {
  load("Challenge");
  runToGo();
  teleport({0, -25, 60});  // more than 20 m below the level's lowest point (the start, y = 0.7)
  run(kFrame * 2);
  EXPECT_EQ(events("deadzone"), 1);
  EXPECT_TRUE(shown(rm->failScreen));
}

TEST_F(RaceFlowTest, ChallengeFailsTwoSecondsAfterItsFirstCrashAndContinueGivesOneLife) {
  load("Challenge");
  runToGo();
  auto* rider = bikeObject->getComponentInChildren<game::BikeAnimation>(true);
  ASSERT_NE(rider, nullptr);
  rider->CrashRider();
  run(kFrame * 2);
  EXPECT_EQ(cl->lives, 0);
  EXPECT_EQ(prefs().getInt("STAT_Cra"), 1);
  run(1.8);
  EXPECT_FALSE(shown(rm->failScreen));
  run(0.3);
  EXPECT_TRUE(shown(rm->failScreen));
  EXPECT_FALSE(rm->raceStarted);
  EXPECT_EQ(rm->failCauseText->text, "OUT OF LIVES");

  cl->ContinueRace();
  run(kFrame);
  EXPECT_EQ(cl->lives, 1);
  EXPECT_TRUE(rm->raceStarted);
  EXPECT_TRUE(bike->activeControl);
  EXPECT_FALSE(bike->crash);
  EXPECT_FALSE(shown(rm->failScreen));
  EXPECT_EQ(events("continue"), 1);
  // The revive ended the crash: the counter grew on both changes.
  EXPECT_EQ(prefs().getInt("STAT_Cra"), 2);
  run(3.0);
  EXPECT_FALSE(shown(rm->failScreen));
}

TEST_F(RaceFlowTest, ImpossibleFinishWhileCrashedGoesBackToTheCheckpoint) {
  load("Impossible");
  runToGo();
  bike->crash = true;
  enter("Finish");
  EXPECT_FALSE(cl->raceCompleted);
  EXPECT_NEAR(bikeObject->transform().position().z, 0, 1e-3);
  bike->crash = false;
}

TEST_F(RaceFlowTest, RetryDuringTheCountdownStartsOneCountdownAfresh) {
  load("Race");
  run(2.5);  // countdown at "1" soon
  cl->Retry();
  EXPECT_EQ(events("retry"), 1);
  run(2.0);
  EXPECT_FALSE(rm->raceStarted);  // the first countdown would have said "Go!" by now
  runToGo(2.0);
  EXPECT_EQ(events("countdown"), 3 + 4);
  EXPECT_EQ(prefs().getInt("STAT_Rac"), 1);
}

TEST_F(RaceFlowTest, NextLevelShowsTheNextLevelAndStartsItsCountdown) {
  load("Race", 0);
  runToGo();
  teleport({0, 0.7, 150});
  run(5.0);
  ASSERT_TRUE(shown(rm->finishScreen));
  cl->NextLevel();
  EXPECT_EQ(cl->levelIndex, 1);
  EXPECT_FALSE(shown(rm->finishScreen));
  EXPECT_TRUE(world.findByPath("Levels/Level_2")->activeSelf());
  EXPECT_FALSE(world.findByPath("Levels/Level_1")->activeSelf());
  EXPECT_EQ(rm->startIndex, 3);
  runToGo(4.0);
  EXPECT_EQ(rm->levelNo->text, "2");
  // The chosen level in the settings holder stays as the menu left it.
  EXPECT_EQ(game::ILDS::myInstance()->settings.levelChosen, 0);

  // There is no level after the last: one error line, nothing changes.
  engine::LogCapture log;
  cl->NextLevel();
  EXPECT_EQ(cl->levelIndex, 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].error);
}

TEST_F(RaceFlowTest, ChosenLevelComesFromTheSettingsHolderAndTheIntroNamesIt) {
  const struct {
    const char* mode;
    const char* number;
  } cases[] = {{"Challenge", "CHALLENGE 2:"}, {"Impossible", "LEVEL 2:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    load(c.mode, 1);
    run(0.1);
    EXPECT_EQ(cl->levelIndex, 1);
    EXPECT_TRUE(world.findByPath("Levels/Level_2")->activeSelf());
    EXPECT_EQ(rm->challengeNumberText->text, c.number);
    EXPECT_EQ(rm->challengeNameText->text, "Level_2 name");
    EXPECT_TRUE(shown(rm->challengeNameText));
    world.replaceScene("empty", [] {});
  }
}

}  // namespace

namespace {

TEST(FallGuardTest, ABikeThatRidesNoLevelIsStoodBackAtItsStartAfterAFallOffTheWorld) {
  // The crash test ground: full throttle with a little steering leaves its
  // ground and, without the guard, falls for ever.
  game::registerGameComponents();
  engine::Input::instance().reset();
  engine::World world;
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::load(world, "crash_wall", &err)) << err;
  auto* bike = world.findObjectOfType<game::BikeControl>();
  ASSERT_NE(bike, nullptr);
  engine::Input::instance().setAxis("Vertical", 1);
  engine::Input::instance().setAxis("Horizontal", 0.3f);
  float lowest = 0;
  engine::LogCapture log;
  for (int i = 0; i < 25 * 60; ++i) {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
    lowest = std::min(lowest, bike->transform().position().y);
  }
  engine::Input::instance().reset();
  EXPECT_GT(lowest, -25.0f);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0].text, "Fell off the world: Bike stood back at its start");
  EXPECT_GT(bike->transform().position().y, -21.0f);
}

}  // namespace
