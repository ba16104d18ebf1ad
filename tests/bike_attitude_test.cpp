// The bike's frame update: handlebar angle, visual lean by speed, nitro
// wheelie, the upside-down flip and the roll correction, and the crash pose.
#include "tests/bike_fixture.h"

using bike_test::BikeFixture;
using bike_test::enduroScene;
using engine::Quaternion;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BikeAttitudeTest : public BikeFixture {
 protected:
  void frames(int n) {
    for (int i = 0; i < n; ++i) attitudeStep(kFrame);
  }
  engine::Transform& mainBody() { return bike->bikeSetting.MainBody->transform(); }
};

TEST_F(BikeAttitudeTest, LeanTargetGrowsWithSpeedAndFollowsTheHandlebar) {
  struct Case {
    const char* name;
    float speed, steer;
    float handlebar;  // steer2 reached
    float lean;       // MotorRotation reached
  };
  const Case cases[] = {
      {"standing: no lean, handlebar still turns", 0, 1, -30, 0},
      {"full right at 100", 100, 1, -30, -45},
      {"full right above 100 is capped", 180, 1, -30, -45},
      {"full left at 50", 50, -1, 30, 22.5f},
      {"half right at 200", 200, 0.5f, -15, -22.5f},
  };
  load(enduroScene());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bike->steer2 = 0;
    bike->MotorRotation = 0;
    bike->speed = c.speed;
    bike->steer = c.steer;
    frames(240);
    EXPECT_NEAR(bike->steer2, c.handlebar, 1e-3);
    EXPECT_NEAR(bike->MotorRotation, c.lean, 1e-3);
    // The visual body carries the lean about its forward axis.
    EXPECT_NEAR(Quaternion::angle(mainBody().localRotation(), Quaternion::euler(0, 0, c.lean)), 0, 0.05);
  }
}

TEST_F(BikeAttitudeTest, LeanEasesAtFivePerSecondAndHandlebarAtTen) {
  load(enduroScene());
  bike->speed = 100;
  bike->steer = 1;
  attitudeStep(0.02f);
  EXPECT_NEAR(bike->steer2, -30 * 0.2f, 1e-4);              // 10 x dt of the gap
  EXPECT_NEAR(bike->MotorRotation, -6 * 1.5f * 0.1f, 1e-4);  // 5 x dt of the gap to -9
}

TEST_F(BikeAttitudeTest, HandlebarTurnsByTheFrontWheelsSteeringAngleFromItsRestPose) {
  load(enduroScene({}, true, {0, 0.7f, 0}, {{"MainBody/bikeSteer", {{"rotation", {20, 0, 0}}}}}));
  EXPECT_NEAR(Quaternion::angle(bike->SteerRotation, Quaternion::euler(20, 0, 0)), 0, 1e-3);
  front().steerAngle = 15;
  attitudeStep(kFrame);
  EXPECT_NEAR(Quaternion::angle(bike->bikeSetting.bikeSteer->transform().localRotation(),
                                Quaternion::euler(20, 0, 0) * Quaternion::euler(0, 15, 0)),
              0, 1e-3);
}

TEST_F(BikeAttitudeTest, WithoutAHandlebarEverythingElseStillRuns) {
  load(enduroScene(), [](game::BikeControl& b) { b.bikeSetting.bikeSteer.reset(); });
  bike->speed = 100;
  bike->steer = 1;
  frames(120);
  EXPECT_NEAR(bike->MotorRotation, -45, 0.5);
}

TEST_F(BikeAttitudeTest, NitroWheelieRisesSlowerWithSpeedStopsAtTheLimitAndFallsBackQuickly) {
  struct Case {
    float speed;
    float rate;  // deg/s while a burst runs
  };
  const Case cases[] = {{100, 15}, {60, 25}, {150, 10}};
  load(enduroScene());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    bike->Wheelie = 0;
    bike->speed = c.speed;
    bike->shifting = true;
    frames(60);
    EXPECT_NEAR(bike->Wheelie, c.rate, 1e-2);
  }

  bike->speed = 100;
  frames(240);  // long past 40 degrees
  // Clamped at the start of each frame, so one frame's rise may show above the limit.
  EXPECT_GE(bike->Wheelie, 40);
  EXPECT_LE(bike->Wheelie, 40 + 15 * kFrame + 1e-4);
  EXPECT_NEAR(Quaternion::angle(mainBody().localRotation(), Quaternion::euler(-bike->Wheelie, 0, 0)), 0, 0.05);

  bike->shifting = false;
  int falling = 0;
  while (bike->Wheelie > 0 && falling < 100) {
    attitudeStep(kFrame);
    ++falling;
  }
  // 78 deg/s: about half a second from the limit.
  EXPECT_NEAR(falling * kFrame, 40.25 / 78, 2 * kFrame);
}

TEST_F(BikeAttitudeTest, CrashStraightensTheBodyAndDropsTheWheelieButKeepsSmoothing) {
  load(enduroScene());
  bike->Wheelie = 20;
  bike->MotorRotation = -30;
  bike->crash = true;
  bike->speed = 100;
  bike->steer = -1;
  attitudeStep(0.02f);
  EXPECT_EQ(bike->Wheelie, 0);
  EXPECT_EQ(mainBody().localRotation(), Quaternion::identity());
  EXPECT_GT(bike->steer2, 0);
  EXPECT_GT(bike->MotorRotation, -30);  // still easing towards the new target
}

TEST_F(BikeAttitudeTest, RollCorrectionRightsTheBodyOrHoldsItUpsideDown) {
  struct Case {
    float roll;      // deg, body roll before
    float flip;      // deg, flipRotate
    float settled;   // deg, roll after the correction
  };
  const Case cases[] = {{30, 0, 0}, {300, 0, 0}, {120, 180, 180}, {250, 180, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    // High in the air, so nothing but the correction turns it.
    load(enduroScene({}, false, {0, 500, 0}));
    bike->myRigidbody->setRotation(Quaternion::euler(0, 40, c.roll));
    bike->transform().setRotation(Quaternion::euler(0, 40, c.roll));
    attitudeStep(kFrame);
    EXPECT_EQ(bike->flipRotate, c.flip);
    EXPECT_NEAR(Quaternion::angle(bike->deltaRotation2, Quaternion::euler(0, 0, c.flip - c.roll)), 0, 0.01);
    run(0.02, 0.02);  // the next physics step applies it
    EXPECT_NEAR(Quaternion::angle(bike->transform().rotation(), Quaternion::euler(0, 40, c.settled)), 0, 0.5);
  }
}

}  // namespace
