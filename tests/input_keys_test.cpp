// Keys as the player presses them: the bound riding keys move the riding axes
// (the window's keyboard and an input script alike), win over an analogue
// value while held, and follow a remapped binding; and a scripted key press
// in a headless run opens the bike's throttle.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/KeyBindings.h"

namespace fs = std::filesystem;
using engine::Input;
using engine::KeyBindings;
using engine::RideAction;

namespace {

class InputKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::instance().reset();
    KeyBindings::instance().resetToDefaults();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(InputKeysTest, HeldRidingKeysSetTheAxesThroughTheBindings) {
  struct Case {
    const char* name;
    std::vector<std::pair<RideAction, std::string>> binds;  // bindings changed first
    std::vector<std::string> held;                          // physical keys held
    float h, v;                                             // axes wanted
  };
  const Case cases[] = {
      {"throttle key", {}, {"up"}, 0, 1},
      {"brake key", {}, {"down"}, 0, -1},
      {"throttle and brake cancel", {}, {"up", "down"}, 0, 0},
      {"lean left while braking", {}, {"left", "down"}, -1, -1},
      {"lean right", {}, {"right"}, 1, 0},
      {"W A S D while no action has the letter", {}, {"w", "a"}, -1, 1},
      {"a key of no action moves nothing", {}, {"j"}, 0, 0},
      {"throttle remapped to j", {{RideAction::Throttle, "j"}}, {"j"}, 0, 1},
      {"the old throttle key no longer throttles", {{RideAction::Throttle, "j"}}, {"up"}, 0, 0},
      {"a letter bound to nitro is no longer W", {{RideAction::Nitro, "w"}}, {"w"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const auto& [action, key] : c.binds) ASSERT_TRUE(KeyBindings::instance().bindKey(action, key));
    Input& in = Input::instance();
    for (const std::string& k : c.held) in.setPhysicalKey(k, true);
    in.beginFrame();
    EXPECT_EQ(in.getAxis("Horizontal"), c.h);
    EXPECT_EQ(in.getAxis("Vertical"), c.v);
    for (const std::string& k : c.held) in.setPhysicalKey(k, false);
    EXPECT_EQ(in.getAxis("Horizontal"), 0);
    EXPECT_EQ(in.getAxis("Vertical"), 0);
  }
}

TEST_F(InputKeysTest, AHeldKeyWinsOverTheAnalogueValueOfItsAxisOnly) {
  Input& in = Input::instance();
  in.setAxis("Vertical", 0.4f);
  in.setAxis("Horizontal", -0.3f);
  in.setPhysicalKey("down", true);
  EXPECT_EQ(in.getAxis("Vertical"), -1);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.3f);
  // Let go, and the stick (or script) has the axis again.
  in.setPhysicalKey("down", false);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 0.4f);
}

TEST_F(InputKeysTest, AKeySetNowCountsAtOnceAndItsPressOnlyOnce) {
  Input& in = Input::instance();
  in.setKey("left shift", true);
  EXPECT_FALSE(in.getKey("left shift")) << "a key set the usual way counts from the next frame";
  in.setKey("left shift", false);
  in.beginFrame();
  EXPECT_TRUE(in.getKey("left shift")) << "a tap between two frames is held for one";
  in.beginFrame();
  // Set from inside a physics step: held from that step on, pressed once.
  in.setKeyNow("page up", true);
  EXPECT_TRUE(in.getKey("page up"));
  EXPECT_TRUE(in.getKeyDown("page up"));
  in.beginFrame();
  EXPECT_TRUE(in.getKey("page up"));
  EXPECT_FALSE(in.getKeyDown("page up")) << "the press was this frame's, not the next one's too";
  in.setKeyNow("page up", false);
  EXPECT_FALSE(in.getKey("page up")) << "let go from a step: up at once";
  in.beginFrame();
  EXPECT_FALSE(in.getKey("page up"));
}

// A headless level with only a scripted "up" held: the bike's throttle opens.
TEST(InputKeysRunnerTest, AScriptedThrottleKeyOpensTheThrottleOfTheBike) {
  char tmpl[] = "/tmp/redline-keys-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  {
    std::ofstream script(dir + "/keys.json");
    script << R"([{"t": 0, "key": "up", "down": true}])";
  }
  const std::string cmd = std::string(REDLINE_BINARY) + " --headless --scene \"s1(Water)\" --level 1 --seconds 14" +
                          " --input " + dir + "/keys.json --report " + dir + "/r.json --data-dir " + dir +
                          "/data >/dev/null 2>" + dir + "/err.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
  std::ifstream in(dir + "/r.json");
  const nlohmann::json j = nlohmann::json::parse(in);
  double most = 0, fastest = 0;
  for (const auto& s : j["bikes"][0]["samples"]) {
    most = std::max(most, s["accel"].get<double>());
    fastest = std::max(fastest, s["speed"].get<double>());
  }
  EXPECT_EQ(most, 1.0) << "the key never reached the throttle";
  EXPECT_GT(fastest, 5.0) << "the bike did not ride off";
  fs::remove_all(dir);
}

}  // namespace
