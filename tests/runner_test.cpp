// The redline executable: flags, scenes, input scripts and the report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the redline executable as a separate process through the shell and judges it from outside:
// by exit status, stderr text, and the files it leaves. Most tests write their input files into a
// per-test scratch directory, start the program through the fixture's run() and match parts of its
// error output. The module and library tests build their own shell commands, because they need
// another binary path or the loader's listing. Files must be written before the run that reads
// them, and nothing carries over between tests, since the directory is removed after each one.
struct RunResult {
  int code = -1;       // exit status
  std::string stderrText;  // everything written to stderr
};

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal. dir_ keeps its own copy of the resulting name.
    char tmpl[] = "/tmp/redline-runner-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `env` goes in front of the binary as a shell assignment, such as REDLINE_CONTENT_DIR=..., and
  // holds for this one command. `args` is pasted in unquoted, so it may carry several options and
  // even a redirection. The fixture's --data-dir comes after it, which keeps prefs and log inside
  // the scratch directory.
  RunResult run(const std::string& args, const std::string& env = "") {
    std::string errFile = dir_ + "/stderr.txt";
    std::string cmd = env + " " + REDLINE_BINARY + std::string(" ") + args + " --data-dir " + dir_ + "/data 2>" + errFile;
    RunResult r;
    int status = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code, so it has to be unpacked. If the shell
    // did not exit normally the code is -1, which matches none of the expected codes.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errFile);
    r.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }
  // Creates missing parent folders, so `name` may be a path such as "content/scenes/broken.json",
  // and replaces an older file of that name. The stream is a temporary that closes at the end of
  // its statement, so the text is on disk before the path is returned.
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir_ + "/" + name;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream(p) << text;
    return p;
  }
  // Counts newline characters, so a last line without one is not counted. A result of 1 therefore
  // also demands that the message ends its line.
  static int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

  std::string dir_;  // scratch directory of this test
};

TEST_F(RunnerTest, HeadlessRunWritesTheReport) {
  std::string report = dir_ + "/report.json";
  RunResult r = run("--headless --scene hello --seconds 1.5 --frame-dt 0.01 --report " + report);
  // Stops here on failure, because parsing a report that was not written would throw and hide the
  // stderr text.
  ASSERT_EQ(r.code, 0) << r.stderrText;
  std::ifstream in(report);
  nlohmann::json j = nlohmann::json::parse(in);
  EXPECT_EQ(j["scene"], "hello");
  // The tolerance is just over one 0.01 s frame, so a run may end one frame early or late in time.
  EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 0.011);
  EXPECT_EQ(j["frames"], 150);
  // 150 frames of 0.01 s make 1.5 s, and 75 steps in that time means physics advances by 0.02 s,
  // once per two frames.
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
      // A frame time outside 0.0001..0.5 s, and a run of more than 10^8 frames (5e9 here, hours of work).
      {"--headless --scene hello --seconds 5 --frame-dt 1e-9", "--frame-dt must lie in 0.0001 to 0.5 seconds, got 1e-9"},
      {"--headless --scene hello --seconds 1 --frame-dt 0", "--frame-dt must lie in 0.0001 to 0.5"},
      {"--headless --scene hello --seconds 1 --frame-dt 0.51", "--frame-dt must lie in 0.0001 to 0.5"},
      {"--headless --scene hello --seconds 100000 --frame-dt 0.0001", "makes 1000000000 frames; a run has at most 100000000"},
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
    std::string script;    // file content
    const char* expected;  // text the error must contain
  };
  const Case cases[] = {
      {"{", "bad JSON"},
      {"{\"t\": 0}", "expected a list"},
      {"[{\"axis\": \"Horizontal\", \"value\": 1}]", "event 0: \"t\""},
      {"[{\"t\": 0, \"axis\": \"Sideways\", \"value\": 1}]", "event 0: unknown axis \"Sideways\""},
      // Names nobody reads: a misspelt key, a key in capitals, a button the game has not.
      {"[{\"t\": 0, \"key\": \"up\", \"down\": true}, {\"t\": 0.5, \"key\": \"space\", \"down\": true},"
       " {\"t\": 1, \"key\": \"shfit\", \"down\": true}]", "event 2: unknown key \"shfit\""},
      {"[{\"t\": 0, \"key\": \"Space\", \"down\": true}]", "event 0: unknown key \"Space\""},
      {"[{\"t\": 0, \"button\": \"Jmp\", \"down\": true}]", "event 0: unknown button \"Jmp\""},
      {"[{\"t\": 0, \"key\": \"a\", \"down\": true, \"velocity\": 1}]", "event 0: unknown member \"velocity\""},
      {"[{\"t\": 0, \"axis\": \"Vertical\", \"value\": 2}]", "in -1..1"},
      {"[{\"t\": 0, \"key\": \"space\", \"down\": true}, {\"t\": 1, \"key\": \"space\"}]", "event 1: needs \"down\""},
      {"[{\"t\": 0, \"pointer\": [1], \"down\": true}]", "\"pointer\" must be [x, y]"},
      {"[{\"t\": 0, \"key\": \"a\", \"button\": \"Jump\", \"down\": true}]", "exactly one of"},
      // Numbers the JSON reader cannot hold, and pointers no float can hold.
      {"[{\"t\": 1e999, \"axis\": \"Vertical\", \"value\": 1}]", "number overflow"},
      {"[{\"t\": 0, \"pointer\": [1e39, 5], \"down\": true}]", "\"pointer\" must be [x, y]"},
      {std::string(120, '[') + std::string(120, ']'), "nested deeper"},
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
  // The scene name resolves to scenes/broken.json below the content directory given here. The
  // error must give the object's path from the root and the field with its component type in
  // front.
  RunResult r = run("--headless --scene broken --seconds 0.1", "REDLINE_CONTENT_DIR=" + dir_ + "/content");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
  EXPECT_NE(r.stderrText.find("broken.json"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("object 'Root/Light'"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("field 'Light.intensity'"), std::string::npos) << r.stderrText;
}

// Scene files as a hostile user writes them: each is refused with exit code 2
// and one line naming the file (the prefab's when the fault is in it), before
// anything reaches the physics.
TEST_F(RunnerTest, HostileSceneFilesAreRefusedWithOneLine) {
  // Five prefabs of 16 children each, four levels deep: about 70 000 objects.
  for (int level = 0; level < 4; ++level) {
    std::string children;
    for (int i = 0; i < 16; ++i) {
      std::string child = level == 3 ? R"({"name": "C", "components": [{"type": "BoxCollider"}]})"
                                     : R"({"name": "C", "prefab": "fan/L)" + std::to_string(level + 1) + "\"}";
      children += (i ? ", " : "") + child;
    }
    write("content/prefabs/fan/L" + std::to_string(level) + ".json", "{\"name\": \"L\", \"children\": [" + children + "]}");
  }
  write("content/prefabs/bad/Wheel.json",
        R"({"name": "Wheel", "components": [{"type": "SphereCollider", "radius": -0.3}]})");
  write("content/prefabs/bad/Overflow.json", R"({"name": "Overflow", "position": [0, 1e999, 0]})");
  // Each scale is allowed; together (9e4^9) they overflow a float.
  std::string chain = R"({"name": "S9", "components": [{"type": "BoxCollider"}]})";
  for (int i = 8; i >= 0; --i)
    chain = "{\"name\": \"S" + std::to_string(i) + "\", \"scale\": [1, 90000, 1], \"children\": [" + chain + "]}";

  struct Case {
    const char* name;                // scene name
    std::string text;                // the scene file
    std::vector<std::string> parts;  // what the error line must name
  };
  const std::vector<Case> cases = {
      {"huge_position",
       R"({"objects":[{"name":"G","position":[0,3e38,0],"components":[{"type":"BoxCollider"}]},{"name":"H","components":[{"type":"BoxCollider"}]}]})",
       {"huge_position.json", "object 'G'", "field 'position'", "out of range"}},
      {"huge_size", R"({"objects":[{"name":"G","components":[{"type":"BoxCollider","size":[3e38,3e38,3e38]}]}]})",
       {"huge_size.json", "object 'G'", "field 'BoxCollider.size'"}},
      {"beyond_float", R"({"objects":[{"name":"G","components":[{"type":"Rigidbody","centerOfMass":[0,1e39,0]}]}]})",
       {"beyond_float.json", "object 'G'", "field 'Rigidbody.centerOfMass'"}},
      {"scaled_out", R"({"objects":[)" + chain + "]}", {"scaled_out.json", "object 'S0/S1'", "field 'scale'", "in the world"}},
      {"overflow", R"({"objects":[{"name":"G","position":[0,1e999,0]}]})", {"overflow.json", "bad JSON", "number overflow"}},
      {"zero_radius", R"({"objects":[{"name":"W","components":[{"type":"WheelCollider","radius":0}]}]})",
       {"object 'W'", "field 'WheelCollider.radius'", "above 0"}},
      {"no_mass", R"({"objects":[{"name":"B","components":[{"type":"Rigidbody","mass":0}]}]})",
       {"object 'B'", "field 'Rigidbody.mass'"}},
      {"loud", R"({"objects":[{"name":"A","components":[{"type":"AudioSource","volume":1.5}]}]})",
       {"object 'A'", "field 'AudioSource.volume'", "0..1"}},
      {"spring_past_travel",
       R"({"objects":[{"name":"W","components":[{"type":"WheelCollider","suspensionSpring":{"targetPosition":2}}]}]})",
       {"field 'WheelCollider.suspensionSpring.targetPosition'"}},
      {"bad_in_prefab", R"({"objects":[{"name":"Bike","prefab":"bad/Wheel"}]})",
       {"prefabs/bad/Wheel.json", "object 'Bike'", "field 'SphereCollider.radius'"}},
      {"overflow_in_prefab", R"({"objects":[{"name":"Bike","prefab":"bad/Overflow"}]})",
       {"prefabs/bad/Overflow.json", "bad JSON", "number overflow"}},
      {"fan_out", R"({"objects":[{"name":"Fan","prefab":"fan/L0"}]})", {"fan_out.json", "more than 20000 objects"}},
      // A component type of a megabyte is quoted by its first 200 characters.
      {"huge_type", R"({"objects":[{"name":"G","components":[{"type":")" + std::string(1 << 20, 'T') + R"("}]}]})",
       {"unknown component type \"" + std::string(200, 'T') + "\xE2\x80\xA6\" (1048576 characters)"}},
  };
  for (const Case& c : cases) {
    write(std::string("content/scenes/") + c.name + ".json", c.text);
    RunResult r = run(std::string("--headless --scene ") + c.name + " --seconds 0.1", "REDLINE_CONTENT_DIR=" + dir_ + "/content");
    EXPECT_EQ(r.code, 2) << c.name << ": " << r.stderrText;
    EXPECT_EQ(lines(r.stderrText), 1) << c.name << ": " << r.stderrText;
    EXPECT_LT(r.stderrText.size(), 400u) << c.name;
    for (const std::string& part : c.parts)
      EXPECT_NE(r.stderrText.find(part), std::string::npos) << c.name << ": " << r.stderrText << "  lacks " << part;
  }
  // The prefab's own faults are not blamed on the scene that places it.
  RunResult r = run("--headless --scene bad_in_prefab --seconds 0.1", "REDLINE_CONTENT_DIR=" + dir_ + "/content");
  EXPECT_EQ(r.stderrText.find("bad_in_prefab.json"), std::string::npos) << r.stderrText;
}

TEST_F(RunnerTest, HelpAndVersion) {
  // The redirection sits in the middle of the command. The shell removes it wherever it stands, so
  // the --data-dir added after it still reaches the program, and stdout lands in the file.
  RunResult h = run("--help > " + dir_ + "/out.txt");
  EXPECT_EQ(h.code, 0);
  std::ifstream in(dir_ + "/out.txt");
  std::string out((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(out.find("--headless"), std::string::npos);
  RunResult v = run("--version");
  EXPECT_EQ(v.code, 0);
}

// A headless run brings in no window, graphics or sound library: the window
// module holds them all and is loaded only for a window.
TEST_F(RunnerTest, HeadlessBinaryLinksNoWindowOrSoundLibraries) {
  // The dynamic loader lists what the executable needs, as ldd does, and stops.
  const std::string listFile = dir_ + "/libs.txt";
  const std::string cmd = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + REDLINE_BINARY + "' > " + listFile;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(listFile);
  const std::string libs((std::istreambuf_iterator<char>(in)), {});
  // Proves that the listing really was produced. With an empty one, the searches below would find
  // nothing and pass without having tested anything.
  ASSERT_NE(libs.find("libc.so"), std::string::npos) << libs;
  for (const char* lib : {"libSDL2", "libGL", "libGLEW", "libX11", "libasound", "libpulse", "libwayland"})
    EXPECT_EQ(libs.find(lib), std::string::npos) << lib << " is linked:\n" << libs;
}

// A windowed run without the window module beside the binary ends with one line naming it.
TEST_F(RunnerTest, WindowWithoutItsModuleGivesOneErrorLine) {
  const fs::path lone = fs::path(dir_) / "lone" / "redline";
  fs::create_directories(lone.parent_path());
  std::error_code ec;
  // A hard link gives the binary a path of its own in a folder without the module, whereas a
  // symbolic link could be followed back to the real folder. Hard links cannot cross file systems,
  // and the scratch directory may be on another one, so the error is caught in `ec` and the file
  // is copied instead.
  fs::create_hard_link(REDLINE_BINARY, lone, ec);
  if (ec) fs::copy_file(REDLINE_BINARY, lone);
  const std::string errFile = dir_ + "/lone.txt";
  // Leaving out --headless is what asks for a window. run() is no use here because it starts the
  // binary at its usual place.
  const std::string cmd = "'" + lone.string() + "' --scene hello --seconds 1 --data-dir " + dir_ + "/data 2>" + errFile;
  const int status = std::system(cmd.c_str());
  std::ifstream in(errFile);
  const std::string err((std::istreambuf_iterator<char>(in)), {});
  // This failure is expected to give code 1, unlike the 2 for bad command lines, input scripts and
  // scenes.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << err;
  EXPECT_EQ(lines(err), 1) << err;
  // The full path is compared, which shows that the module is looked for beside the running binary
  // and not in the working directory.
  EXPECT_NE(err.find("cannot load the window module " + (lone.parent_path() / "redline-window.so").string()),
            std::string::npos)
      << err;
}

}  // namespace
