// How the bike answers the lean keys at speed, on the flat street (no HUD
// buttons): the radius a held key turns the bike on, how far sideways a short
// tap moves it, and how soon it rides straight again once the key is let go.
// The figures of the handling model (docs/handling.md) are printed; a released
// key must leave the bike riding straight within half a second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"

namespace {

using engine::Vector3;

constexpr float kFrame = 1.0f / 60;

class BikeHandlingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
  }
  // The flat street afresh, the Enduro at rest on its south end.
  void load() {
    world = std::make_unique<engine::World>();
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(*world, "bike_flat", &err)) << err;
    bike = world->findObjectOfType<game::BikeControl>();
    ASSERT_NE(bike, nullptr);
  }
  void TearDown() override { engine::Input::instance().reset(); }

  static float heading(const Vector3& f) { return std::atan2(f.x, f.z) * engine::kRad2Deg; }
  float yaw() const { return heading(bike->transform().forward()); }
  // One frame holding the speed near `kmh` with the throttle (the speed unit is km/h).
  void frame(float kmh) {
    auto& in = engine::Input::instance();
    in.setAxis("Vertical", engine::mathf::clamp((kmh - bike->speed) / 4, -0.3f, 1.0f));
    in.beginFrame();
    world->frame(kFrame);
  }
  void ride(float kmh, float seconds) {
    for (int i = 0; i < std::lround(seconds / kFrame); ++i) frame(kmh);
  }
  void key(bool down) { engine::Input::instance().setPhysicalKey("right", down); }
  // Up to speed, riding straight north.
  void reach(float kmh) {
    for (int i = 0; i < 40 * 60 && bike->speed < kmh - 0.5f; ++i) frame(kmh + 10);
    ride(kmh, 2);
  }

  std::unique_ptr<engine::World> world;
  game::BikeControl* bike = nullptr;
};

struct Figures {
  float radius = 0;     // m, of the path while the key is held
  float tapSide = 0;    // m sideways 1 s after a 0.1 s tap began
  float tapSideLater = 0;  // m sideways 1.5 s after it began
  float straighten = 0; // s from letting go of a held key to a straight ride
};

TEST_F(BikeHandlingTest, HeldLeanTapAndReleaseAtSpeed) {
  for (float kmh : {60.0f, 75.0f, 90.0f}) {
    SCOPED_TRACE(std::to_string(kmh) + " km/h");
    load();
    Figures f;
    // A tap: the sideways offset from the line ridden before it, 1 s after the tap began.
    reach(kmh);
    const Vector3 p0 = bike->transform().position();
    const float h0 = yaw() * engine::kDeg2Rad;
    const Vector3 right0{std::cos(h0), 0, -std::sin(h0)};
    key(true);
    ride(kmh, 0.1f);
    key(false);
    ride(kmh, 0.9f);
    f.tapSide = Vector3::dot(bike->transform().position() - p0, right0);
    ride(kmh, 0.5f);
    f.tapSideLater = Vector3::dot(bike->transform().position() - p0, right0);
    ride(kmh, 1.5f);
    // A held key: the radius from the turn rate over its last second and a half.
    key(true);
    ride(kmh, 1.5f);
    const float y0 = yaw();
    const double t0 = world->time().time;
    ride(kmh, 1.5f);
    const float rate = engine::mathf::shortestDifference(y0, yaw()) / static_cast<float>(world->time().time - t0);
    f.radius = (kmh / 3.6f) / (std::fabs(rate) * engine::kDeg2Rad);
    // Let go: the time until the heading holds within 1 deg/s (over a tenth of a second).
    key(false);
    const double released = world->time().time;
    f.straighten = 99;
    for (int i = 0; i < 50; ++i) {
      const float before = yaw();
      ride(kmh, 0.1f);
      if (std::fabs(engine::mathf::shortestDifference(before, yaw())) < 0.1f) {
        f.straighten = static_cast<float>(world->time().time - released);
        break;
      }
    }
    EXPECT_LE(f.straighten, 0.5f) << "still turning after the key was let go";
    std::printf("handling %3.0f km/h: held radius %.1f m, 0.1 s tap sideways %.2f m after 1 s, %.2f m after 1.5 s, "
                "straight %.2f s after release\n",
                kmh, f.radius, f.tapSide, f.tapSideLater, f.straighten);
  }
}



}  // namespace
