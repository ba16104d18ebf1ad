// The garage and the level carousel as a player meets them, through the
// headless runner: scripted clicks and keys on the real menu scene, the store
// read back from each run's report after every step. F11 clears upgrades on
// the garage screen only and only once confirmed; a respray survives a
// restart; the carousel shows the cards of the mode it is on; a bike not owned
// is offered for sale rather than ridden, and a level falls back to a bike
// the store owns.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The splash dismissed, then the garage.
constexpr char kToGarage[] = R"({"t": 1.8, "click": "TapButton"}, {"t": 2.0, "click": "PlayButton"})";

class GarageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rr-garage-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directories(dir_ + "/data");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Writes values into the data directory's store before a run, as an earlier session would have.
  void seed(const std::function<void(engine::Prefs&)>& write) {
    engine::Prefs& p = engine::Prefs::instance();
    ASSERT_TRUE(p.open(dir_ + "/data/prefs.sqlite"));
    write(p);
    p.close();
  }
  // One run of `scene` for `seconds` with the events `events` (a JSON list's inside); the report.
  json run(const std::string& events, double seconds, const std::string& scene = "Menu",
           const std::string& extra = "") {
    std::ofstream(dir_ + "/input.json") << "[" << events << "]";
    const std::string cmd = std::string(REDLINE_BINARY) + " --headless --scene \"" + scene + "\" --seconds " +
                            std::to_string(seconds) + " --input " + dir_ + "/input.json --report " + dir_ +
                            "/report.json --data-dir " + dir_ + "/data " + extra + " >/dev/null 2>" + dir_ +
                            "/stderr.txt";
    fs::remove(dir_ + "/report.json");
    const int status = std::system(cmd.c_str());
    std::ifstream err(dir_ + "/stderr.txt");
    stderr_.assign(std::istreambuf_iterator<char>(err), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << stderr_;
    std::ifstream rep(dir_ + "/report.json");
    if (!rep) {
      ADD_FAILURE() << "no report from " << cmd;
      return json::object();
    }
    return json::parse(rep);
  }
  // The last menu sample of a report.
  static const json& last(const json& r) { return r["menu"]["samples"].back(); }
  // The first menu sample at or after `t` s.
  static const json& at(const json& r, double t) {
    for (const json& s : r["menu"]["samples"])
      if (s["t"].get<double>() >= t) return s;
    return r["menu"]["samples"].back();
  }
  static std::vector<std::string> loads(const json& r) {
    std::vector<std::string> out;
    for (const json& l : r["sceneLoads"]) out.push_back(l["scene"]);
    return out;
  }

  std::string dir_;
  std::string stderr_;  // what the last run wrote to stderr (the scene load's log lines among it)
};

TEST_F(GarageStoreTest, F11ClearsUpgradesOnlyOnTheGarageScreenAndOnlyOnceConfirmed) {
  seed([](engine::Prefs& p) {
    p.setInt(game::keys::kFirstBonus, 1);
    p.setInt(game::keys::kMoney, 300);
    p.setString(game::keys::kUpgradesEnduro, "012");
  });
  // On the main menu (splash gone) F11 does nothing at all.
  json r = run(R"({"t": 1.8, "click": "TapButton"}, {"t": 2.2, "key": "f11", "down": true},
                  {"t": 2.3, "key": "f11", "down": false})",
               2.8);
  EXPECT_EQ(last(r)["state"], "MainMenu");
  EXPECT_EQ(last(r)["window"], "");
  EXPECT_EQ(r["prefs"]["EN_Con"], "012");
  EXPECT_EQ(r["prefs"]["PL_Money"], 300);
  // In the garage it asks; KEEP leaves the upgrades, Esc closes the question the same way.
  const std::string f11At = R"(, {"t": 2.4, "key": "f11", "down": true}, {"t": 2.5, "key": "f11", "down": false})";
  r = run(std::string(kToGarage) + f11At + R"(, {"t": 2.9, "click": "DialogueNoButton"})", 3.3);
  EXPECT_EQ(at(r, 2.7)["dialogue"], "Clear upgrades?");
  EXPECT_EQ(last(r)["window"], "");
  EXPECT_EQ(r["prefs"]["EN_Con"], "012");
  r = run(std::string(kToGarage) + f11At + R"(, {"t": 2.9, "key": "escape", "down": true},
          {"t": 3.0, "key": "escape", "down": false})",
          3.3);
  EXPECT_EQ(last(r)["state"], "Garage_Bikes");
  EXPECT_EQ(r["prefs"]["EN_Con"], "012");
  // Painting is not the garage screen: F11 asks nothing there.
  seed([](engine::Prefs& p) {
    p.setInt(game::keys::kBikeOwnedScooty, 1);
    p.setInt(game::keys::kLastBike, 1);
    p.setString(game::keys::kUpgradesScooty, "111");
  });
  r = run(std::string(kToGarage) + R"(, {"t": 2.2, "click": "CustomizeButton"})" + f11At, 3);
  EXPECT_EQ(last(r)["window"], "");
  EXPECT_EQ(r["prefs"]["SC_Con"], "111");
  // CLEAR clears the shown bike's upgrades and no other.
  r = run(std::string(kToGarage) + f11At + R"(, {"t": 2.9, "click": "DialogueYesButton"})", 3.3);
  EXPECT_EQ(r["prefs"]["SC_Con"], "000");
  EXPECT_EQ(r["prefs"]["EN_Con"], "012");
  EXPECT_EQ(r["prefs"]["PL_Money"], 300);
}

TEST_F(GarageStoreTest, ARespraySurvivesARestartOnTheTurntable) {
  seed([](engine::Prefs& p) {
    p.setInt(game::keys::kFirstBonus, 1);
    p.setInt(game::keys::kBikeOwnedKtm, 1);
    p.setInt(game::keys::kLastBike, 2);
  });
  json r = run(std::string(kToGarage) + R"(, {"t": 2.3, "click": "CustomizeButton"},
               {"t": 2.6, "click": "PresetBlue"}, {"t": 2.9, "click": "ResprayDoneButton"})",
               3.2);
  EXPECT_EQ(r["prefs"]["KT_Col"], "#2F6BD9");
  EXPECT_EQ(last(r)["paint"], "#2F6BD9");
  // A new run: the garage opens on the KTM in its respray.
  r = run(kToGarage, 2.5);
  EXPECT_EQ(last(r)["bike"], 2);
  EXPECT_EQ(last(r)["paint"], "#2F6BD9");
  // The other bikes keep their own colours and one more respray replaces the stored one.
  r = run(std::string(kToGarage) + R"(, {"t": 2.3, "click": "NextBikeButton"}, {"t": 2.6, "click": "PrevBikeButton"},
          {"t": 2.9, "click": "CustomizeButton"}, {"t": 3.2, "click": "PresetRed"},
          {"t": 3.5, "click": "ResprayDoneButton"})",
          3.8);
  EXPECT_NE(at(r, 2.5)["paint"], "#2F6BD9");
  EXPECT_EQ(r["prefs"]["KT_Col"], "#D92B1F");
  r = run(kToGarage, 2.5);
  EXPECT_EQ(last(r)["paint"], "#D92B1F");
}

TEST_F(GarageStoreTest, TheCarouselShowsTheCardsOfItsModeCentredOnItsOwnLevel) {
  seed([](engine::Prefs& p) {
    p.setInt(game::keys::kFirstBonus, 1);
    p.setInt(game::keys::kProgressImpossible, 15);  // level 16 is Impossible's next
    p.setInt(game::keys::kProgressRacing, 12);      // more than Racing's ten: its last level
    p.setInt(game::keys::kProgressChallenge, 3);
  });
  const std::string toPrompt = std::string(kToGarage) +
                               R"(, {"t": 2.3, "click": "GarageNextButton"}, {"t": 2.6, "click": "RiderNextButton"})";
  json r = run(toPrompt + R"(, {"t": 2.9, "click": "ImpossibleModeButton"}, {"t": 3.3, "click": "LevelsBackButton"},
               {"t": 3.6, "click": "RacingModeButton"}, {"t": 4.0, "click": "LevelsBackButton"},
               {"t": 4.3, "click": "ChallengeModeButton"})",
               4.7);
  const json& impossible = at(r, 3.1)["levels"];
  EXPECT_EQ(impossible["mode"], "Impossible");
  EXPECT_EQ(impossible["centre"], 16);
  EXPECT_EQ(impossible["cards"], json::parse("[13, 14, 15, 16, 17, 18, 19]"));
  const json& racing = at(r, 3.8)["levels"];
  EXPECT_EQ(racing["mode"], "Racing");
  EXPECT_EQ(racing["centre"], 10);
  EXPECT_EQ(racing["cards"], json::parse("[7, 8, 9, 10]"));
  const json& challenge = last(r)["levels"];
  EXPECT_EQ(challenge["centre"], 4);
  EXPECT_EQ(challenge["cards"], json::parse("[1, 2, 3, 4, 5, 6, 7]"));
  // Stepping never leaves the mode's cards: ten steps right in Racing end on its level 10.
  std::string steps;
  for (int i = 0; i < 10; ++i) steps += R"(, {"t": )" + std::to_string(4.0 + 0.1 * i) + R"(, "click": "NextLevelButton"})";
  r = run(toPrompt + R"(, {"t": 2.9, "click": "ImpossibleModeButton"}, {"t": 3.3, "click": "LevelsBackButton"},
          {"t": 3.6, "click": "RacingModeButton"})" + steps,
          5.3);
  EXPECT_EQ(last(r)["levels"]["centre"], 10);
  EXPECT_EQ(last(r)["levels"]["cards"], json::parse("[7, 8, 9, 10]"));
}

TEST_F(GarageStoreTest, NextOnABikeNotOwnedOffersItAndNoLevelLoadsUntilItIsBought) {
  seed([](engine::Prefs& p) {
    p.setInt(game::keys::kFirstBonus, 1);
    p.setInt(game::keys::kMoney, 200);
    p.setInt(game::keys::kLastBike, 3);  // the garage opens on the R1
  });
  // NEXT opens the buy dialogue; BACK closes it and the garage stays.
  json r = run(std::string(kToGarage) + R"(, {"t": 2.3, "click": "GarageNextButton"},
               {"t": 2.7, "click": "DialogueNoButton"})",
               3);
  EXPECT_EQ(at(r, 2.5)["dialogue"], "Buy the R1?");
  EXPECT_EQ(last(r)["state"], "Garage_Bikes");
  EXPECT_EQ(loads(r), std::vector<std::string>{"Menu"});
  EXPECT_EQ(r["prefs"]["PL_Money"], 200);
  EXPECT_FALSE(r["prefs"].contains("UL_R1"));
  // BUY with 200 coins: the balance is refused, nothing is bought, and NEXT still cannot go on
  // (every click after it to the rider and a level is refused as not shown).
  r = run(std::string(kToGarage) + R"(, {"t": 2.3, "click": "GarageNextButton"},
          {"t": 2.6, "click": "DialogueYesButton"}, {"t": 2.9, "click": "DialogueNoButton"},
          {"t": 3.2, "click": "GarageNextButton"})",
          3.5);
  EXPECT_EQ(at(r, 2.8)["dialogue"], "Can't Buy");
  EXPECT_EQ(last(r)["dialogue"], "Buy the R1?");
  EXPECT_EQ(last(r)["state"], "Garage_Bikes");
  EXPECT_EQ(r["prefs"]["PL_Money"], 200);
  EXPECT_FALSE(r["prefs"].contains("UL_R1"));
  // With its price in coins BUY buys it, and NEXT then goes on to the rider and a level.
  seed([](engine::Prefs& p) { p.setInt(game::keys::kMoney, 90050); });
  r = run(std::string(kToGarage) + R"(, {"t": 2.3, "click": "GarageNextButton"},
          {"t": 2.6, "click": "DialogueYesButton"}, {"t": 2.9, "click": "GarageNextButton"},
          {"t": 3.2, "click": "RiderNextButton"}, {"t": 3.5, "click": "RacingModeButton"},
          {"t": 3.8, "click": "Level_1"})",
          4.5);
  EXPECT_EQ(r["prefs"]["UL_R1"], 1);
  EXPECT_EQ(r["prefs"]["PL_Money"], 50);
  EXPECT_EQ(r["prefs"]["BI_Las"], 3);
  EXPECT_EQ(loads(r), (std::vector<std::string>{"Menu", "s3(Racing)"}));
}

TEST_F(GarageStoreTest, ALevelRidesTheLastOwnedBikeWhenTheStoreNamesOneNotOwned) {
  // The catalogue's bikes ridden in a report (the opponents have names of their own).
  auto ridden = [](const json& r) {
    std::vector<std::string> out;
    for (const json& b : r["bikes"])
      for (const char* n : {"Enduro", "Scooty", "KTM", "R1"})
        if (b["name"] == n) out.push_back(n);
    return out;
  };
  struct Case {
    const char* what;
    bool scooty, ktm, r1;  // owned
    const char* rides;     // the player's bike
    bool logged;           // one line says why
  } cases[] = {
      {"R1 named, Scooty and KTM owned", true, true, false, "KTM", true},
      {"R1 named, only the Scooty owned", true, false, false, "Scooty", true},
      {"R1 named, nothing bought", false, false, false, "Enduro", true},
      {"R1 named and owned", false, false, true, "R1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seed([&](engine::Prefs& p) {
      p.setInt(game::keys::kLastBike, 3);
      p.setInt(game::keys::kBikeOwnedScooty, c.scooty);
      p.setInt(game::keys::kBikeOwnedKtm, c.ktm);
      p.setInt(game::keys::kBikeOwnedR1, c.r1);
    });
    const json r = run("", 0.5, "s3(Racing)", "--level 1");
    EXPECT_EQ(ridden(r), std::vector<std::string>{c.rides});
    // The bike is chosen while the scene loads, before the report's log begins: the line is on stderr.
    int lines = 0;
    for (size_t at = stderr_.find("is not owned"); at != std::string::npos; at = stderr_.find("is not owned", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.logged ? 1 : 0) << stderr_;
  }
  // The runner's --bike is a test ride of any bike, owned or not.
  seed([](engine::Prefs& p) { p.setInt(game::keys::kBikeOwnedR1, 0); });
  const json r = run("", 0.5, "s3(Racing)", "--level 1 --bike 3");
  EXPECT_EQ(ridden(r), std::vector<std::string>{"R1"});
}

}  // namespace
