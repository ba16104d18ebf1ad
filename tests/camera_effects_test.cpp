// The chase camera's framing effects against speed, reverse, the countdown
// and the finish, and the three look-at cameras.
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/camera/BikeCamera.h"
#include "game/race/Camera_SE.h"
#include "game/race/Camera_SE_Mod.h"
#include "game/camera/Custom_LookAt.h"
#include "game/camera/RearLookAt.h"
#include "game/camera/followCam.h"
#include "game/race/Race_Manager.h"
#include "tests/bike_fixture.h"

using engine::Quaternion;
using engine::Vector3;
using game::Camera_SE;
using bcVars = game::Camera_SE::bcVars;

namespace {

// Compares the four framing fields as plain numbers, angles included, so a yAngle of 360 does not
// match 0. Callers that accept whole turns go through shortestDifference instead.
void expectFraming(const bcVars& got, const bcVars& want, const std::string& what) {
  EXPECT_NEAR(got.distance, want.distance, 1e-4f) << what;
  EXPECT_NEAR(got.height, want.height, 1e-4f) << what;
  EXPECT_NEAR(got.Angle, want.Angle, 1e-4f) << what;
  EXPECT_NEAR(got.yAngle, want.yAngle, 1e-4f) << what;
}

class CameraEffectsTest : public bike_test::BikeFixture {
 protected:
  // bcVars is filled in the order distance, height, Angle, yAngle. Slow and top differ in all four
  // fields, so a field left out of the blend shows up.
  const bcVars slow{4, 1, 15, 0};
  const bcVars top{8, 2, 5, 10};
  const bcVars reverse{6, 3, 30, 180};
  const bcVars finish{3, 0.5f, 10, 10};

  // The Enduro with a chase camera carrying the framing effects (and, with `mod`, the countdown framings).
  void loadCamera(bool mod = false) {
    // Must run first in each test: it loads the scene and fills the pointers that setFraming and
    // frame use. Those stay null until then, and mod_ stays null unless `mod` is true.
    nlohmann::json scene = bike_test::enduroScene();
    auto v = [](const bcVars& b) {
      return nlohmann::json{{"distance", b.distance}, {"height", b.height}, {"Angle", b.Angle}, {"yAngle", b.yAngle}};
    };
    nlohmann::json comps = {{{"type", "Camera"}},
                            {{"type", "BikeCamera"}, {"target", "/Enduro"}},
                            {{"type", "Camera_SE"},
                             {"slowValues", v(slow)},
                             {"permanentValues", v(top)},
                             {"reverseValues", v(reverse)},
                             {"finishValues", v(finish)}}};
    if (mod) {
      // The race manager is disabled, so its own hooks do not run the countdown; the tests set
      // raceStarted and startIndex by hand.
      scene["objects"].push_back({{"name", "RM"}, {"components", {{{"type", "Race_Manager"}, {"enabled", false}}}}});
      comps.push_back({{"type", "Camera_SE_Mod"},
                       {"theRM", "/RM"},
                       {"moddedSmoothSpeed", 2},
                       {"moddedStartValues", {v({1, 1, 1, 1}), v({2, 2, 2, 2}), v({3, 3, 3, 3})}}});
    }
    scene["objects"].push_back({{"name", "MainCamera"}, {"components", comps}});
    load(scene);
    // This frame must come before the lookups below: thisBC, theBike and the values taken at start
    // are checked or used right after it.
    world.frame(1.0f / 60);  // start-up
    cse = world.findObjectOfType<Camera_SE>();
    ASSERT_NE(cse, nullptr);
    cam = cse->thisBC.get();
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cse->theBike.get(), bike);
    rm = world.findObjectOfType<game::Race_Manager>();
    mod_ = world.findObjectOfType<game::Camera_SE_Mod>();
  }
  // Writes the chase camera's own fields, which are the starting point for the next easing step
  // and what current() is compared against.
  void setFraming(const bcVars& b) {
    cam->distance = b.distance;
    cam->height = b.height;
    cam->Angle = b.Angle;
    cam->yAngle = b.yAngle;
  }
  // One frame of the effects alone, `dt` long, with the bike at `speed`.
  void frame(float speed, float dt = 0.05f) {
    bike->speed = speed;
    world.time().deltaTime = dt;
    // The countdown component goes first because it swaps slowValues and smoothSpeed on cse, which
    // then uses them in the same frame. Only these two hooks are called, so no other component's
    // hook changes the speed or framing in between.
    if (mod_) mod_->onFrame();
    cse->onFrame();
  }

  Camera_SE* cse = nullptr;
  game::BikeCamera* cam = nullptr;
  game::Race_Manager* rm = nullptr;
  game::Camera_SE_Mod* mod_ = nullptr;
};

TEST_F(CameraEffectsTest, FramingBlendsWithSpeedBetweenSlowAndTop) {
  loadCamera();
  EXPECT_FLOAT_EQ(cse->topBikeSpeed, bike->bikeSetting.LimitForwardSpeed);  // taken from the bike at start
  // A round top speed makes the share simply speed / 100, capped at 1 for the 150 case.
  cse->topBikeSpeed = 100;
  struct Case {
    float speed;
    float u;  // share of the top-speed framing
  } cases[] = {{50, 0.5f}, {100, 1}, {150, 1}, {4.5f, 0.045f}};
  for (const Case& c : cases) {
    // Starting from zero shows that the blend ignores the previous framing. At 4.5 the share is
    // 4.5 / 100 = 0.045, not measured from the threshold of 4, so distance is 4 + 4 x 0.045 =
    // 4.18.
    setFraming({0, 0, 0, 0});
    frame(c.speed);
    auto mix = [&](float a, float b) { return a + (b - a) * c.u; };
    expectFraming(cse->current(),
                  {mix(slow.distance, top.distance), mix(slow.height, top.height), mix(slow.Angle, top.Angle),
                   mix(slow.yAngle, top.yAngle)},
                  "speed " + std::to_string(c.speed));
  }
  // At exactly 4 nothing changes.
  const bcVars odd{9, 9, 9, 9};
  // The blend applies above 4 and the easing below it, so a framing that belongs to neither must
  // survive untouched.
  setFraming(odd);
  frame(4);
  expectFraming(cse->current(), odd, "speed 4");
}

TEST_F(CameraEffectsTest, SlowingDownJumpsWithTheBlendThenEasesToTheSlowFraming) {
  loadCamera();
  cse->topBikeSpeed = 100;
  // Share 0.1 gives distance 4 + (8 - 4) x 0.1 = 4.4; at speed 5 the share is 0.05 and distance
  // drops straight to 4.2.
  frame(10);
  const bcVars at10 = cse->current();
  EXPECT_NEAR(at10.distance, 4.4f, 1e-4f);
  frame(5);
  EXPECT_NEAR(cse->current().distance, 4.2f, 1e-4f);  // no easing above 4
  // Below 4 it eases at rate 10 per second: a 0.05 s frame covers half the gap.
  const bcVars before = cse->current();
  // Distance goes from 4.2 to 4.1 here, half way to the slow value of 4.
  frame(3, 0.05f);
  expectFraming(cse->current(),
                {(before.distance + slow.distance) / 2, (before.height + slow.height) / 2,
                 (before.Angle + slow.Angle) / 2, (before.yAngle + slow.yAngle) / 2},
                "one easing frame");
  // Each frame halves what is left, so 40 of them bring every field well within the tolerance.
  for (int i = 0; i < 40; ++i) frame(3);
  expectFraming(cse->current(), slow, "eased in");
}

TEST_F(CameraEffectsTest, ReversingWinsOverTheSpeedRulesOnlyWithThrottle) {
  loadCamera();
  cse->topBikeSpeed = 100;
  bike->Backward = true;
  bike->accel = 1;
  setFraming(slow);
  // By speed alone 100 would give the top framing, so reaching the reverse values proves which
  // rule wins.
  frame(100, 1.0f);  // t = 10 x 1 clamps to 1: the reverse framing at once
  expectFraming(cse->current(), reverse, "reversing at speed 100");
  // Backward without throttle (accel 0, or the brake) is framed by speed.
  for (float accel : {0.0f, -1.0f}) {
    bike->accel = accel;
    frame(50);
    // Half way between slow and top. Distance 6 is also the reverse distance, so it is the other
    // three fields that tell the two rules apart.
    expectFraming(cse->current(), {6, 1.5f, 10, 5}, "Backward, accel " + std::to_string(accel));
  }
  // Reverse framing eases as plain values: a yAngle of 350 towards 180 goes down, not through 360.
  bike->accel = 1;
  cam->yAngle = 350;
  // Speed 0 would otherwise ease towards the slow yAngle of 0 and give 175; reversing gives (350 +
  // 180) / 2 = 265.
  frame(0, 0.05f);
  EXPECT_NEAR(cam->yAngle, 265, 1e-3f);
}

TEST_F(CameraEffectsTest, FinishFramingEasesFiveTimesFasterAndTurnsTheShortWay) {
  loadCamera();
  cse->finishEffect = true;
  setFraming({5, 1.5f, 20, 350});
  frame(120, 0.01f);  // t = 0.01 x 10 x 5 = 0.5
  expectFraming(cse->current(), {4, 1, 15, 360}, "half way, yAngle 350 -> 10 through 0");
  frame(120, 0.01f);
  // The angle is not wrapped back after passing 360: from 360 the short way to 10 is +10, and half
  // of that gives 365.
  EXPECT_NEAR(cam->yAngle, 365, 1e-3f);
  // The finish wins over reverse and speed.
  bike->Backward = true;
  bike->accel = 1;
  // Twenty halvings settle the framing. Distance must end at 3, where reverse would give 6 and
  // speed 8.
  for (int i = 0; i < 20; ++i) frame(200, 0.01f);
  EXPECT_NEAR(cam->distance, finish.distance, 1e-4f);
  // yAngle settles near 370 rather than 10, so it is compared modulo 360.
  EXPECT_NEAR(engine::mathf::shortestDifference(cam->yAngle, finish.yAngle), 0, 1e-3f);
}

TEST_F(CameraEffectsTest, CountdownNumbersEachGetTheirFramingUntilTheStart) {
  loadCamera(true);
  ASSERT_NE(rm, nullptr);
  ASSERT_NE(mod_, nullptr);
  EXPECT_EQ(mod_->theCSE.get(), cse);
  expectFraming(mod_->originalValues, slow, "saved at start");
  EXPECT_FLOAT_EQ(mod_->origSmoothSpeed, 10);

  rm->raceStarted = false;
  for (int shown : {3, 2, 1}) {
    // The number shown picks entry shown - 1 of moddedStartValues: 3 takes the last entry, 1 the
    // first. Each entry holds its own number in all fields, hence the k comparisons.
    rm->startIndex = shown;
    const float k = static_cast<float>(shown);
    // Reset on each pass so the eased result depends on this number alone: for 3 it is 0.2 x 3 =
    // 0.6.
    setFraming({0, 0, 0, 0});
    frame(0, 0.1f);  // slow: eases at moddedSmoothSpeed 2, so 0.2 of the way
    expectFraming(cse->slowValues, {k, k, k, k}, "countdown " + std::to_string(shown));
    EXPECT_FLOAT_EQ(cse->smoothSpeed, 2);
    expectFraming(cse->current(), {0.2f * k, 0.2f * k, 0.2f * k, 0.2f * k}, "eased at the modded rate");
  }
  rm->raceStarted = true;
  // Once the race has started, the values saved at start are put back, both the framing and the
  // rate.
  frame(0);
  expectFraming(cse->slowValues, slow, "after Go!");
  EXPECT_FLOAT_EQ(cse->smoothSpeed, 10);

  // After the finish: raceStarted is false again with the countdown still on 1.
  rm->raceStarted = false;
  cse->finishEffect = true;
  setFraming({0, 0, 0, 0});
  // The finish still aims at finishValues although slowValues is swapped; only the rate is
  // affected. At the original rate of 10 the factor would be 2.5 and the finish framing would be
  // reached at once.
  frame(0, 0.05f);  // 5 x moddedSmoothSpeed x 0.05 = 0.5
  expectFraming(cse->slowValues, {1, 1, 1, 1}, "entry 0 back after the finish");
  EXPECT_NEAR(cam->distance, finish.distance * 0.5f, 1e-4f);
}

TEST_F(CameraEffectsTest, CountdownNumberWithoutAFramingIsOneErrorLineAndNoChange) {
  loadCamera(true);
  // With two entries left, countdown 3 asks for index 2, one past the end.
  mod_->moddedStartValues.resize(2);
  rm->raceStarted = false;
  rm->startIndex = 3;
  const bcVars before = cse->slowValues;
  // Capturing begins after loading, so start-up messages are not counted. The two frames after it
  // show that the error is logged once, not per frame.
  engine::LogCapture log;
  frame(0);
  frame(0);
  expectFraming(cse->slowValues, before, "unchanged");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].error);
  EXPECT_NE(log.lines()[0].text.find("countdown 3"), std::string::npos) << log.lines()[0].text;
}

class LookAtTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  engine::World world;
};

TEST_F(LookAtTest, FollowCamLooksAtItsTargetAndZoomsOneStepPerShownFrame) {
  engine::GameObject* bike = world.createObject("Bike");
  bike->transform().setPosition({10, 0, 10});
  engine::GameObject* o = world.createObject("Roadside");
  auto* camera = o->addComponent<engine::Camera>();
  // Set before the first frame, so that initPOV holds 60 as the value ResetZoom returns to.
  camera->fieldOfView = 60;
  auto* fc = o->addComponent<game::followCam>();
  fc->allowZoom = true;
  world.frame(1.0f / 60);
  fc->target = bike;  // as the speed probe hands it over
  fc->onFrame();
  EXPECT_NEAR(Vector3::dot(o->transform().forward(), Vector3{1, 0, 1}.normalized()), 1, 1e-4f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);  // not displayed: no zoom
  EXPECT_FLOAT_EQ(fc->initPOV, 60);

  fc->cameraBeingDisplayed = true;
  int frames = 0;
  // The zoom takes 1 off the field of view per call and stops at 14, which is 60 - 46 steps; the
  // remaining 54 calls must change nothing.
  for (int i = 0; i < 100; ++i) {
    const float before = camera->fieldOfView;
    fc->onFrame();
    if (camera->fieldOfView != before) ++frames;
  }
  EXPECT_EQ(frames, 46);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 14);
  fc->ResetZoom();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
}

TEST_F(LookAtTest, CustomLookAtTurnsItsBackToTheTargetWithARollOf16) {
  engine::GameObject* target = world.createObject("Target");
  engine::GameObject* o = world.createObject("Sign");
  o->transform().setPosition({0, 0, 5});
  auto* la = o->addComponent<game::Custom_LookAt>();
  la->target = target;
  for (float h : {0.0f, 3.0f, -4.0f}) {
    target->transform().setPosition({0, h, 0});
    la->onFrame();
    // From the target to the object, the reverse of a usual look-at. The roll turns about this
    // same axis, so it does not disturb the dot product.
    const Vector3 away = (o->transform().position() - target->transform().position()).normalized();
    EXPECT_NEAR(Vector3::dot(o->transform().forward(), away), 1, 1e-4f) << "target height " << h;
    EXPECT_NEAR(o->transform().localEulerAngles().z, 16, 1e-3f) << "target height " << h;
  }
  // A target on the object itself: no direction, the identity turned by the roll.
  target->transform().setPosition({0, 0, 5});
  la->onFrame();
  const Vector3 e = o->transform().localEulerAngles();
  // An angle of zero may read back just below 360, so x and y are compared modulo 360; 16 is far
  // from the wrap and needs no such care.
  EXPECT_NEAR(engine::mathf::shortestDifference(0, e.x), 0, 1e-3f);
  EXPECT_NEAR(engine::mathf::shortestDifference(0, e.y), 0, 1e-3f);
  EXPECT_NEAR(e.z, 16, 1e-3f);
}

TEST_F(LookAtTest, RearLookAtLooksAlongTheLineFromTheTargetThroughItselfPlusTheOffset) {
  engine::GameObject* parent = world.createObject("Bike");
  // Turning the parent separates its frame from the world's: the local direction (0, 2, -2) is
  // (-2, 2, 0) in world space, so a mix-up of the two would fail.
  parent->transform().setEulerAngles({0, 90, 0});
  engine::GameObject* target = world.createObject("Rider", parent);
  engine::GameObject* o = world.createObject("Mirror", parent);
  o->transform().setLocalPosition({0, 0, -2});
  auto* la = o->addComponent<game::RearLookAt>();
  la->target = target;
  la->position = {0, 2, 0};
  la->onFrame();
  // Local: (0, 2, 0) + (0, 0, -2) - 0 = (0, 2, -2): up and backwards in the parent's frame.
  const Vector3 localForward = o->transform().localRotation() * Vector3::forward();
  EXPECT_NEAR(Vector3::dot(localForward, Vector3{0, 1, -1}.normalized()), 1, 1e-4f);
}

}  // namespace
