// Scripted clicks and shortcut keys in the headless runner, on the pause
// fixture (tests/data/scenes/race_pause.json), and the report's "prefs".
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int code = -1;           // exit status
  std::string stderrText;  // everything written to stderr
  nlohmann::json report;   // the report, when one was written
};

class RunnerClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/redline-click-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the fixture for `seconds` of game time with the input script `events`.
  RunResult run(const std::string& events, double seconds) {
    std::ofstream(dir_ + "/input.json") << events;
    std::string cmd = "REDLINE_CONTENT_DIR=" + std::string(REDLINE_TEST_DATA) + " " + REDLINE_BINARY +
                      " --headless --scene race_pause --frame-dt 0.01 --seconds " + std::to_string(seconds) +
                      " --input " + dir_ + "/input.json --report " + dir_ + "/report.json --data-dir " + dir_ +
                      "/data 2>" + dir_ + "/stderr.txt";
    RunResult r;
    fs::remove(dir_ + "/report.json");
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(dir_ + "/stderr.txt");
    r.stderrText.assign(std::istreambuf_iterator<char>(err), {});
    std::ifstream rep(dir_ + "/report.json");
    if (rep) r.report = nlohmann::json::parse(rep);
    return r;
  }
  // The lines of stderr that start with "redline:" (the runner's own errors).
  static std::vector<std::string> runnerLines(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
      size_t end = s.find('\n', at);
      if (end == std::string::npos) end = s.size();
      if (s.compare(at, 8, "redline:") == 0) out.push_back(s.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }

  std::string dir_;  // scratch directory of this test
};

TEST_F(RunnerClickTest, ClicksOnButtonsThatCannotBePressedStopTheRunWithOneLine) {
  struct Case {
    const char* events;    // the script
    const char* expected;  // what the one error line must say
  };
  const Case cases[] = {
      {R"([{"t": 0.5, "click": "Nope"}])", "click at t = 0.500 s: no button named \"Nope\""},
      // On the pause panel, which is hidden until the game is paused.
      {R"([{"t": 0.5, "click": "ResumeButton"}])", "click at t = 0.500 s: button \"ResumeButton\" is not shown"},
      // Under the pause panel once it is up.
      {R"([{"t": 0.2, "click": "PauseButton"}, {"t": 0.8, "click": "PauseButton"}])",
       "click at t = 0.800 s: button \"PauseButton\" is covered by \"UI/PauseScreen\""},
      // On the pause panel while it leaves after a resume.
      {R"([{"t": 0.2, "click": "PauseButton"}, {"t": 0.6, "click": "ResumeButton"}, {"t": 0.8, "click": "RetryButton"}])",
       "click at t = 0.800 s: button \"RetryButton\" is on a panel that is leaving the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    RunResult r = run(c.events, 2);
    EXPECT_EQ(r.code, 2);
    auto lines = runnerLines(r.stderrText);
    ASSERT_EQ(lines.size(), 1u) << r.stderrText;
    EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
    // The run stopped there, and its report was still written.
    ASSERT_TRUE(r.report.is_object());
    EXPECT_LT(r.report["gameSeconds"].get<double>(), 1.0);
  }
  RunResult bad = run(R"([{"t": 1, "click": 3}])", 1);
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.stderrText.find("\"click\" must be a button's object name"), std::string::npos) << bad.stderrText;
}

TEST_F(RunnerClickTest, ClicksAndEscapePauseAndResumeAndThePrefsLandInTheReport) {
  // Paused by a click from 0.5 s to 1.5 s of runner time, then by Esc from
  // 3.0 s to 3.5 s; the slider is dragged to 0.25 while paused.
  RunResult r = run(R"([
    {"t": 0.5, "click": "PauseButton"},
    {"t": 1.0, "pointer": [590, 560], "down": true},
    {"t": 1.05, "pointer": [590, 560], "down": false},
    {"t": 1.5, "click": "ResumeButton"},
    {"t": 3.0, "key": "escape", "down": true},
    {"t": 3.05, "key": "escape", "down": false},
    {"t": 3.5, "key": "escape", "down": true},
    {"t": 3.55, "key": "escape", "down": false}
  ])", 4);
  ASSERT_EQ(r.code, 0) << r.stderrText;
  // 4 s of game time took 1.5 s more of runner time.
  EXPECT_NEAR(r.report["frames"].get<double>(), 550, 2);
  EXPECT_NEAR(r.report["physicsSteps"].get<double>(), 200, 1);
  const auto& prefs = r.report["prefs"];
  ASSERT_TRUE(prefs.is_object()) << r.report.dump();
  EXPECT_NEAR(prefs["GP_Vol"].get<double>(), 0.75, 1e-3);  // the slider at 0.25, stored as 1 - 0.25
  EXPECT_EQ(prefs["STAT_Rac"], 1);                         // the countdown reached "Go!"
}

}  // namespace
