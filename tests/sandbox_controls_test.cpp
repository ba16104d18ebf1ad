// The sandbox's touch-style control panel, headless: each of the six hold
// buttons is the top-most widget at its own centre, is the button the bike's
// BikeControl refers to, ramps to its direction while the pointer holds it
// and drives the bike's throttle, brake, steering, hand brake or nitro; and
// the bike's speedometer is the one the chase camera writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/GameComponents.h"
#include "game/bike/BikeControl.h"
#include "game/bike/Bike_Device_Controller.h"
#include "game/camera/BikeCamera.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SandboxControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    engine::Input::instance().reset();
    engine::Canvas::setScreenSize(1280, 720);
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::load(world, "sandbox", &err)) << err;
    engine::GameObject* o = world.findByPath("Enduro");
    ASSERT_NE(o, nullptr);
    bike = o->getComponent<game::BikeControl>();
    ASSERT_NE(bike, nullptr);
    run(0.5);  // set up and settled on the ground
  }
  void TearDown() override { engine::Input::instance().reset(); }

  // Frames with the pointer at `at`, held or not, the way the runners route it.
  void run(double seconds, engine::Vector2 at = {}, bool held = false) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) {
      engine::UiPointerRouter::route(world, {at, held && !wasHeld, held, !held && wasHeld});
      wasHeld = held;
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
    }
  }

  engine::World world;
  game::BikeControl* bike = nullptr;
  bool wasHeld = false;  // the pointer was held in the last frame
};

TEST_F(SandboxControlsTest, EachHoldButtonUnderThePointerDrivesItsBikeInput) {
  using Ref = engine::Handle<game::Bike_Device_Controller> game::BikeControl::*;
  struct Case {
    const char* object;                                  // the button's object under /Controls
    Ref ref;                                             // the BikeControl field that refers to it
    float held;                                          // its input once fully pressed
    std::function<bool(const game::BikeControl&)> acts;  // what the bike does while it is held
  };
  const Case cases[] = {
      {"Throttle", &game::BikeControl::fakeVerticalUp, 1, [](const auto& b) { return b.accel == 1; }},
      {"Brake", &game::BikeControl::fakeVerticalDown, -1,
       // braking, or once stopped backing away in reverse (where the brake input drives)
       [](const auto& b) { return b.accel == -1 || (b.Backward && b.currentGear == 0 && b.accel == 1); }},
      {"SteerRight", &game::BikeControl::fakeHorizontalUp, 1, [](const auto& b) { return b.steer == 1; }},
      {"SteerLeft", &game::BikeControl::fakeHorizontalDown, -1, [](const auto& b) { return b.steer == -1; }},
      {"HandBrake", &game::BikeControl::fakeJump, 1, [](const auto& b) { return b.brake; }},
      {"Nitro", &game::BikeControl::fakeNitro, 1, [](const auto& b) { return b.shift && b.accel == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    engine::GameObject* button = world.findByPath(std::string("Controls/") + c.object);
    ASSERT_NE(button, nullptr);
    auto* hold = button->getComponent<game::Bike_Device_Controller>();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ((bike->*c.ref).get(), hold);
    engine::UiRect rect;
    ASSERT_TRUE(engine::rectOf(*button, rect));
    const engine::Vector2 centre = rect.toCanvas.apply({rect.x + rect.width / 2, rect.y + rect.height / 2});
    EXPECT_EQ(world.system<engine::UiPointerRouter>().handlerAt(centre), button);

    run(0.5, centre, true);
    EXPECT_TRUE(hold->pressing);
    EXPECT_EQ(hold->input, c.held);
    EXPECT_TRUE(c.acts(*bike));
    run(0.5, centre, false);
    EXPECT_FALSE(hold->pressing);
    EXPECT_EQ(hold->input, 0);
  }
}

TEST_F(SandboxControlsTest, TheChaseCameraFollowsTheBikeAndWritesItsOwnSpeedometer) {
  auto* cam = world.findObjectOfType<game::BikeCamera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->target.get(), bike->gameObject());
  engine::GameObject* speed = world.findByPath("Enduro/Canvas/Speed_Text");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(cam->BikeUI.speedText.get(), speed->getComponent<engine::Text>());
  EXPECT_NE(cam->BikeUI.GearText.get(), nullptr);
  EXPECT_NE(cam->BikeUI.tachometerNeedle.get(), nullptr);
  EXPECT_NE(cam->BikeUI.barShiftGUI.get(), nullptr);
  EXPECT_EQ(cam->BikeUI.speedText->text, "0 km/h");

  engine::Input::instance().setAxis("Vertical", 1);
  run(2);
  EXPECT_GT(bike->speed, 1);
  EXPECT_EQ(cam->BikeUI.speedText->text, std::to_string(static_cast<int>(bike->speed)) + " km/h");
  // Behind the bike and looking along its heading.
  const engine::Vector3 toBike = bike->transform().position() - cam->transform().position();
  EXPECT_GT(engine::Vector3::dot(toBike, bike->transform().forward()), 2);
  EXPECT_GT(engine::Vector3::dot(cam->transform().forward(), bike->transform().forward()), 0.8f);
}

}  // namespace
