// Level runs of the three mode scenes through the headless runner, as a player
// would ride them: scripted throttle and steering, clicks on the screens'
// buttons, and the report's race events, samples and stored values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class RaceRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/redline-race-run-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `scene` for `seconds` with the input events; returns the exit code and fills report_.
  int ride(const std::string& scene, double seconds, const json& input, const std::string& extra = "") {
    const std::string in = dir_ + "/input.json", rep = dir_ + "/report.json";
    std::ofstream(in) << input.dump();
    const std::string cmd = std::string(REDLINE_BINARY) + " --headless --scene '" + scene + "' --seconds " +
                            std::to_string(seconds) + " --input " + in + " --report " + rep + " --data-dir " + dir_ +
                            "/data " + extra + " 2>" + dir_ + "/stderr.txt";
    const int status = std::system(cmd.c_str());
    std::ifstream r(rep);
    report_ = r ? json::parse(r) : json();
    std::ifstream e(dir_ + "/stderr.txt");
    stderr_.assign(std::istreambuf_iterator<char>(e), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The race events of the report named `what`, in order.
  std::vector<json> events(const std::string& what) const {
    std::vector<json> out;
    for (const auto& e : report_["race"]["events"])
      if (e["event"] == what) out.push_back(e);
    return out;
  }
  int prefInt(const std::string& key) const {
    const json& p = report_["prefs"];
    return p.contains(key) ? p[key].get<int>() : 0;
  }
  const json& lastSample() const { return report_["race"]["samples"].back(); }

  static json throttleAt(double t) { return json::array({{{"t", t}, {"axis", "Vertical"}, {"value", 1}}}); }

  std::string dir_;
  json report_;
  std::string stderr_;
};

TEST_F(RaceRunTest, FirstLevelOfEveryModeIsWonByAScriptedRide) {
  // Full throttle from "Go!" (9 s in with the intro, 3 s in Racing). The first
  // levels are short straights won in 6 to 8 s, as fast as the automatic
  // rider: three stars, which ask for its time + 10 %. Coins: 300 (level) +
  // the time bonus + 150 (no nitro; in Impossible three lives x 50). The time
  // bonus is 50 a whole second under the three-star time.
  const struct {
    const char* scene;
    double go;
    const char* progressKey;
    const char* starKey;
    int stars;
    int money;
  } cases[] = {
      {"s1(Water)", 9, "LE_Im", "ST_Impo0", 3, 550},
      {"s2(Canyon)", 9, "LE_Ch", "ST_Chal0", 3, 550},
      {"s3(Racing)", 3, "LE_Ra", "ST_Race0", 3, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    fs::remove_all(dir_ + "/data");
    ASSERT_EQ(ride(c.scene, c.go + 16, throttleAt(c.go + 0.2), "--level 1"), 0) << stderr_;
    ASSERT_EQ(events("banner").size(), 1u);
    EXPECT_EQ(events("banner")[0]["detail"], "YOU WON!");
    EXPECT_EQ(events("finishScreen").size(), 1u);
    EXPECT_EQ(lastSample()["screen"], "finish");
    EXPECT_EQ(prefInt(c.progressKey), 1);
    EXPECT_EQ(prefInt(c.starKey), c.stars);
    EXPECT_EQ(prefInt("PL_Money"), c.money);
    EXPECT_EQ(prefInt("STAT_Won"), 1);
    EXPECT_EQ(prefInt("STAT_Rac"), 1);
    // The slow motion of the banner shows in the samples, and ends at 1.
    bool slow = false;
    for (const auto& s : report_["race"]["samples"]) slow = slow || s["timeScale"].get<double>() < 0.05;
    EXPECT_TRUE(slow);
    EXPECT_DOUBLE_EQ(lastSample()["timeScale"].get<double>(), 1.0);
  }
}

TEST_F(RaceRunTest, ImpossibleDeadZoneWithLivesLeftGoesBackToTheCheckpoint) {
  // Through the checkpoint at 60 m, then steered off the road into the water.
  json input = throttleAt(9.2);
  input.push_back({{"t", 13.8}, {"axis", "Horizontal"}, {"value", 1}});
  input.push_back({{"t", 15.3}, {"axis", "Horizontal"}, {"value", 0}});
  input.push_back({{"t", 15.3}, {"axis", "Vertical"}, {"value", 0}});
  ASSERT_EQ(ride("s1(Water)", 22, input), 0) << stderr_;
  ASSERT_GE(events("checkpoint").size(), 1u);
  ASSERT_EQ(events("deadzone").size(), 1u);
  EXPECT_GT(events("deadzone")[0]["t"].get<double>(), events("checkpoint")[0]["t"].get<double>());
  EXPECT_TRUE(events("fail").empty());
  EXPECT_EQ(lastSample()["lives"], 2);
  EXPECT_EQ(lastSample()["raceStarted"], true);
  // Back on the road at the checkpoint, and at rest there.
  const json& bike = report_["bikes"][0]["samples"].back()["position"];
  EXPECT_NEAR(bike[0].get<double>(), 0, 0.5);
  EXPECT_NEAR(bike[2].get<double>(), 60, 2);
  EXPECT_GT(bike[1].get<double>(), 0.3);
}

TEST_F(RaceRunTest, ChallengeFailsOnItsFirstCrashAndRetryStartsANewCountdown) {
  // Level 2's first boulder falls onto the road 70 m on, ahead of a rider at full throttle, and throws it.
  json input = throttleAt(9.2);
  input.push_back({{"t", 16}, {"axis", "Vertical"}, {"value", 0}});
  input.push_back({{"t", 20}, {"click", "RetryButton"}});
  ASSERT_EQ(ride("s2(Canyon)", 32, input, "--level 2"), 0) << stderr_;
  ASSERT_EQ(events("crash").size(), 1u);
  ASSERT_EQ(events("fail").size(), 1u);
  EXPECT_NEAR(events("fail")[0]["t"].get<double>() - events("crash")[0]["t"].get<double>(), 2.0, 0.05);
  ASSERT_EQ(events("retry").size(), 1u);
  // The retry plays the intro and the countdown again, then the race runs with the one life.
  const auto cd = events("countdown");
  ASSERT_EQ(cd.size(), 8u);
  EXPECT_EQ(cd[7]["detail"], "Go!");
  EXPECT_NEAR(cd[4]["t"].get<double>() - events("retry")[0]["t"].get<double>(), 6.0, 0.05);
  EXPECT_EQ(lastSample()["screen"], "race");
  EXPECT_EQ(lastSample()["lives"], 1);
  EXPECT_EQ(prefInt("STAT_Cra"), 2);  // the crash and the revive of the retry
  EXPECT_EQ(prefInt("LE_Ch"), 0);
}

TEST_F(RaceRunTest, ImpossibleFailsOnTimeOutAndContinueRunsTheClockAgain) {
  json input = json::array({{{"t", 30}, {"click", "ContinueButton"}}});
  ASSERT_EQ(ride("s1(Water)", 32, input), 0) << stderr_;
  ASSERT_EQ(events("timeout").size(), 1u);
  ASSERT_EQ(events("fail").size(), 1u);
  // 9 s of intro and countdown, then t2 + 5 = 15 s on the clock.
  EXPECT_NEAR(events("timeout")[0]["t"].get<double>(), 24, 0.1);
  ASSERT_EQ(events("continue").size(), 1u);
  EXPECT_EQ(lastSample()["screen"], "race");
  EXPECT_NEAR(lastSample()["raceTimer"].get<double>(), 13, 0.1);  // the clock runs again from t2 + 5, 2 s ago
  EXPECT_EQ(prefInt("LE_Im"), 0);
}

TEST_F(RaceRunTest, NextLevelByClickStartsTheNextLevelsCountdown) {
  json input = throttleAt(3.2);
  input.push_back({{"t", 17}, {"click", "NextLevelButton"}});
  ASSERT_EQ(ride("s3(Racing)", 22, input, "--level 1 --bike 3"), 0) << stderr_;
  ASSERT_EQ(events("nextLevel").size(), 1u);
  const auto cd = events("countdown");
  ASSERT_EQ(cd.size(), 8u);
  EXPECT_NEAR(cd[4]["t"].get<double>(), events("nextLevel")[0]["t"].get<double>(), 0.05);
  EXPECT_EQ(lastSample()["level"], 2);
  EXPECT_EQ(lastSample()["screen"], "race");
  // The player's bike is the chosen one; the levels' opponents ride beside it.
  std::vector<std::string> players;
  for (const auto& b : report_["bikes"])
    if (b["name"] != "Opponent") players.push_back(b["name"]);
  EXPECT_EQ(players, std::vector<std::string>{"R1"});
}

TEST_F(RaceRunTest, NoRunGetsStuck) {
  // Racing 2 with the throttle held and no steering: the bike leaves the road
  // in the first curve and stands against the scenery. It is put back on its
  // checkpoint, and once the opponent has finished, 15 s more end the race on
  // the fail screen, naming the winner. Within a minute of "Go!" either way.
  ASSERT_EQ(ride("s3(Racing)", 75, throttleAt(3.2), "--level 2"), 0) << stderr_;
  const auto go = events("countdown").back();
  ASSERT_EQ(go["detail"], "Go!");
  const auto fail = events("failScreen"), finish = events("finishScreen");
  ASSERT_EQ(fail.size() + finish.size(), 1u) << "the race did not end";
  const json& end = fail.empty() ? finish[0] : fail[0];
  EXPECT_LE(end["t"].get<double>() - go["t"].get<double>(), 60);
  if (!fail.empty()) {
    EXPECT_EQ(fail[0]["detail"].get<std::string>().rfind("BEATEN BY ", 0), 0u) << fail[0]["detail"];
    ASSERT_EQ(events("beaten").size(), 1u);
  }

  // R with the bike standing past the checkpoint (Impossible 1, 60 m): back on the checkpoint.
  json input = throttleAt(9.2);
  input.push_back({{"t", 13}, {"axis", "Vertical"}, {"value", 0}});
  input.push_back({{"t", 13}, {"key", "space"}, {"down", true}});
  input.push_back({{"t", 18}, {"key", "r"}, {"down", true}});
  input.push_back({{"t", 18.1}, {"key", "r"}, {"down", false}});
  ASSERT_EQ(ride("s1(Water)", 20, input, "--level 1"), 0) << stderr_;
  ASSERT_EQ(events("rescue").size(), 1u);
  EXPECT_EQ(events("rescue")[0]["detail"], "was reset by its rider");
  const json* standing = nullptr;
  for (const auto& s : report_["bikes"][0]["samples"])
    if (s["t"].get<double>() < 18) standing = &s;
  ASSERT_NE(standing, nullptr);
  EXPECT_LT((*standing)["speed"].get<double>(), 1);
  EXPECT_GT((*standing)["position"][2].get<double>(), 75);
  const json& after = report_["bikes"][0]["samples"].back();
  EXPECT_NEAR(after["position"][2].get<double>(), 60, 2);
  EXPECT_EQ(lastSample()["lives"], 3);
}

TEST_F(RaceRunTest, AWonRaceKeepsThePlaceItWasWonIn) {
  // Racing 1 at full throttle is won about a second before the opponent
  // finishes; the position read-out keeps the "1" through the banner and the
  // finish screen.
  ASSERT_EQ(ride("s3(Racing)", 25, throttleAt(3.2), "--level 1"), 0) << stderr_;
  ASSERT_EQ(events("banner").size(), 1u);
  ASSERT_EQ(events("banner")[0]["detail"], "YOU WON!");
  const double won = events("finish")[0]["t"].get<double>();
  bool opponentFinished = false;
  for (const auto& o : report_["opponents"])
    for (const auto& s : o["samples"]) opponentFinished = opponentFinished || s["completedRace"].get<bool>();
  ASSERT_TRUE(opponentFinished) << "the opponent must finish within the ride for the check to mean anything";
  int after = 0, second = 0;
  double firstSecond = 0;
  for (const auto& s : report_["race"]["samples"])
    if (s["t"].get<double>() > won) {
      after++;
      if (s["position"] != "1" && second++ == 0) firstSecond = s["t"].get<double>();
    }
  EXPECT_GT(after, 50);
  EXPECT_EQ(second, 0) << "the read-out turned to another place at " << firstSecond << " s";
}

TEST_F(RaceRunTest, BadLevelAndBikeFlagsGiveOneErrorLine) {
  const struct {
    const char* scene;
    const char* flags;
    const char* expected;
  } cases[] = {
      {"s1(Water)", "--level 0", "--level must be 1 or more"},
      // Past the mode's levels, however far: the line gives the mode's range.
      {"s1(Water)", "--level 21", "--level 21: Impossible has levels 1–20"},
      {"s1(Water)", "--level 2147483647", "--level 2147483647: Impossible has levels 1–20"},
      {"s2(Canyon)", "--level 1e30", "--level 1e30: Challenge has levels 1–10"},
      {"s2(Canyon)", "--level two", "expects a whole number"},
      {"s3(Racing)", "--bike 4", "--bike must be a catalogue index 0 to 3"},
      {"sandbox", "--level 1", "--level needs a mode scene"},
      {"crash_wall", "--bike 1", "--bike needs a mode scene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(ride(c.scene, 1, json::array(), c.flags), 2);
    EXPECT_NE(stderr_.find(c.expected), std::string::npos) << stderr_;
    EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
  }
}

}  // namespace
