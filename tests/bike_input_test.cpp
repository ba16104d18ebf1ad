// Rider input: the on-screen hold button's ramp, the control fill in simple
// mode (keyboard over buttons, per axis) and touch mode, crashed and
// AI-ridden bikes, and the manual gear keys.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/bike/BikeControl.h"
#include "game/bike/BikeInput.h"
#include "game/bike/Bike_Device_Controller.h"
#include "tests/bike_fixture.h"

using game::BikeControl;
using game::BikeInput;
using game::Bike_Device_Controller;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// --- the hold button ---------------------------------------------------------------

TEST(BikeButtonTest, RampFollowsDirectionAndClamps) {
  struct Case {
    const char* name;
    int direction;
    int heldFrames;      // frames with the pointer down
    int releasedFrames;  // frames after it went up
    float want;
  };
  // Expected values are frames x 0.05 x direction, then clamped. Released for 5 frames from 1
  // gives 1 - 5 x 0.05 = 0.75, and direction -2 held for 5 frames gives 5 x -0.1 = -0.5.
  const Case cases[] = {
      {"half way after 1/6 s", 1, 10, 0, 0.5f},
      {"held long stays at 1", 1, 100, 0, 1},
      {"released falls at 3 per second", 1, 100, 5, 0.75f},
      {"released to rest", 1, 100, 100, 0},
      {"negative button ramps down", -1, 10, 0, -0.5f},
      {"negative button held long stays at -1", -1, 100, 0, -1},
      {"negative button released", -1, 100, 100, 0},
      {"direction -2 ramps twice as fast", -2, 5, 0, -0.5f},
      {"direction 5 is clamped to -1..0 and never moves", 5, 30, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bike_Device_Controller b;
    b.direction = c.direction;
    b.OnPointerDown();
    for (int i = 0; i < c.heldFrames; ++i) b.ramp(kFrame);
    // Letting go does not change input by itself; only ramp() moves it. That is why the rows with
    // 0 released frames still read the value reached while held.
    b.OnPointerUp();
    for (int i = 0; i < c.releasedFrames; ++i) b.ramp(kFrame);
    EXPECT_NEAR(b.input, c.want, 1e-5);
  }
}

TEST(BikeButtonTest, FullPressTakesAThirdOfASecondAndInitializeResets) {
  // The direction is left at its default, which ramps upwards to 1.
  Bike_Device_Controller b;
  b.OnPointerDown();
  int frames = 0;
  // The exact comparison with 1 can end the loop only because the ramp clamps to the limit; a bare
  // sum of float steps could miss it. The bound of 100 frames turns a ramp that never arrives into
  // a failed check instead of a hang.
  while (b.input != 1.0f && frames < 100) {
    b.ramp(kFrame);
    ++frames;
  }
  // 20 steps of 0.05 make 1, but rounding can leave the sum just under it, so a 21st step is
  // allowed.
  EXPECT_GE(frames, 20);
  EXPECT_LE(frames, 21);
  EXPECT_TRUE(b.pressing);
  // Called while the button is still held at full: both the press and the ramped value must go at
  // once, without a pointer up or a falling ramp.
  b.InitializeInput();
  EXPECT_FALSE(b.pressing);
  EXPECT_EQ(b.input, 0);
}

TEST(BikeButtonTest, PointerOnTheWidgetHoldsTheButtonUntilItGoesUp) {
  engine::World world;
  engine::GameObject* canvas = world.createObject("Canvas");
  canvas->addComponent<engine::Canvas>();
  canvas->addComponent<engine::RectTransform>();
  engine::GameObject* widget = world.createObject("Throttle", canvas);
  widget->addComponent<engine::RectTransform>();  // 100 x 100 px in the middle of the 1280 x 720 canvas
  widget->addComponent<engine::Image>();
  auto* button = widget->addComponent<Bike_Device_Controller>();
  using Pointer = engine::UiPointerRouter::Pointer;
  engine::UiPointerRouter::route(world, Pointer{{10, 10}, true, true, false});  // down elsewhere
  engine::UiPointerRouter::route(world, Pointer{{10, 10}, false, false, true});
  EXPECT_FALSE(button->pressing);
  engine::UiPointerRouter::route(world, Pointer{{640, 360}, true, true, false});
  EXPECT_TRUE(button->pressing);
  world.frame(0.1f);
  EXPECT_NEAR(button->input, 0.3f, 1e-5);
  // Up anywhere releases the button the pointer went down on.
  engine::UiPointerRouter::route(world, Pointer{{900, 100}, false, false, true});
  EXPECT_FALSE(button->pressing);
  world.frame(0.06f);  // three physics steps: the ramp goes at the step's pace
  EXPECT_NEAR(button->input, 0.12f, 1e-5);
}

// --- the control fill ------------------------------------------------------------------

class BikeFillTest : public ::testing::Test {
 protected:
  // The input object is shared by the whole process, so keys and axes left by one test would
  // otherwise show up in the next.
  void SetUp() override { engine::Input::instance().reset(); }
  void TearDown() override { engine::Input::instance().reset(); }

  // All six buttons, wired to the bike; steering "down" and brake buttons ramp negative.
  void addButtons() {
    for (auto* b : {&hUp, &hDown, &vUp, &vDown, &jump, &nitro}) *b = std::make_unique<Bike_Device_Controller>();
    // The fill adds the two buttons of an axis, so the second of each pair has to deliver negative
    // values for the pair to work against each other.
    hDown->direction = -1;
    vDown->direction = -1;
    // The fixture keeps ownership of the buttons; the bike only gets their addresses. Replace the
    // buttons and the bike must be wired again.
    bike->fakeHorizontalUp = hUp.get();
    bike->fakeHorizontalDown = hDown.get();
    bike->fakeVerticalUp = vUp.get();
    bike->fakeVerticalDown = vDown.get();
    bike->fakeJump = jump.get();
    bike->fakeNitro = nitro.get();
  }
  // Runs one fill by itself, with no physics step or frame hook, so a check after it sees just
  // what the fill wrote.
  void fill() { BikeInput::fill(*bike, engine::Input::instance()); }

  std::unique_ptr<BikeControl> bike = std::make_unique<BikeControl>();  // the bike being filled
  std::unique_ptr<Bike_Device_Controller> hUp, hDown, vUp, vDown, jump, nitro;  // the six hold buttons
};

struct FillCase {
  const char* name;
  float h, v;                   // keyboard axes
  bool space, jumpButton, lshift;  // keys held and the virtual "Jump" button
  bool buttons;                 // the six on-screen buttons exist
  float hUp, hDown, vUp, vDown, jump, nitro;  // their ramped inputs
  bool shifting;                // a burst ran in the last step
  float steerBefore;
  float steer, accel;           // expected
  bool brake, shift;
};

TEST_F(BikeFillTest, SimpleModeKeyboardWinsPerAxisOverTheButtons) {
  const FillCase cases[] = {
      // name                                   h    v   spc  jmp  lsh  btn  hUp  hDn   vUp  vDn    jmp   nit  shf  st0   steer accel  brake  shift
      {"keyboard steering is rate limited",     1,   0,  0,   0,   0,   1,   0,   -1,   0,   0,     0,    0,   0,   0,    0.1f, 0,     false, false},
      {"buttons steer while the axis is idle",  0,   0,  0,   0,   0,   1,   1,   -0.3f, 0,  0,     0,    0,   0,   0.65f, 0.7f, 0,    false, false},
      {"opposite steering buttons cancel",      0,   0,  0,   0,   0,   1,   1,   -1,   0,   0,     0,    0,   0,   0.5f, 0.4f, 0,     false, false},
      {"no buttons, idle axis: steer eases back", 0, 0,  0,   0,   0,   0,   0,   0,    0,   0,     0,    0,   0,   0.3f, 0.2f, 0,     false, false},
      {"keyboard throttle wins over buttons",   0,   0.6f, 0, 0,   0,   1,   0,   0,    1,   0,     0,    0,   0,   0,    0,    0.6f,  false, false},
      {"throttle buttons add up",               0,   0,  0,   0,   0,   1,   0,   0,    1,   -0.25f, 0,   0,   0,   0,    0,    0.75f, false, false},
      {"space reads the Jump button",           0,   0,  1,   1,   0,   1,   0,   0,    0,   0,     0,    0,   0,   0,    0,    0,     true,  false},
      {"space without Jump: no brake",          0,   0,  1,   0,   0,   1,   0,   0,    0,   0,     1,    0,   0,   0,    0,    0,     false, false},
      {"hand-brake button at full",             0,   0,  0,   0,   0,   1,   0,   0,    0,   0,     1,    0,   0,   0,    0,    0,     true,  false},
      {"hand-brake button short of full",       0,   0,  0,   0,   0,   1,   0,   0,    0,   0,     0.99f, 0,   0,   0,    0,    0,     false, false},
      {"left shift is nitro, button ignored",   0,   0,  0,   0,   1,   1,   0,   0,    0.5f, 0,    0,    1,   0,   0,    0,    0.5f,  false, true},
      {"full nitro button opens the throttle",  0,   0.4f, 0, 0,   0,   1,   0,   0,    0,   0,     0,    1,   0,   0,    0,    1,     false, true},
      {"part nitro during a burst: throttle",   0,   0,  0,   0,   0,   1,   0,   0,    0.2f, 0,    0,    0.5f, 1,  0,    0,    0.5f,  false, false},
      {"part nitro, no burst: buttons' throttle", 0, 0,  0,   0,   0,   1,   0,   0,    0.2f, 0,    0,    0.5f, 0,  0,    0,    0.2f,  false, false},
      {"keys alone without any button",         -1,  -1, 0,   0,   1,   0,   0,   0,    0,   0,     0,    0,   0,   -0.95f, -1,  -1,    false, true},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    bike = std::make_unique<BikeControl>();
    hUp.reset(); hDown.reset(); vUp.reset(); vDown.reset(); jump.reset(); nitro.reset();
    if (c.buttons) {
      addButtons();
      hUp->input = c.hUp;
      hDown->input = c.hDown;
      vUp->input = c.vUp;
      vDown->input = c.vDown;
      jump->input = c.jump;
      nitro->input = c.nitro;
    }
    engine::Input& in = engine::Input::instance();
    in.reset();
    in.setAxis("Horizontal", c.h);
    in.setAxis("Vertical", c.v);
    in.setKey("space", c.space);
    in.setButton("Jump", c.jumpButton);
    in.setKey("left shift", c.lshift);
    in.beginFrame();
    bike->shifting = c.shifting;
    bike->steer = c.steerBefore;
    bike->brake = !c.brake;  // stale values the fill must overwrite
    bike->shift = !c.shift;
    bike->accel = 0.123f;
    fill();
    EXPECT_NEAR(bike->steer, c.steer, 1e-6);
    EXPECT_NEAR(bike->accel, c.accel, 1e-6);
    EXPECT_EQ(bike->brake, c.brake);
    EXPECT_EQ(bike->shift, c.shift);
  }
}

// Everything that could command the bike is on: full throttle and nitro buttons, the steering
// axis, left shift, and old values in the bike itself.
TEST_F(BikeFillTest, CrashedSimpleBikeGetsNoCommands) {
  addButtons();
  vUp->input = 1;
  nitro->input = 1;
  engine::Input::instance().setAxis("Horizontal", 1);
  engine::Input::instance().setKey("left shift", true);
  engine::Input::instance().beginFrame();
  bike->crash = true;
  bike->steer = 0.8f;
  bike->accel = 1;
  bike->brake = true;
  bike->shift = true;
  fill();
  // The crash drops steering straight to 0; the usual limit of 0.1 per step would have left 0.7.
  EXPECT_EQ(bike->steer, 0);
  EXPECT_EQ(bike->accel, 0);
  EXPECT_FALSE(bike->brake);
  EXPECT_FALSE(bike->shift);
}

TEST_F(BikeFillTest, TouchModeUsesTheTouchFieldsAndIgnoresKeysAndCrash) {
  struct Case {
    const char* name;
    float fwd, back, steerAmount, steerBefore;
    float accel, steer;
  };
  // Forward and back are not summed as the buttons are: 0.7 with -0.4 gives 0.7, not 0.3. Steering
  // from -0.45 to -0.5 is a gap of 0.05, less than the 0.07 step, so it lands on the target
  // without overshooting.
  const Case cases[] = {
      {"forward wins", 0.7f, -0.4f, 0, 0, 0.7f, 0},
      {"back when forward is 0", 0, -0.4f, 0, 0, -0.4f, 0},
      {"steering moves 0.07 per step", 0, 0, 1, 0, 0, 0.07f},
      {"steering snaps when close", 0, 0, -0.5f, -0.45f, 0, -0.5f},
  };
  engine::Input& in = engine::Input::instance();
  // Held for all rows. If touch mode read the keyboard, accel and steer would be pulled towards 1
  // and shift would turn true.
  in.setAxis("Horizontal", 1);
  in.setAxis("Vertical", 1);
  in.setKey("left shift", true);
  in.beginFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bike = std::make_unique<BikeControl>();
    bike->controlMode = BikeControl::ControlMode::touch;
    bike->crash = true;  // nothing is forced in touch mode
    bike->accelFwd = c.fwd;
    bike->accelBack = c.back;
    bike->steerAmount = c.steerAmount;
    bike->steer = c.steerBefore;
    bike->brake = true;  // written by the camera's controls; kept
    bike->shift = false;
    fill();
    EXPECT_NEAR(bike->accel, c.accel, 1e-6);
    EXPECT_NEAR(bike->steer, c.steer, 1e-6);
    EXPECT_TRUE(bike->brake);
    EXPECT_FALSE(bike->shift);
  }
}

// Live, the fill clears all four commands and the player's throttle axis does not get through. In
// a replay the values already in the bike must survive, since the fill would otherwise wipe what
// is being shown.
TEST_F(BikeFillTest, AiRiddenBikeIsZeroedUnlessShownInAReplay) {
  for (bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replay" : "live");
    bike = std::make_unique<BikeControl>();
    bike->isAIControlled = true;
    bike->showingReplay = replay;
    bike->accel = 0.5f;
    bike->steer = -0.5f;
    bike->brake = true;
    bike->shift = true;
    engine::Input::instance().setAxis("Vertical", 1);
    fill();
    EXPECT_EQ(bike->accel, replay ? 0.5f : 0.0f);
    EXPECT_EQ(bike->steer, replay ? -0.5f : 0.0f);
    EXPECT_EQ(bike->brake, replay);
    EXPECT_EQ(bike->shift, replay);
  }
}

TEST_F(BikeFillTest, UnknownModeWritesNothing) {
  // A value that is neither simple nor touch. The axis at -1 and the preset accel and brake show
  // that the fill neither reads input nor falls back to zeroing.
  bike->controlMode = static_cast<BikeControl::ControlMode>(3);
  bike->accel = 0.5f;
  bike->brake = true;
  engine::Input::instance().setAxis("Vertical", -1);
  fill();
  EXPECT_EQ(bike->accel, 0.5f);
  EXPECT_TRUE(bike->brake);
}

TEST_F(BikeFillTest, ThrottleButtonHeldFromRestFeedsAccelEachStepAndATapNeverBrakes) {
  addButtons();
  vUp->OnPointerDown();
  jump->OnPointerDown();
  float lastAccel = 0;
  // 15 frames bring both buttons to 0.75. The throttle is still climbing, so accel must grow on
  // each step, and the hand brake stays below the full press it needs.
  for (int frame = 0; frame < 15; ++frame) {  // 0.25 s: the hand brake is only tapped
    vUp->ramp(kFrame);
    jump->ramp(kFrame);
    fill();
    EXPECT_GT(bike->accel, lastAccel);
    EXPECT_FLOAT_EQ(bike->accel, vUp->input);
    EXPECT_FALSE(bike->brake);
    lastAccel = bike->accel;
  }
  jump->OnPointerUp();
  // The throttle reaches 1 after about 5 of these frames and stays clamped there, while the
  // released hand brake sinks from 0.75 to 0.25.
  for (int frame = 0; frame < 10; ++frame) {
    vUp->ramp(kFrame);
    jump->ramp(kFrame);
    fill();
    EXPECT_FALSE(bike->brake);
  }
  EXPECT_FLOAT_EQ(bike->accel, 1);
}

// --- manual gear keys -----------------------------------------------------------------

class BikeGearKeysTest : public bike_test::BikeFixture {
 protected:
  // Presses and releases `key` at level time `t`, the clock the shift delay is measured on. The
  // key is set before beginFrame so that the frame update that follows sees a new press; the
  // release at the end lets the next call count as a new press too.
  void press(const char* key, double t) {
    engine::Input& in = engine::Input::instance();
    in.setKey(key, true);
    in.beginFrame();
    world.time().timeSinceLevelLoad = t;
    frameBike(kFrame);
    in.setKey(key, false);
    in.beginFrame();
    frameBike(kFrame);  // held or released keys do not shift again
  }
};

TEST_F(BikeGearKeysTest, PageUpAndDownShiftAManualBikeOncePerPressWithinTheDelay) {
  // The keys need both settings: control of the bike, and manual gears, which are set before the
  // bike is activated.
  load(bike_test::enduroScene({{"activeControl", true}}), bike_test::manualGears);
  press("page up", 0);
  EXPECT_EQ(bike->currentGear, 1);
  EXPECT_FALSE(bike->NeutralGear);
  press("page up", 0.5);  // within the second after an up-shift
  EXPECT_EQ(bike->currentGear, 1);
  // 1.2 s after the shift at time 0. The refused press at 0.5 did not restart the delay, or this
  // one would come only 0.7 s later and be refused as well.
  press("page up", 1.2);
  EXPECT_EQ(bike->currentGear, 2);
  press("page down", 2.5);
  EXPECT_EQ(bike->currentGear, 1);
  // One sound for each shift that took place: up, up, down. The refused press is silent.
  EXPECT_EQ(gearSounds(), 3u);

  // Both keys in one frame: up first, then down is held off by the up-shift's delay.
  engine::Input& in = engine::Input::instance();
  in.setKey("page up", true);
  in.setKey("page down", true);
  in.beginFrame();
  world.time().timeSinceLevelLoad = 5;
  frameBike(kFrame);
  // From gear 1 the up-shift gives 2; had the down-shift also been taken, the bike would be back
  // in 1.
  EXPECT_EQ(bike->currentGear, 2);
}

TEST_F(BikeGearKeysTest, KeysIgnoredWithAutomaticGearsOrWithoutControl) {
  // One flag sets both conditions, so each run has a single reason to ignore the keys: automatic
  // gears with control, then manual gears without it.
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic ? "automatic" : "manual, no control");
    load(bike_test::enduroScene({{"activeControl", automatic}}),
         [&](game::BikeControl& b) { b.bikeSetting.automaticGear = automatic; });
    const int gear = bike->currentGear;
    const bool neutral = bike->NeutralGear;
    // The presses are 10 s apart, far beyond the shift delay, so the delay cannot be what holds
    // the gear.
    press("page up", 10);
    press("page down", 20);
    EXPECT_EQ(bike->currentGear, gear);
    EXPECT_EQ(bike->NeutralGear, neutral);
    EXPECT_EQ(gearSounds(), 0u);
  }
}

}  // namespace
