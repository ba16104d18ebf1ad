// The chase camera: field of view, the angle spring, line of sight, fixed
// views, the crash look-at, the speedometer, the reset button, the control
// operations and the camera's report samples.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/bike/PoliceLights.h"
#include "game/camera/BikeCamera.h"
#include "game/camera/CameraTelemetry.h"
#include "game/camera/RiderCameraComponents.h"
#include "tests/bike_fixture.h"

using engine::Quaternion;
using engine::Vector3;
using game::BikeCamera;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// After start-up most tests set the bike's fields and the camera's rotation by hand and run the
// camera alone, so each expectation rests on inputs the test chose and not on how the bike happens
// to ride.
class CameraTest : public bike_test::BikeFixture {
 protected:
  // The scene names its components by type string, so the UI and camera types must be registered
  // before loadWithCamera loads it.
  void SetUp() override {
    BikeFixture::SetUp();
    engine::registerUiComponents();
    game::registerRiderCameraComponents();
  }

  // The Enduro on the ground, two fixed views on it, the chase camera and its speedometer widgets.
  void loadWithCamera(const nlohmann::json& cameraFields = nlohmann::json::object(), bool views = false) {
    nlohmann::json scene = bike_test::enduroScene();
    auto& objects = scene["objects"];
    objects.push_back({{"name", "View1"}, {"position", {3, 2, 1}}, {"rotation", {10, 90, 0}}});
    objects.push_back({{"name", "View2"}, {"position", {-3, 1, -2}}, {"rotation", {0, 45, 0}}});
    objects.push_back({{"name", "HUD"},
                       {"components", {{{"type", "Canvas"}}}},
                       {"children",
                        {{{"name", "Speed"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}},
                         {{"name", "Gear"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}},
                         {{"name", "Needle"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}}}},
                         {{"name", "Bar"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}}}}}}});
    nlohmann::json cam = {{"type", "BikeCamera"},
                          {"target", "/Enduro"},
                          {"BikeUI",
                           {{"speedText", "/HUD/Speed"},
                            {"GearText", "/HUD/Gear"},
                            {"tachometerNeedle", "/HUD/Needle"},
                            {"barShiftGUI", "/HUD/Bar"}}}};
    // Merged last, so a test's fields are added to the defaults above or replace them key by key;
    // a test that passes its own BikeUI would replace the whole widget block.
    if (cameraFields.is_object()) cam.update(cameraFields);
    objects.push_back({{"name", "MainCamera"},
                       {"position", {0, 2, -5}},
                       {"components", {{{"type", "Camera"}}, cam}}});
    load(scene);
    // The test's own two views, or none at all (the Enduro's own views are set aside).
    bike->bikeSetting.cameraSwitchView.clear();
    // The views must be in the bike's list before the first frame, because the camera copies the
    // list at start-up; changing the bike's list later would not reach camera->cameraSwitchView.
    if (views) bike->bikeSetting.cameraSwitchView = {world.find("View1"), world.find("View2")};
    world.frame(kFrame);  // start-up: the camera takes the bike's views
    camera = world.findObjectOfType<BikeCamera>();
    ASSERT_NE(camera, nullptr);
  }
  // One frame of the camera alone, `dt` long.
  void cameraFrame(float dt = kFrame) {
    // Calls the late step directly instead of world.frame, so no physics or bike update runs in
    // between and values a test wrote to the bike, such as speed or crash, are still there when
    // the camera reads them. The frame time must be set by hand because the world's clock does not
    // run.
    world.time().deltaTime = dt;
    camera->onLateFrame();
  }
  // Gives one fresh press per call: the key goes down before one beginFrame and up before the
  // next, so a second call counts as a new press. It also runs a camera frame, so the camera has
  // already moved to the new view on return.
  void pressC() {
    engine::Input& in = engine::Input::instance();
    in.setKey("c", true);
    in.beginFrame();
    cameraFrame();
    in.setKey("c", false);
    in.beginFrame();
  }
  // These getters dereference the camera's references without a check, so a test that resets a
  // widget must not call its getter afterwards.
  float fov() const { return camera->gameObject()->getComponent<engine::Camera>()->fieldOfView; }
  engine::Text& speedText() const { return *camera->BikeUI.speedText; }
  engine::Text& gearText() const { return *camera->BikeUI.GearText; }
  engine::Transform& needle() const { return camera->BikeUI.tachometerNeedle->transform(); }

  // Set by loadWithCamera and owned by the world; null until then.
  BikeCamera* camera = nullptr;
};

// The angle is 60 + speed / 10, capped at 90: speed 150 gives 75, and 300 is the first speed to
// reach the cap. One frame is enough for each case, so the value follows the speed without
// smoothing.
TEST_F(CameraTest, FieldOfViewWidensWithSpeedWithin60To90) {
  loadWithCamera();
  const struct {
    float speed, fov;
  } cases[] = {{0, 60}, {10, 61}, {150, 75}, {299, 89.9f}, {300, 90}, {450, 90}};
  for (const auto& c : cases) {
    bike->speed = c.speed;
    cameraFrame();
    EXPECT_NEAR(fov(), c.fov, 1e-4) << "speed " << c.speed;
  }
}

TEST(CameraSpring, OneStepAsWrittenAndTheOvershootGuard) {
  // 0 towards 90 with a 0.3 s spring in a 0.1 s frame, worked by hand.
  float v = 0;
  // With omega = 2 / 0.3 = 6.667 and x = omega * 0.1 = 0.667, the decay 1 / (1 + x + 0.48 x*x +
  // 0.235 x*x*x) is 0.5129. The angle becomes 90 - 150 * 0.5129 = 13.06 and the velocity 400 *
  // 0.5129 = 205.17. The velocity is passed by reference and carries the spring's state from step
  // to step.
  EXPECT_NEAR(BikeCamera::smoothAngle(0, 90, v, 0.3f, 0.1f), 13.0623f, 1e-3);
  EXPECT_NEAR(v, 205.167f, 1e-2);
  // Moving fast enough to pass the goal: it stops on the goal with the spring at rest.
  v = 5000;
  // Without the guard this step would end near 338 degrees, far beyond the goal of 90. The
  // velocity has to be cleared as well, or the next step would start off past the goal.
  EXPECT_EQ(BikeCamera::smoothAngle(80, 90, v, 0.3f, 0.1f), 90);
  EXPECT_EQ(v, 0);
  // A zero smoothing time is taken as 0.0001 s: it lands on the goal.
  v = 0;
  EXPECT_NEAR(BikeCamera::smoothAngle(10, 40, v, 0, kFrame), 40, 1e-2);
}

TEST_F(CameraTest, YawSmoothsThroughZeroNotBackThrough180) {
  loadWithCamera();
  bike->transform().setRotation(Quaternion::euler(0, 10, 0));
  // Yaw 350 to 10 is 20 degrees through zero but 340 the other way, so a spring on raw angles
  // would swing the camera right round the bike.
  camera->transform().setRotation(Quaternion::euler(20, 350, 0));
  float last = 350;
  for (int i = 0; i < 90; ++i) {
    cameraFrame();
    float yaw = camera->transform().eulerAngles().y;
    float unwrapped = yaw < 180 ? yaw + 360 : yaw;  // 350..370 on the short way
    // Compared with the previous frame, not the start: the yaw may only advance. The long way
    // round would give 340, 330 and so on, which stay below 350 and fail at once.
    EXPECT_GE(unwrapped, last - 1e-3f) << "frame " << i;
    EXPECT_LE(unwrapped, 370 + 1e-3f);
    last = unwrapped;
  }
  EXPECT_NEAR(last, 370, 0.05);
  EXPECT_NEAR(camera->transform().eulerAngles().z, 0, 1e-3);  // never any roll
}

TEST_F(CameraTest, LineOfSightPullsInToTheFirstBlockingHit) {
  // Only bit 3 is set, so the ball on layer 2 is ignored and those on layer 3 are candidates.
  loadWithCamera({{"lineOfSightMask", 1 << 3}});
  const Vector3 from{0, 20, 0}, back{0, 0, -1};
  auto addBall = [&](const char* name, int layer, bool trigger) {
    engine::GameObject* o = world.createObject(name);
    o->setLayer(layer);
    o->transform().setPosition(from + back * 1.7f);  // its near side 1.2 from the pivot
    auto* s = o->addComponent<engine::SphereCollider>();
    s->radius = 0.5f;
    s->setTrigger(trigger);
    return o;
  };
  // 5 is the full follow distance, which comes back when nothing blocks the line.
  EXPECT_FLOAT_EQ(camera->AdjustLineOfSight(from, back), 5);  // nothing there
  engine::GameObject* other = addBall("OtherLayer", 2, false);
  EXPECT_FLOAT_EQ(camera->AdjustLineOfSight(from, back), 5);
  world.destroy(other);
  // Runs a frame so that the destroyed ball is gone before the next one is put in the same place;
  // a leftover would blur which ball the result came from.
  world.frame(kFrame);
  engine::GameObject* trigger = addBall("Checkpoint", 3, true);
  EXPECT_FLOAT_EQ(camera->AdjustLineOfSight(from, back), 5);  // volumes never block
  world.destroy(trigger);
  world.frame(kFrame);
  addBall("Rock", 3, false);
  EXPECT_NEAR(camera->AdjustLineOfSight(from, back), 1.2f, 1e-3);
  // The rock is still there; with an empty mask no layer can block, so the full distance returns.
  camera->lineOfSightMask = 0;
  EXPECT_FLOAT_EQ(camera->AdjustLineOfSight(from, back), 5);

  // Following: the camera sits exactly on the hit, on the line through the pivot.
  camera->lineOfSightMask = 1 << 3;
  // At y 19 with a camera height of 1 the pivot is (0, 20, 0), the same point as `from`, so the
  // rock behind it blocks the real follow view too.
  bike->transform().setPositionAndRotation({0, 19, 0}, Quaternion::identity());
  camera->transform().setRotation(Quaternion::euler(0, 0, 0));
  camera->Angle = 0;
  // With the rotation, Angle and both spring velocities at zero, and the bike facing yaw 0, the
  // spring has nothing to move. The camera therefore looks along +z and its line back from the
  // pivot runs through the rock.
  camera->xVelocity = camera->yVelocity = 0;
  cameraFrame();
  const Vector3 pivot = bike->transform().position() + Vector3(0, camera->height, 0);
  EXPECT_NEAR(Vector3::distance(camera->transform().position(), pivot), 1.2f, 1e-3);
  // A dot product of 1 means the pivot lies straight ahead: pulling in shortens the distance
  // without turning the camera off the bike.
  EXPECT_NEAR(Vector3::dot((pivot - camera->transform().position()).normalized(), camera->transform().forward()), 1, 1e-5);
}

// With an empty list the cycle has the follow view, 0, as its one stop. Both ways of switching are
// tried, the key and the direct call, since a step to 1 would index a view that does not exist.
TEST_F(CameraTest, ViewCyclingWithNoViewsNeverLeavesTheFollowView) {
  loadWithCamera();
  ASSERT_TRUE(camera->cameraSwitchView.empty());
  for (int press = 0; press < 3; ++press) {
    pressC();
    EXPECT_EQ(camera->Switch, 0);
    camera->CameraSwitch();
    EXPECT_EQ(camera->Switch, 0);
  }
}

TEST_F(CameraTest, ViewCyclingWithTwoViewsGoesOneTwoZeroAndEasesTheViewsOrientation) {
  loadWithCamera({}, true);
  ASSERT_EQ(camera->cameraSwitchView.size(), 2u);
  engine::Transform& v1 = camera->cameraSwitchView[0]->transform();
  const Quaternion before = camera->transform().rotation();
  pressC();
  EXPECT_EQ(camera->Switch, 1);
  // The position is the view's at once; the orientation has come 5 x frame time of the way.
  EXPECT_NEAR(Vector3::distance(camera->transform().position(), v1.position()), 0, 1e-5);
  const float full = Quaternion::angle(before, v1.rotation());
  // Keeps the next check meaningful: with hardly any angle to cover, a camera that did not turn at
  // all could pass it.
  ASSERT_GT(full, 10);
  // 5 / 60 is one twelfth of the way, so 90 degrees to go would mean about 7.5 in this frame. The
  // 20 percent margin allows for interpolation that is not exactly proportional to the angle.
  EXPECT_NEAR(Quaternion::angle(before, camera->transform().rotation()), full * 5 * kFrame, 0.2f * full * 5 * kFrame);
  // Each frame leaves 11/12 of the remaining angle, so after 300 frames practically nothing is
  // left.
  for (int i = 0; i < 300; ++i) cameraFrame();
  EXPECT_LT(Quaternion::angle(camera->transform().rotation(), v1.rotation()), 0.01f);

  camera->CameraSwitch();
  EXPECT_EQ(camera->Switch, 2);
  // CameraSwitch only changes the index; the camera moves to the view in its next late step.
  cameraFrame();
  EXPECT_NEAR(Vector3::distance(camera->transform().position(), camera->cameraSwitchView[1]->transform().position()), 0, 1e-5);
  pressC();
  EXPECT_EQ(camera->Switch, 0);
  // Back behind the bike, `distance` from the pivot.
  EXPECT_NEAR(Vector3::distance(camera->transform().position(), bike->transform().position() + Vector3(0, 1, 0)), 5, 1e-3);
}

TEST_F(CameraTest, ACrashTurnsTheCameraToTheRiderWithoutMovingItThenTheViewResumes) {
  loadWithCamera({}, true);
  engine::GameObject* rider = world.createObject("Thrown");
  rider->transform().setPosition({4, 0.3f, 6});
  camera->BikerMan.reset(rider);
  // No camera frame follows, so the camera still stands at its follow position although view 1 is
  // selected. That is what makes the position check below telling: had the crash frame applied the
  // view, the camera would have jumped.
  camera->CameraSwitch();  // fixed view 1
  bike->crash = true;
  const Vector3 at = camera->transform().position();
  cameraFrame();
  EXPECT_EQ(camera->transform().position(), at);
  const Vector3 toRider = (rider->transform().position() - at).normalized();
  // The camera faces the rider fully after a single frame, so the crash look is not eased as the
  // fixed views are.
  EXPECT_NEAR(Vector3::dot(camera->transform().forward(), toRider), 1, 1e-5);
  EXPECT_EQ(camera->Switch, 1);
  // Switch was kept through the crash, so one frame is enough to put the camera on view 1.
  bike->crash = false;
  cameraFrame();
  EXPECT_NEAR(Vector3::distance(camera->transform().position(), camera->cameraSwitchView[0]->transform().position()), 0, 1e-5);
}

TEST_F(CameraTest, SpeedometerTextsColoursAndNeedle) {
  loadWithCamera();
  const engine::Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
  // Speed is cut to whole km/h, not rounded. An automatic shows N by low speed, a manual by
  // NeutralGear, whatever the gear number. The needle stands at 175 - rpm / 20: 2000 rpm gives 75,
  // while 5500 would give -100 and is held at -90.
  const struct {
    const char* what;
    bool automatic, neutral;
    int gear;
    float speed, rpm;
    const char* speedText;
    const char* gearText;
    engine::Color colour;
    bool needleMoves;
    float needleAngle;  // deg of the needle's rotation about z when it moves
  } cases[] = {
      {"automatic, gear 3 at 40", true, false, 3, 40, 3000, "40 km/h", "3", green, false, 0},
      {"automatic, 57.9", true, false, 2, 57.9f, 2000, "57 km/h", "2", green, false, 0},
      {"automatic, 0.5 shows N whatever the gear", true, false, 4, 0.5f, 900, "0 km/h", "N", white, false, 0},
      {"automatic, reverse gear moving", true, false, 0, 12, 900, "12 km/h", "R", red, false, 0},
      {"manual, neutral, stopped engine", false, true, 2, 0, 0, "0 km/h", "N", white, true, 175},
      {"manual, reverse", false, false, 0, 5, 2000, "5 km/h", "R", red, true, 75},
      {"manual, gear 2 at the rev limit", false, false, 2, 80, 5500, "80 km/h", "2", green, true, -90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->bikeSetting.automaticGear = c.automatic;
    bike->NeutralGear = c.neutral;
    bike->currentGear = c.gear;
    bike->speed = c.speed;
    bike->motorRPM = c.rpm;
    bike->powerShift = 40;
    const Quaternion mark = Quaternion::euler(0, 0, 33);  // a needle position nobody computes
    needle().setLocalRotation(mark);
    // Like the needle's 33 degrees, a scale of 7 is a marker: if it survives the frame, the camera
    // did not touch the bar. When it does, the bar shows powerShift / 100, here 0.4.
    camera->BikeUI.barShiftGUI->transform().setLocalScale({7, 1, 1});
    cameraFrame();
    EXPECT_EQ(speedText().text, c.speedText);
    EXPECT_EQ(gearText().text, c.gearText);
    EXPECT_EQ(gearText().color, c.colour);
    // The raw gear is stored even when the text shows N.
    EXPECT_EQ(camera->gearst, c.gear);
    if (c.needleMoves) {
      EXPECT_LT(Quaternion::angle(needle().localRotation(), Quaternion::euler(0, 0, c.needleAngle)), 0.01f);
      EXPECT_NEAR(camera->BikeUI.barShiftGUI->transform().localScale().x, 0.4f, 1e-6);
    } else {
      EXPECT_EQ(needle().localRotation(), mark);
      EXPECT_EQ(camera->BikeUI.barShiftGUI->transform().localScale().x, 7);
    }
  }
}

TEST_F(CameraTest, MissingWidgetsAreSkippedAndAnUnsetTargetDoesNothing) {
  loadWithCamera();
  bike->bikeSetting.automaticGear = false;
  bike->motorRPM = 1000;
  camera->BikeUI.barShiftGUI.reset();  // the needle is there, its bar is not
  camera->BikeUI.GearText.reset();
  bike->speed = 33.3f;
  cameraFrame();
  EXPECT_EQ(speedText().text, "33 km/h");
  // thisAngle is the needle angle with its sign turned: 1000 / 20 - 175 = -125. It is still worked
  // out with the bar and the gear text gone.
  EXPECT_NEAR(camera->thisAngle, -125, 1e-4);

  camera->target.reset();
  bike->speed = 99;
  const Vector3 at = camera->transform().position();
  cameraFrame();
  // The text still shows the speed from before the target was cleared; 99 would appear if the
  // camera went on reading the bike.
  EXPECT_EQ(speedText().text, "33 km/h");
  EXPECT_EQ(camera->transform().position(), at);
}

TEST_F(CameraTest, ResetLiftsAndStandsTheBikeFacingTheCameraThenWaitsTwoSeconds) {
  loadWithCamera();
  // Up in the air, lying on its side.
  bike->transform().setPositionAndRotation({0, 50, 0}, Quaternion::euler(0, 0, 70));
  world.frame(kFrame);
  camera->transform().setRotation(Quaternion::euler(15, 40, 0));
  auto& physics = world.system<engine::PhysicsWorld>();
  const float before = bike->myRigidbody->velocity().y;
  camera->RestBike();
  EXPECT_FLOAT_EQ(camera->restTime, 2);
  // Steps the physics alone, since the push shows up in the velocity only once a step has run. The
  // expected gain is 500000 * 0.02 / 300 = 33.3 m/s, less one step of gravity.
  physics.physicsStep(0.02f);
  const float lift = bike->myRigidbody->velocity().y - before;
  // 500000 N for one 0.02 s step on the 300 kg Enduro, and a step of gravity.
  EXPECT_NEAR(lift, 500000 * 0.02f / bike->myRigidbody->mass + physics.gravity().y * 0.02f, 0.5f);
  // Read from the body, not the transform, as only the physics has stepped. The bike takes the
  // camera's yaw of 40 and loses its 70 degree roll.
  const Vector3 e = bike->myRigidbody->rotation().eulerAngles();
  EXPECT_NEAR(engine::mathf::shortestDifference(e.y, 40), 0, 0.5f);
  // Euler angles run from 0 to 360, so a roll just below upright reads as 359.8; the smaller of
  // the two distances is the true error.
  EXPECT_LT(std::min(e.z, 360 - e.z), 0.5f);

  // A second press within the cool-down does nothing.
  bike->myRigidbody->setVelocity(Vector3::zero());
  cameraFrame(1.0f);
  EXPECT_FLOAT_EQ(camera->restTime, 1);
  camera->RestBike();
  physics.physicsStep(0.02f);
  EXPECT_LT(bike->myRigidbody->velocity().y, 1);
  EXPECT_FLOAT_EQ(camera->restTime, 1);
  // 1 - 1.5 would leave -0.5; the timer stops at 0, and at 0 the next press is accepted again.
  cameraFrame(1.5f);
  EXPECT_EQ(camera->restTime, 0);  // never below 0
  camera->RestBike();
  EXPECT_FLOAT_EQ(camera->restTime, 2);
}

TEST_F(CameraTest, ControlOperationsWriteTheBikeAndPoliceLightsToggle) {
  loadWithCamera();
  // Each string holds a method name and one argument, a number or true/false, and the call returns
  // true when it was carried out. No frame runs here, so the fields are checked just as the
  // operations left them.
  EXPECT_TRUE(camera->callOperation("BikeAccelForward(1)"));
  EXPECT_TRUE(camera->callOperation("BikeAccelBack(-1)"));
  EXPECT_TRUE(camera->callOperation("BikeSteer(-1)"));
  EXPECT_TRUE(camera->callOperation("BikeHandBrake(true)"));
  EXPECT_TRUE(camera->callOperation("BikeShift(true)"));
  EXPECT_EQ(bike->accelFwd, 1);
  EXPECT_EQ(bike->accelBack, -1);
  EXPECT_EQ(bike->steerAmount, -1);
  EXPECT_TRUE(bike->brake);
  EXPECT_TRUE(bike->shift);
  camera->BikeAccelForward(0.25f);
  camera->BikeSteer(0);
  camera->BikeHandBrake(false);
  EXPECT_EQ(bike->accelFwd, 0.25f);
  EXPECT_EQ(bike->steerAmount, 0);
  EXPECT_FALSE(bike->brake);

  // A bike without police lights keeps the switch where it is.
  camera->PoliceLightSwitch();
  EXPECT_EQ(camera->PLValue, 0);
  // Added long after start-up and with no frame in between, so the switch has to look for the
  // lights when it is pressed, not once at the start.
  auto* lights = bike->gameObject()->addComponent<game::PoliceLights>();
  bool expected[] = {true, false, true};
  for (bool on : expected) {
    camera->PoliceLightSwitch();
    EXPECT_EQ(camera->PLValue, on ? 1 : 0);
    EXPECT_EQ(lights->activeLight, on);
  }

  // No bike: the operations do nothing.
  camera->bikeScript.reset();
  camera->BikeAccelForward(1);
  EXPECT_EQ(bike->accelFwd, 0.25f);
}

TEST_F(CameraTest, TelemetrySamplesTenTimesASecond) {
  loadWithCamera();
  game::CameraTelemetry telemetry;
  for (int i = 0; i < 60; ++i) {
    engine::Input::instance().beginFrame();
    world.frame(kFrame);
    telemetry.sample(world);
  }
  const auto samples = telemetry.report()["samples"];
  // One second of frames holds ten or eleven samples, depending on where the first falls against
  // the tenths.
  ASSERT_GE(samples.size(), 10u);
  ASSERT_LE(samples.size(), 11u);
  for (size_t i = 0; i < samples.size(); ++i) {
    // After the first, each sample is the first frame at or past the next tenth of a second.
    const double t = samples[i]["t"].get<double>();
    // The small amount added inside floor covers rounding: a time stored as 0.2999999 must count
    // as the tenth 0.3, not 0.2, or the difference would look like almost a full interval.
    if (i > 0) {
      EXPECT_LT(t - std::floor(t * 10 + 1e-6) / 10, kFrame + 1e-6);
    }
    // The first gap is left out because sampling starts between tenths: a first sample at 0.033 s
    // is followed by one at 0.1, only 0.067 later. From then on the gaps are a tenth, give or take
    // a frame.
    if (i > 1) {
      EXPECT_NEAR(t - samples[i - 1]["t"].get<double>(), 0.1, kFrame + 1e-6);
    }
    EXPECT_GE(samples[i]["fieldOfView"].get<float>(), 60);
    EXPECT_LE(samples[i]["fieldOfView"].get<float>(), 90);
    EXPECT_EQ(samples[i]["Switch"].get<int>(), 0);
    EXPECT_EQ(samples[i]["position"].size(), 3u);
  }
}

}  // namespace
