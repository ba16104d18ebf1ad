// The redline executable: flags, scenes, input scripts and the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int code = -1;       // exit status
  std::string stderrText;  // everything written to stderr
};

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/redline-runner-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult run(const std::string& args, const std::string& env = "") {
    std::string errFile = dir_ + "/stderr.txt";
    std::string cmd = env + " " + REDLINE_BINARY + std::string(" ") + args + " --data-dir " + dir_ + "/data 2>" + errFile;
    RunResult r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    r.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p) << text;
    return p;
  }
  static int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

  std::string dir_;  // scratch directory of this test
};

TEST_F(RunnerTest, HeadlessRunWritesTheReport) {
  std::string report = dir_ + "/report.json";
  RunResult r = run("--headless --scene hello --seconds 1.5 --frame-dt 0.01 --report " + report);
  ASSERT_EQ(r.code, 0) << r.stderrText;
  std::ifstream in(report);
  nlohmann::json j = nlohmann::json::parse(in);
  EXPECT_EQ(j["scene"], "hello");
  EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 0.011);
  EXPECT_EQ(j["frames"], 150);
  EXPECT_EQ(j["physicsSteps"], 75);
  EXPECT_TRUE(j["wallSeconds"].is_number());
  EXPECT_TRUE(j["log"].is_array());
  EXPECT_TRUE(fs::exists(dir_ + "/data/prefs.sqlite"));
  EXPECT_TRUE(fs::exists(dir_ + "/data/redline.log"));
}

TEST_F(RunnerTest, BadCommandLinesGiveOneErrorLineAndCodeTwo) {
  struct Case {
    const char* args;      // command line
    const char* expected;  // text the error line must contain
  };
  const Case cases[] = {
      {"--bogus", "unknown option \"--bogus\""},
      {"--headless --scene hello", "--headless needs --seconds"},
      {"--headless --scene hello --seconds", "--seconds needs a value"},
      {"--headless --scene hello --seconds abc", "expects a number"},
      {"--headless --scene hello --seconds -1", "--seconds must be above 0"},
      {"--headless --scene hello --seconds 1 --frame-dt 0", "--frame-dt must be above 0"},
      {"--headless --scene no_such_scene --seconds 1", "unknown scene \"no_such_scene\""},
      {"--headless --scene ../../etc/passwd --seconds 1", "unknown scene"},
      {"--headless --scene hello --seconds 1 --input /nonexistent.json", "cannot read input file"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(lines(r.stderrText), 1) << c.args << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.expected), std::string::npos) << c.args << ": " << r.stderrText;
  }
}

TEST_F(RunnerTest, BrokenInputScriptsAreRefusedWithTheEventNamed) {
  struct Case {
    const char* script;    // file content
    const char* expected;  // text the error must contain
  };
  const Case cases[] = {
      {"{", "bad JSON"},
      {"{\"t\": 0}", "expected a list"},
      {"[{\"axis\": \"Horizontal\", \"value\": 1}]", "event 0: \"t\""},
      {"[{\"t\": 0, \"axis\": \"Sideways\", \"value\": 1}]", "event 0: \"axis\" must be"},
      {"[{\"t\": 0, \"axis\": \"Vertical\", \"value\": 2}]", "in -1..1"},
      {"[{\"t\": 0, \"key\": \"space\", \"down\": true}, {\"t\": 1, \"key\": \"space\"}]", "event 1: needs \"down\""},
      {"[{\"t\": 0, \"pointer\": [1], \"down\": true}]", "\"pointer\" must be [x, y]"},
      {"[{\"t\": 0, \"key\": \"a\", \"button\": \"Jump\", \"down\": true}]", "exactly one of"},
  };
  for (const Case& c : cases) {
    std::string f = write("input.json", c.script);
    RunResult r = run("--headless --scene hello --seconds 0.1 --input " + f);
    EXPECT_EQ(r.code, 2) << c.script;
    EXPECT_EQ(lines(r.stderrText), 1) << c.script << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.expected), std::string::npos) << c.script << ": " << r.stderrText;
  }
}

TEST_F(RunnerTest, BrokenSceneFileNamesFileObjectAndField) {
  write("content/scenes/broken.json",
        R"({"objects": [{"name": "Root", "children": [{"name": "Light", "components": [{"type": "Light", "intensity": "bright"}]}]}]})");
  RunResult r = run("--headless --scene broken --seconds 0.1", "REDLINE_CONTENT_DIR=" + dir_ + "/content");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("broken.json"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("object 'Root/Light'"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("field 'Light.intensity'"), std::string::npos) << r.stderrText;
}

TEST_F(RunnerTest, HelpAndVersion) {
  RunResult h = run("--help > " + dir_ + "/out.txt");
  EXPECT_EQ(h.code, 0);
  std::ifstream in(dir_ + "/out.txt");
  std::string out((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(out.find("--headless"), std::string::npos);
  RunResult v = run("--version");
  EXPECT_EQ(v.code, 0);
}

}  // namespace
