// The windowed game end to end: renders scenes in a real window (under Xvfb
// with Mesa's software OpenGL when there is no display) and checks the
// pictures by colour regions: the renderer's test scene (sky, ground, shapes,
// shadow and HUD) and the sandbox ridden at full throttle (sky, ground, the
// bike and its live speedometer, against the same scene at rest); and a
// window size chosen in the menu's display settings, applied at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/platform/Prefs.h"
#include "engine/render/ColorSpace.h"
#include "engine/render/TextureImage.h"
#include "game/common/PrefsKeys.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

bool onPath(const char* tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

struct Picture {
  int w = 0, h = 0;                 // px
  std::vector<unsigned char> rgb;   // w * h * 3
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
  // Pixels in the box [x0, x1) x [y0, y1) for which `pred(r, g, b)` holds.
  template <class F>
  int count(int x0, int y0, int x1, int y1, F pred) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = at(x, y);
        n += pred(p[0], p[1], p[2]) ? 1 : 0;
      }
    return n;
  }
  // Mean colour of a box.
  void mean(int x0, int y0, int x1, int y1, double out[3]) const {
    out[0] = out[1] = out[2] = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 3; ++c) out[c] += at(x, y)[c];
    double n = static_cast<double>(x1 - x0) * (y1 - y0);
    for (int c = 0; c < 3; ++c) out[c] /= n;
  }
};

class WindowScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("redline_shot_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Renders `scene` for `seconds`, with the input script `input` (JSON text) when given; fills `pic` or fails the test.
  void render(const std::string& scene, double seconds, Picture& pic, const std::string& input = "",
              const std::string& gameArgs = "") {
    const std::string tag = std::to_string(++runs);
    std::string out = (dir / ("shot" + tag + ".png")).string();
    std::string inputArg;
    if (!input.empty()) {
      fs::path file = dir / ("input" + tag + ".json");
      std::ofstream(file) << input;
      inputArg = " --input '" + file.string() + "'";
    }
    std::string cmd;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      if (!onPath("xvfb-run") || !onPath("Xvfb")) GTEST_SKIP() << "no display and Xvfb is not installed (scripts/setup installs xvfb)";
      cmd = "xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' ";
    }
    // The system's GL and D-Bus libraries leak a little at exit from modules
    // already unloaded by then, which the leak checker cannot attribute: leak
    // checks stay with the headless tests, which cover our own code.
    cmd += "env LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 '" + std::string(REDLINE_BINARY) + "' --scene " + scene + " --seconds " +
           std::to_string(seconds) + inputArg + gameArgs + " --screenshot '" + out + "' --data-dir '" + dir.string() + "' > '" +
           (dir / "log.txt").string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    ASSERT_EQ(rc, 0) << cmd << "\n" << readLog();
    int n = 0;
    unsigned char* data = stbi_load(out.c_str(), &pic.w, &pic.h, &n, 3);
    ASSERT_NE(data, nullptr) << "no picture written\n" << readLog();
    pic.rgb.assign(data, data + static_cast<size_t>(pic.w) * pic.h * 3);
    stbi_image_free(data);
  }
  std::string readLog() const {
    std::ifstream in(dir / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir;
  int runs = 0;  // renders so far, naming their files
};

TEST_F(WindowScreenshot, RenderTestSceneShowsSkyGroundShapesShadowAndHud) {
  Picture p;
  render("render_test", 1.0, p);
  if (HasFatalFailure() || IsSkipped()) return;
  ASSERT_EQ(p.w, 1280);
  ASSERT_EQ(p.h, 720);
  auto blueSky = [](int r, int g, int b) { return b > 170 && b > r + 40 && b > g + 10; };
  auto green = [](int r, int g, int b) { return g > r + 40 && g > b + 40; };
  auto red = [](int r, int g, int b) { return r > 130 && g < 70 && b < 70; };
  auto blue = [](int r, int g, int b) { return b > 130 && r < 70 && g < 110; };
  auto yellow = [](int r, int g, int b) { return r > 190 && g > 160 && b < 90; };
  // Sky across the top (left of the button), ground across the lower middle.
  EXPECT_GT(p.count(0, 20, 1000, 140, blueSky), 0.95 * 1000 * 120);
  EXPECT_GT(p.count(420, 450, 1000, 560, green), 0.95 * 580 * 110);
  // The red box on the left, the blue ball on the right of the centre.
  EXPECT_GT(p.count(430, 300, 560, 400, red), 0.8 * 130 * 100);
  EXPECT_GT(p.count(730, 290, 810, 360, blue), 0.8 * 80 * 70);
  EXPECT_EQ(p.count(0, 0, 1280, 720, blue), p.count(600, 200, 900, 420, blue));  // nowhere else
  // The ball's shadow falls on the ground beside it: darker than open ground.
  double shade[3], open[3];
  p.mean(680, 360, 700, 375, shade);
  p.mean(880, 440, 940, 470, open);
  EXPECT_LT(shade[1], 0.75 * open[1]);
  // The speed text: yellow glyphs on the dark panel at the bottom left, and no yellow
  // elsewhere (above and below the yellow ramp).
  int textPixels = p.count(30, 590, 370, 690, yellow);
  EXPECT_GT(textPixels, 2000);
  EXPECT_LT(textPixels, 0.5 * 340 * 100);  // glyphs, not a filled box
  EXPECT_GT(p.count(20, 580, 380, 700, [](int r, int g, int b) { return r + g + b < 80; }), 0.3 * 360 * 120);
  EXPECT_EQ(p.count(0, 0, 1280, 260, yellow), 0);
  EXPECT_EQ(p.count(0, 380, 1280, 560, yellow), 0);
}

// A colour texture read as sRGB and written back as sRGB keeps its brightness:
// shown texel for texel its mean is the picture's, and averaged down by the
// mipmaps it is the mean of its light (brighter than the mean of its encoded
// values, which a pipeline filtering encoded values would show).
TEST_F(WindowScreenshot, AnSrgbTextureKeepsItsBrightnessMagnifiedAndMinified) {
  engine::TextureImage checker;
  ASSERT_TRUE(engine::proceduralTexture("checker", checker));
  double encoded = 0, light = 0;
  const size_t texels = checker.rgba.size() / 4;
  for (size_t i = 0; i < texels; ++i) {
    encoded += checker.rgba[i * 4];
    light += engine::srgbToLinear(checker.rgba[i * 4] / 255.0f);
  }
  encoded /= texels;
  const double lightAsSeen = 255.0 * engine::linearToSrgb(static_cast<float>(light / texels));
  ASSERT_GT(lightAsSeen - encoded, 8);  // the texture tells the two pipelines apart

  Picture p;
  // Low quality: no bloom, whose glow over the light squares would brighten both halves.
  render("render_srgb_test", 0.2, p, "", " --low-quality");
  if (HasFatalFailure() || IsSkipped()) return;
  double magnified[3], minified[3];
  p.mean(100, 130, 556, 590, magnified);
  p.mean(724, 130, 1180, 590, minified);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(magnified[c], encoded, 3) << "channel " << c;
    EXPECT_NEAR(minified[c], lightAsSeen, 3) << "channel " << c;
  }
}

// The sandbox after 3 s of full throttle, compared with 3 s at rest. The chase
// camera keeps the bike in the lower middle; the speedometer of the bike's
// canvas sits in the lower right corner (Speed_Text centred at 1130, 605 and
// Gear_Text at 1130, 535 of the 1280x720 reference).
TEST_F(WindowScreenshot, SandboxAtFullThrottleShowsSkyGroundBikeAndALiveSpeedometer) {
  Picture rest, ride;
  render("sandbox", 3.0, rest);
  if (HasFatalFailure() || IsSkipped()) return;
  render("sandbox", 3.0, ride, R"([{"t": 0, "axis": "Vertical", "value": 1}])");
  if (HasFatalFailure()) return;
  ASSERT_EQ(ride.w, 1280);
  ASSERT_EQ(ride.h, 720);
  ASSERT_EQ(rest.w, ride.w);
  ASSERT_EQ(rest.h, ride.h);
  auto sky = [](int r, int, int b) { return b > 170 && b > r + 20; };
  auto dirt = [](int r, int g, int b) { return r > 110 && r > g + 15 && g > b + 15; };
  auto bikeGreen = [](int r, int g, int b) { return g > r + 50 && g > b + 80; };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  auto gearGreen = [](int r, int g, int b) { return g > 180 && r < 90 && b < 90; };

  // Sky above the horizon (left of the view and reset buttons), the dirt ground below it.
  EXPECT_GT(ride.count(0, 20, 1000, 110, sky), 0.95 * 1000 * 90);
  EXPECT_GT(ride.count(0, 250, 1280, 400, dirt), 0.9 * 1280 * 150);
  // The Enduro's green body under its rider in the lower middle, and nowhere far from it
  // (apart from the green gear digit of the speedometer).
  const int bike = ride.count(540, 360, 740, 640, bikeGreen);
  EXPECT_GT(bike, 300);
  EXPECT_EQ(ride.count(0, 0, 1280, 720, bikeGreen) - ride.count(482, 582, 538, 638, bikeGreen), bike);
  EXPECT_GT(rest.count(540, 360, 740, 640, bikeGreen), 300);

  // The speed text: white glyphs in its rectangle in both pictures ("0 km/h" at rest),
  // drawn differently once the bike rides.
  const int x0 = 565, y0 = 480, x1 = 715, y1 = 520;
  for (const Picture* p : {&rest, &ride}) {
    const int glyphs = p->count(x0, y0, x1, y1, white);
    EXPECT_GT(glyphs, 200);
    EXPECT_LT(glyphs, 0.4 * (x1 - x0) * (y1 - y0));  // glyphs, not a filled box
  }
  int changed = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char *a = rest.at(x, y), *b = ride.at(x, y);
      changed += white(a[0], a[1], a[2]) != white(b[0], b[1], b[2]) ? 1 : 0;
    }
  EXPECT_GT(changed, 80) << "the speed text reads the same as at rest";
  // The gear: a white "N" at rest, a green forward gear when riding.
  EXPECT_GT(rest.count(482, 582, 538, 638, white), 150);
  EXPECT_EQ(rest.count(482, 582, 538, 638, gearGreen), 0);
  EXPECT_GT(ride.count(482, 582, 538, 638, gearGreen), 150);
  EXPECT_EQ(ride.count(482, 582, 538, 638, white), 0);
}

TEST_F(WindowScreenshot, AWindowSizeChosenInTheDisplaySettingsIsAppliedAtOnceAndKept) {
  Picture p;
  // Settings, then display, then the next window size after 1280 x 720.
  render("Menu", 3.6, p, R"([{"t": 1.8, "click": "TapButton"}, {"t": 2.2, "click": "SettingsButton"},
                            {"t": 2.6, "click": "DisplayButton"}, {"t": 3.0, "click": "SizeButton"}])");
  if (HasFatalFailure() || IsSkipped()) return;
  EXPECT_EQ(p.w, 1366);
  EXPECT_EQ(p.h, 768);
  engine::Prefs prefs;
  ASSERT_TRUE(prefs.open((dir / "prefs.sqlite").string()));
  EXPECT_EQ(prefs.getString(game::keys::kDisplaySize), "1366x768");
  EXPECT_EQ(game::readDisplay(prefs).width, 1366);
}

}  // namespace
