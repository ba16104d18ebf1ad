// The automatic rider: it waits short of what blocks every lane and rides on
// once the road is free, finds its place again after the bike is put back on
// the track, rides on the keys alone when asked (tapping them for part
// values), and on the command line rides a level to its end and reports it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/KeyBindings.h"
#include "game/autopilot/Autopilot.h"
#include "game/autopilot/KeyPulse.h"
#include "tests/track_fixture.h"

namespace fs = std::filesystem;

namespace {

class AutopilotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }

  // A straight level 150 m long with the bike on its start and a rider on it.
  void load(const nlohmann::json& extra = nlohmann::json::array()) {
    nlohmann::json scene = track_test::levelScene(
        {{"width", 8}, {"pieces", {{{"straight", 140}}, {{"finish", nlohmann::json::object()}}}}});
    scene["objects"].push_back({{"name", "Enduro"}, {"prefab", "bikes/Enduro"}, {"position", {0, 0.7, 0}}});
    for (const auto& o : extra) scene["objects"].push_back(o);
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "autopilot", scene, "autopilot", &err)) << err;
    recipe = world.findByPath("Level_1")->getComponent<game::TrackRecipe>();
    bike = world.findObjectOfType<game::BikeControl>();
    ASSERT_TRUE(recipe && bike);
    bike->activeControl = true;
    triggers = bike->gameObject()->addComponent<track_test::TriggerLog>();
    pilot = world.createObject("Autopilot")->addComponent<game::Autopilot>();
    pilot->bike = bike;
    pilot->track = recipe;
  }
  // Rides for up to `seconds` or until the finish line.
  void ride(double seconds) {
    for (int i = 0; i < seconds * 60 && !triggers->entered("Finish"); ++i) {
      pilot->drive(engine::Input::instance());
      engine::Input::instance().beginFrame();
      world.frame(1.0f / 60);
      crashed = crashed || bike->crash;
    }
  }
  float z() const { return bike->transform().position().z; }

  engine::World world;
  game::TrackRecipe* recipe = nullptr;
  game::BikeControl* bike = nullptr;
  game::Autopilot* pilot = nullptr;
  track_test::TriggerLog* triggers = nullptr;
  bool crashed = false;
};

TEST_F(AutopilotTest, WaitsShortOfAWallAcrossTheRoadAndRidesOnOnceItIsGone) {
  load({{{"name", "Wall"},
         {"position", {0, 1.5, 80}},
         {"components", {{{"type", "BoxCollider"}, {"size", {14, 3, 1}}}}}}});
  ride(12);
  EXPECT_FALSE(crashed);
  EXPECT_LT(z(), 79.0f) << "it rode into the wall";
  EXPECT_GT(z(), 60.0f) << "it stopped far short of the wall";
  EXPECT_LT(bike->speed, 3.0f) << "it should be waiting";
  world.findByPath("Wall")->setActive(false);
  ride(20);
  EXPECT_TRUE(triggers->entered("Finish")) << "stopped at " << z() << " m";
  EXPECT_FALSE(crashed);
}

TEST_F(AutopilotTest, TakesAnotherLaneRoundABlockOnTheLine) {
  load({{{"name", "Rock"},
         {"position", {0.5f, 0.8f, 70}},
         {"components", {{{"type", "BoxCollider"}, {"size", {3, 1.6, 1.6}}}}}}});
  ride(30);
  EXPECT_TRUE(triggers->entered("Finish")) << "stopped at " << z() << " m";
  EXPECT_FALSE(crashed);
}

TEST_F(AutopilotTest, FindsItsPlaceAgainAfterTheBikeIsPutBack) {
  load();
  ride(4);
  const float ridden = z();
  ASSERT_GT(ridden, 30.0f);
  // Back near the start, as a reset to a checkpoint does it: off, moved, on.
  bike->gameObject()->setActive(false);
  bike->transform().setPosition({0, 1.7f, 10});
  bike->gameObject()->setActive(true);
  ride(2.0 / 60);  // two frames hold a physics step at least: the rider decides in the step
  EXPECT_LT(pilot->along, 20.0f) << "it still thinks it is " << pilot->along << " m along";
  ride(30);
  EXPECT_TRUE(triggers->entered("Finish")) << "stopped at " << z() << " m";
}

TEST_F(AutopilotTest, KeysModeRidesOnTheBoundKeysAloneToTheFinish) {
  // The throttle on another key: the rider presses what the player would.
  engine::KeyBindings& kb = engine::KeyBindings::instance();
  ASSERT_TRUE(kb.bindKey(engine::RideAction::Throttle, "j"));
  load();
  pilot->keys = true;
  engine::Input& in = engine::Input::instance();
  bool throttled = false, partAxis = false;
  for (int i = 0; i < 30 * 60 && !triggers->entered("Finish"); ++i) {
    pilot->drive(in);
    in.beginFrame();
    // Only whole key presses reach the axes.
    for (const char* axis : {"Vertical", "Horizontal"}) {
      const float v = in.getAxis(axis);
      partAxis = partAxis || (v != 0 && v != 1 && v != -1);
    }
    throttled = throttled || in.physicalKeyHeld("j");
    EXPECT_FALSE(in.physicalKeyHeld("up")) << "the unbound arrow was pressed";
    world.frame(1.0f / 60);
    crashed = crashed || bike->crash;
  }
  kb.resetToDefaults();
  EXPECT_TRUE(triggers->entered("Finish")) << "stopped at " << z() << " m";
  EXPECT_FALSE(crashed);
  EXPECT_TRUE(throttled);
  EXPECT_FALSE(partAxis) << "an analogue value reached an axis";
  // Off the bike, every key it held is let go.
  pilot->release(in);
  EXPECT_FALSE(in.physicalKeyHeld("j"));
  EXPECT_EQ(in.getAxis("Vertical"), 0);
  EXPECT_EQ(in.getAxis("Horizontal"), 0);
}

TEST(KeyPulseTest, TapsAverageToTheWantedValueAndNoPressIsShorterThanATap) {
  constexpr float kDt = 1.0f / 60;
  for (float want : {0.0f, 0.15f, 0.5f, 0.8f, 1.0f, -0.4f, -1.0f}) {
    SCOPED_TRACE(want);
    game::KeyPulse p;
    p.minHold = 0.05f;
    double sum = 0;
    int frames = 0, run = 0, last = 0, shortest = 1 << 30;
    bool wrongWay = false, changed = false;
    for (int i = 0; i < 600; ++i) {
      const int s = p.update(want, kDt);
      wrongWay = wrongWay || (s != 0 && (s > 0) != (want > 0));
      sum += s;
      if (s != last) {
        // The rest before the first press is no tap; every later run is.
        if (changed) shortest = std::min(shortest, run);
        changed = true;
        run = 0;
      }
      last = s;
      ++run;
      ++frames;
    }
    EXPECT_NEAR(sum / frames, want, 0.03);
    EXPECT_FALSE(wrongWay);
    EXPECT_GE(shortest, 3) << "a key changed after fewer frames than a tap";  // 0.05 s at 60 frames a second
  }
}

TEST(KeyPulseTest, ATurnOfTheWantedDirectionLetsGoAtOnce) {
  game::KeyPulse p;
  p.minHold = 0.2f;
  ASSERT_EQ(p.update(1, 0.01f), 1);
  // Well inside the tap, the other way: the held key goes up now, the other one waits its turn.
  EXPECT_EQ(p.update(-1, 0.01f), 0);
  EXPECT_EQ(p.update(-1, 0.1f), 0);
  EXPECT_EQ(p.update(-1, 0.11f), -1);
  EXPECT_EQ(p.update(0, 0.01f), 0);
}

TEST(KeyPulseTest, FollowKeepsALeanThatEasesTowardsTheKeyNearTheWantedValue) {
  // The bike's lean moves 0.1 a physics step towards the held key (rest when none).
  constexpr float kStep = 0.02f;
  for (float want : {0.0f, 0.3f, -0.6f, 1.0f}) {
    SCOPED_TRACE(want);
    game::KeyPulse p;
    p.minHold = 0.05f;
    float lean = 0, worst = 0;
    for (int i = 0; i < 500; ++i) {
      const int key = p.follow(want, lean, kStep);
      lean = engine::mathf::moveTowards(lean, static_cast<float>(key), 0.1f);
      if (i > 50) worst = std::max(worst, std::fabs(lean - want));
    }
    // Within a band and a tap's worth of ramp of the wanted lean, and full lean held at full.
    EXPECT_LE(worst, want == 1.0f ? 1e-6f : p.band + 0.35f);
  }
}

// The command line: the rider rides a mode scene's level to its finish screen
// and prints one line of the result; the level list comes from the scene.
class AutopilotRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/redline-autopilot-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  int run(const std::string& args, std::string& out, std::string& err) {
    const std::string cmd = std::string(REDLINE_BINARY) + " " + args + " --data-dir " + dir_ + "/data >" + dir_ +
                            "/out.txt 2>" + dir_ + "/err.txt";
    const int status = std::system(cmd.c_str());
    auto slurp = [](const std::string& f) {
      std::ifstream in(f);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    out = slurp(dir_ + "/out.txt");
    err = slurp(dir_ + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;  // scratch directory of this test
};

TEST_F(AutopilotRunnerTest, RidesTheChosenLevelToItsFinishScreenAndSaysHowItWent) {
  for (const bool keys : {false, true}) {
    SCOPED_TRACE(keys ? "keys" : "analogue");
    std::string out, err;
    const std::string report = dir_ + "/report.json";
    ASSERT_EQ(run(std::string("--headless --autopilot ") + (keys ? "keys" : "") +
                      " --scene \"s1(Water)\" --level 2 --seconds 200 --report " + report,
                  out, err),
              0)
        << err;
    EXPECT_NE(out.find("autopilot scene=s1(Water) level=2 result=finished"), std::string::npos) << out;
    std::ifstream in(report);
    const nlohmann::json j = nlohmann::json::parse(in);
    EXPECT_EQ(j["autopilot"]["result"], "finished");
    EXPECT_EQ(j["autopilot"]["level"], 2);
    EXPECT_GT(j["autopilot"]["seconds"].get<double>(), 5.0);
    // The run ends with the attempt, long before the 200 s asked for.
    EXPECT_LT(j["gameSeconds"].get<double>(), 60.0);
    // What the rider pressed is what the bike read: the throttle was open;
    // on the keys, only ever fully.
    bool opened = false, part = false;
    for (const auto& s : j["bikes"][0]["samples"]) {
      const double a = s["accel"].get<double>();
      opened = opened || a > 0.5;
      part = part || (a != 0 && a != 1 && a != -1);
    }
    EXPECT_TRUE(opened);
    if (keys) {
      EXPECT_FALSE(part) << "a part throttle on the keys";
    }
  }
}

TEST_F(AutopilotRunnerTest, ListsTheLevelsAndRefusesScenesWithoutLevels) {
  std::string out, err;
  ASSERT_EQ(run("--list-levels --scene \"s3(Racing)\"", out, err), 0) << err;
  EXPECT_EQ(out.rfind("1\t", 0), 0u) << out;
  EXPECT_NE(out.find("\tSprint\n"), std::string::npos) << out;
  for (const char* args : {"--headless --autopilot --scene hello --seconds 1", "--list-levels --scene hello"}) {
    EXPECT_EQ(run(args, out, err), 2) << args;
    EXPECT_NE(err.find("needs a mode scene"), std::string::npos) << args << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_EQ(run("--list-levels", out, err), 2);
  EXPECT_NE(err.find("--list-levels needs --scene"), std::string::npos) << err;
}

}  // namespace
