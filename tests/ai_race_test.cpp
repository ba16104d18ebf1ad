// The race against the opponent: the ranking's rule, the finish won or lost by
// who gets there first, an opponent knocked off its path that is put back and
// rides on, and the nodes the level builder lays from a recipe's racing line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "game/GameComponents.h"
#include "game/ai/AI_Movement.h"
#include "game/ai/AI_Path.h"
#include "game/ai/Node_Speed_Info.h"
#include "game/bike/BikeControl.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Bike_Ranking.h"
#include "game/race/Complete_Level.h"
#include "game/race/Level_Stats.h"
#include "game/common/RaceEvents.h"
#include "game/race/Race_Manager.h"
#include "game/track/TrackRecipe.h"
#include "game/autopilot/Autopilot.h"
#include "tests/track_fixture.h"

namespace {

using engine::Vector3;

// Equal distances count as ahead, and a finished opponent overrides the distances altogether: in
// the fourth case the player is 0 from the finish and the opponent 50, yet the player is not
// ahead.
TEST(BikeRankingRule, StraightLineDistanceTieCountsAheadAndAFinishedOpponentWins) {
  const struct {
    float mine, theirs;
    bool opponentFinished, ahead;
  } cases[] = {{10, 20, false, true}, {20, 10, false, false}, {15, 15, false, true},
               {0, 50, true, false},  {15, 15, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(game::Bike_Ranking::isAhead(c.mine, c.theirs, c.opponentFinished), c.ahead)
        << c.mine << " vs " << c.theirs << (c.opponentFinished ? " finished" : "");
}

TEST(BikeRankingComponent, LabelFollowsTheDistancesUntilTheOpponentHasFinished) {
  game::registerGameComponents();
  engine::World world;
  engine::GameObject* finish = world.createObject("FinishPoint");
  finish->transform().setPosition({0, 0, 100});
  engine::GameObject* label = world.createObject("Label");
  auto* text = label->addComponent<engine::Text>();
  engine::GameObject* opp = world.createObject("Opponent");
  auto* ai = opp->addComponent<game::AI_Movement>();
  // With startRacing off the opponent stays wherever the test puts it, so the distances below are
  // exactly the ones set by hand.
  ai->startRacing = false;  // no path: it only stands for the opponent's state
  engine::GameObject* me = world.createObject("Player");
  auto* ranking = me->addComponent<game::Bike_Ranking>();
  ranking->posTxt = text;
  world.frame(1.0f / 60);
  // Only the finish is passed in. The ranking finds the opponent's AI_Movement by itself, which
  // the next assertion confirms.
  ranking->InitializeOpponent(finish);
  ASSERT_EQ(ranking->opp_AI.get(), ai);
  // Player and opponent at equal distance (either side of the line): "1".
  me->transform().setPosition({-3, 0, 0});
  // Mirrored about the line to the finish, both are sqrt(3² + 100²), about 100.04, away. This is
  // an exact tie, so the label shows first place.
  opp->transform().setPosition({3, 0, 0});
  world.frame(1.0f / 60);
  EXPECT_TRUE(ranking->aheadOfOpponent);
  EXPECT_EQ(text->text, "1");
  // The opponent is now about 60.07 from the finish against the player's 100.04, so the label must
  // change within one frame.
  opp->transform().setPosition({3, 0, 40});
  world.frame(1.0f / 60);
  EXPECT_EQ(text->text, "2");
  // Once the opponent has completed its path the player cannot be first, wherever it is.
  me->transform().setPosition({0, 0, 99});
  world.frame(1.0f / 60);
  EXPECT_EQ(text->text, "1");
  // Nobody moves between this check and the last: the player is still 1 unit from the finish and
  // the opponent about 60. The flag alone turns the label from 1 to 2.
  ai->completedRace = true;
  world.frame(1.0f / 60);
  EXPECT_FALSE(ranking->aheadOfOpponent);
  EXPECT_EQ(text->text, "2");
}

// Runs the real racing scene on simulated time with a preferences database of its own. A test
// calls load() first, which fills the pointers and returns once the race has started, then steps
// frames itself or lets ridePlayer() do it.
class RacingSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
    // mkdtemp writes the generated name over the X's, so this has to be a writable array. A new
    // directory for each test means progress saved by one race cannot show up in another's
    // expectations.
    char pattern[] = "/tmp/rr-ai-race-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(engine::Prefs::instance().open(dir_ + "/prefs.sqlite"));
  }
  void TearDown() override {
    // The world is a member and would outlive this function, so its scene is swapped for an empty
    // one here, while the preferences are still open.
    world.replaceScene("empty", [] {});
    engine::Prefs::instance().close();
    std::error_code ec;
    // The overload taking an error code does not throw on a file system error, so a failed
    // clean-up does not fail the test.
    std::filesystem::remove_all(dir_, ec);
    engine::Input::instance().reset();
  }
  void load(int level) {
    // The level is stored counting from zero while the scene's objects count from one: load(2)
    // sets levelChosen to 1 and then looks for Levels/Level_2/Opponent. The choice is in the world
    // before the scene loads.
    world.createObject("ILDS")->addComponent<game::ILDS>()->settings.levelChosen = level - 1;
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, "s3(Racing)", &err)) << err;
    rm = world.findObjectOfType<game::Race_Manager>();
    ASSERT_NE(rm, nullptr);
    opponent = world.findByPath("Levels/Level_" + std::to_string(level) + "/Opponent");
    ASSERT_NE(opponent, nullptr);
    ai = opponent->getComponent<game::AI_Movement>();
    // Waits out the countdown for at most 12 simulated seconds (720 frames), so a race that does
    // not start fails the next assertion instead of hanging.
    for (int i = 0; i < 12 * 60 && !rm->raceStarted; ++i) frame();
    ASSERT_TRUE(rm->raceStarted);
    cl = rm->CL.get();
    bike = rm->currentPlayerBike.get();
  }
  // One step of a sixtieth of a second, so 60 calls make a second of race time however fast the
  // test runs. The input's frame begins before the world reads it.
  void frame() {
    engine::Input::instance().beginFrame();
    world.frame(1.0f / 60);
  }
  // Gives the text of the earliest banner in the event list, or an empty string when there is no
  // event system or no banner yet. Later banners are ignored.
  std::string banner() const {
    if (auto* e = world.findSystem<game::RaceEvents>())
      for (const auto& ev : e->events())
        if (ev.what == "banner") return ev.detail;
    return "";
  }
  // Rides the player along the level's racing line with the automatic rider
  // until it finishes (or `seconds` pass).
  void ridePlayer(double seconds) {
    auto* rider = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    for (int i = 0; i < seconds * 60 && !cl->raceCompleted; ++i) {
      // The rider sets the controls before the frame that consumes them. The loop ends on the
      // frame the race completes, so what the caller checks next is the state at the finish.
      rider->drive(engine::Input::instance());
      frame();
    }
  }

  engine::World world;
  std::string dir_;
  // Borrowed pointers into the loaded scene, null until load() sets them. The world owns the
  // objects, so they must not be used after the scene is replaced.
  game::Race_Manager* rm = nullptr;
  game::Complete_Level* cl = nullptr;
  game::BikeControl* bike = nullptr;
  engine::GameObject* opponent = nullptr;
  game::AI_Movement* ai = nullptr;
};

TEST_F(RacingSceneTest, TheOpponentLeavesWithTheStartAndThePlayerAheadWins) {
  load(2);
  EXPECT_TRUE(ai->startRacing);
  // Beside the player on the grid.
  const Vector3 gap = opponent->transform().position() - bike->transform().position();
  EXPECT_GT(std::fabs(gap.x) + std::fabs(gap.z), 1.0f);
  // The two bounds together mean side by side: apart on the ground by more than 1, so not
  // overlapping, yet under 4 in full distance.
  EXPECT_LT(gap.magnitude(), 4.0f);
  ridePlayer(60);
  ASSERT_TRUE(cl->raceCompleted);
  EXPECT_FALSE(ai->completedRace);
  // The result is read only after four more seconds, which gives the sequence after the finish
  // time to put up its banner.
  for (int i = 0; i < 4 * 60; ++i) frame();
  EXPECT_EQ(banner(), "YOU WON!");
  // The database started empty, so the 2 can only come from winning level 2 in this test.
  EXPECT_EQ(game::readProgressByGameMode(engine::Prefs::instance(), static_cast<int>(game::gameMode::Race)), 2);
}

TEST_F(RacingSceneTest, ReachingTheFinishAfterTheOpponentLoses) {
  load(1);
  // The player waits on the grid until the opponent has completed its path.
  for (int i = 0; i < 60 * 60 && !ai->completedRace; ++i) frame();
  ASSERT_TRUE(ai->completedRace);
  // The player sets off only now, with the opponent already done, so the order of arrival is
  // certain whatever the two speeds are.
  ridePlayer(60);
  ASSERT_TRUE(cl->raceCompleted);
  for (int i = 0; i < 4 * 60; ++i) frame();
  EXPECT_EQ(banner(), "YOU LOSE!");
  EXPECT_EQ(rm->finishEffectText->text, "YOU LOSE!");
  // Losing stores no progress: the value is still the 0 of a fresh database.
  EXPECT_EQ(game::readProgressByGameMode(engine::Prefs::instance(), static_cast<int>(game::gameMode::Race)), 0);
  bool failed = false;
  for (const auto& ev : world.findSystem<game::RaceEvents>()->events()) failed |= ev.what == "fail";
  EXPECT_TRUE(failed);
}

TEST_F(RacingSceneTest, RetryPutsTheOpponentBackOnItsStartNodeUntilGo) {
  load(1);
  for (int i = 0; i < 60 * 60 && !ai->completedRace; ++i) frame();
  ASSERT_TRUE(ai->completedRace);
  // No frame runs between the retry and the checks below, so the opponent has to be reset inside
  // this call and not on a later update.
  cl->Retry();
  EXPECT_FALSE(ai->completedRace);
  EXPECT_FALSE(ai->startRacing);
  EXPECT_EQ(ai->currentIndex, ai->startIndex);
  const Vector3 start = ai->myPath->nodes[0]->transform().position() + Vector3{0, 1, 0};
  EXPECT_LT(Vector3::distance(opponent->transform().position(), start), 0.1f);
  // It waits through the countdown and leaves with "Go!".
  for (int i = 0; i < 12 * 60 && !rm->raceStarted; ++i) {
    frame();
    // The opponent may settle by up to 1 unit while it waits. The position is not checked on the
    // frame the race starts, as it may already be moving then.
    ASSERT_TRUE(rm->raceStarted || Vector3::distance(opponent->transform().position(), start) < 1.0f);
  }
  EXPECT_TRUE(ai->startRacing);
  for (int i = 0; i < 3 * 60; ++i) frame();
  EXPECT_GT(Vector3::distance(opponent->transform().position(), start), 5.0f);
}

TEST_F(RacingSceneTest, AnOpponentKnockedOffItsPathIsPutBackAndRidesOn) {
  load(3);
  for (int i = 0; i < 8 * 60; ++i) frame();
  const int at = ai->currentIndex;
  ASSERT_GT(at, 3);
  // Capturing starts after the eight seconds of normal riding, so the message found below belongs
  // to the knock.
  engine::LogCapture log;
  // Knocked off the track: far to the side and well below it.
  opponent->setActive(false);
  opponent->transform().setPosition(opponent->transform().position() + Vector3{25, -9, 0});
  opponent->setActive(true);
  frame();
  EXPECT_TRUE(log.contains("We resetted AI coz it was stuck at a point too long!"));
  // The count covers the whole ride, so exactly 1 also shows that the opponent needed no reset in
  // the eight seconds before the knock.
  EXPECT_EQ(ai->resetCount(), 1);
  const Vector3 back = opponent->transform().position();
  // currentIndex is the node being ridden to, so the one before it is where the opponent is put
  // back, raised by 1 unit as at the start.
  const Vector3 node = ai->myPath->nodes[static_cast<size_t>(ai->currentIndex - 1)]->transform().position();
  EXPECT_LT(Vector3::distance(back, node + Vector3{0, 1, 0}), 1.0f);
  for (int i = 0; i < 90 * 60 && !ai->completedRace; ++i) frame();
  EXPECT_TRUE(ai->completedRace);
}

TEST(LevelBuilderNodes, RacingLineBecomesNamedNodesWithBrakesBeforeTheCurveAndBoostOnTheStraight) {
  game::registerGameComponents();
  engine::World world;
  nlohmann::json scene = track_test::levelScene(
      {{"width", 8},
       {"theme", "circuit"},
       {"pieces", {{{"straight", 120}}, {{"curve", {{"radius", 40}, {"angle", 90}, {"bank", 0}}}}, {{"straight", 60}},
                   {{"finish", nlohmann::json::object()}}}}});
  // Two paths go in: AI_Path has no nodes and is to be filled by the builder, while Written lists
  // its own node and has to be left alone.
  scene["objects"][0]["children"] = {{{"name", "AI_Path"}, {"components", {{{"type", "AI_Path"}}}}},
                                     {{"name", "Written"},
                                      {"components", {{{"type", "AI_Path"}, {"nodes", {"/Level_1/Written/Node_0"}}}}},
                                      {"children", {{{"name", "Node_0"}}}}}};
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::loadJson(world, "nodes", scene, "nodes", &err)) << err;
  world.frame(1.0f / 60);
  auto* path = world.findByPath("Level_1/AI_Path")->getComponent<game::AI_Path>();
  const auto* stats = world.findByPath("Level_1")->getComponent<game::Level_Stats>();
  ASSERT_GT(path->nodes.size(), 15u);
  int firstBrake = -1, firstBoost = -1;
  for (size_t k = 0; k < path->nodes.size(); ++k) {
    ASSERT_TRUE(path->nodes[k]);
    EXPECT_EQ(path->nodes[k]->name(), "Node_" + std::to_string(k));
    EXPECT_EQ(path->nodes[k]->parent(), path->gameObject());
    const auto* info = path->nodes[k]->getComponent<game::Node_Speed_Info>();
    const float z = path->nodes[k]->transform().position().z;
    // The -1 start value limits the position checks to the first node of each kind. A node may
    // carry no speed info at all, hence the null test.
    if (info && info->operation == game::Node_Speed_Info::typeOfSpeed::Decrease && firstBrake < 0) {
      firstBrake = static_cast<int>(k);
      EXPECT_GT(info->breakTime, 0);
      EXPECT_LT(z, 120) << "braking starts before the curve";
    }
    if (info && info->operation == game::Node_Speed_Info::typeOfSpeed::Increase && firstBoost < 0) {
      firstBoost = static_cast<int>(k);
      // The first straight runs to z = 120, where the curve begins, so the boost has to start at
      // least 20 units before it.
      EXPECT_LT(z, 100) << "the boost is on the straight";
    }
  }
  EXPECT_GE(firstBrake, 0);
  EXPECT_GE(firstBoost, 0);
  // The opponent's lane is left of the centre line, and the path ends on the finish line.
  EXPECT_NEAR(path->nodes[0]->transform().position().x, -2.0f, 0.01f);
  EXPECT_LT(Vector3::distance(path->nodes.back()->transform().position(), stats->finishPoint->transform().position()),
            4.5f);
  // A path the scene wrote keeps its nodes.
  auto* written = world.findByPath("Level_1/Written")->getComponent<game::AI_Path>();
  ASSERT_EQ(written->nodes.size(), 1u);
  // Neither the list nor the hierarchy has grown, so no generated node was added beside the
  // written one.
  EXPECT_EQ(written->gameObject()->children().size(), 1u);
}

TEST(AiPathAuthoring, WalkNamesTheNodesInOrderAndTurnsEachToTheNext) {
  game::registerGameComponents();
  engine::World world;
  engine::GameObject* root = world.createObject("Path");
  auto* path = root->addComponent<game::AI_Path>();
  engine::GameObject* a = world.createObject("a", root);
  engine::GameObject* b = world.createObject("b", a);  // nested: depth first
  engine::GameObject* c = world.createObject("c", root);
  a->transform().setPosition({0, 0, 10});
  b->transform().setPosition({10, 0, 10});
  c->transform().setPosition({10, 0, 30});
  path->collectNodes();
  ASSERT_EQ(path->nodes.size(), 3u);
  EXPECT_EQ(a->name(), "Node_0");
  EXPECT_EQ(b->name(), "Node_1");
  EXPECT_EQ(c->name(), "Node_2");
  EXPECT_EQ(path->nodes[1].get(), b);
  // From a at (0, 0, 10) to b at (10, 0, 10) the direction is (1, 0, 0), so forward.x is 1.
  EXPECT_NEAR(a->transform().forward().x, 1, 1e-4f);  // towards b
  // (Turning a carries its child b along: b faces where c is now.)
  const Vector3 toC = (c->transform().position() - b->transform().position()).normalized();
  // a's quarter turn swings b from (10, 0, 10) to the origin, so b looks along (10, 0, 30), and
  // not along (0, 0, 20) as the positions set above would suggest.
  EXPECT_NEAR(Vector3::dot(b->transform().forward(), toC), 1, 1e-4f);
  // The drawing: a line to each next node and three circles at every node but the first.
  c->addComponent<game::Node_Speed_Info>()->operation = game::Node_Speed_Info::typeOfSpeed::Decrease;
  int lines = 0, red = 0;
  path->drawPath([&](const Vector3&, const Vector3&, const engine::Color& col) {
    ++lines;
    red += col == engine::Color{1, 0, 0, 1};
  });
  // Three nodes give 2 joining lines, and the two nodes after the first give 3 circles of 12
  // segments each: 2 + 72 = 74.
  EXPECT_EQ(lines, 2 + 2 * 3 * 12);
  // Only c slows the rider, so its 36 circle segments are red while b's circles and the joining
  // lines are not.
  EXPECT_EQ(red, 3 * 12);
}

}  // namespace

namespace {

TEST(PrefabInstanceComponents, AreAddedToTheRootAndATypeThePrefabHasIsRefused) {
  game::registerGameComponents();
  engine::World world;
  const nlohmann::json ok = {
      {"objects",
       {{{"name", "Path"}, {"components", {{{"type", "AI_Path"}}}}},
        {{"name", "Rider"},
         {"prefab", "bikes/Enduro"},
         {"active", false},
         {"components", {{{"type", "AI_Movement"}, {"myPath", "/Path"}, {"Skill", 3}}}}}}}};
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::loadJson(world, "added", ok, "added", &err)) << err;
  engine::GameObject* rider = world.findByPath("Rider");
  ASSERT_NE(rider, nullptr);
  auto* ai = rider->getComponent<game::AI_Movement>();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->Skill, 3);
  // The path was written as the text "/Path" and has been resolved to the component on that
  // object.
  EXPECT_EQ(ai->myPath->gameObject(), world.findByPath("Path"));
  EXPECT_NE(rider->getComponent<game::BikeControl>(), nullptr);

  // A second world is needed because the first already holds a Rider, which would make the last
  // check meaningless.
  engine::World other;
  nlohmann::json twice = ok;
  // BikeControl already comes with the prefab, as the check above showed, so adding it again must
  // fail the load. The error has to name the component and point to overrides, the way to change
  // one the prefab has.
  twice["objects"][1]["components"] = {{{"type", "BikeControl"}}};
  EXPECT_FALSE(engine::SceneLoader::loadJson(other, "twice", twice, "twice", &err));
  EXPECT_NE(err.find("components.BikeControl"), std::string::npos) << err;
  EXPECT_NE(err.find("overrides"), std::string::npos) << err;
  EXPECT_EQ(other.findByPath("Rider"), nullptr) << "nothing of a refused file is loaded";
}

}  // namespace
