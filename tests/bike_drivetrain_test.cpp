// The bike's set-up and physics step: wheel colliders, gearbox (automatic and
// manual, shift delays, refused shifts), reverse, speed limits, engine speed,
// hand brake grip, nitro burst / latch / refill, and the airborne push.
// Most cases run the bike's own hooks at a chosen body velocity and level time,
// without a solver step, so each rule is seen in isolation.
#include "tests/bike_fixture.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

using bike_test::BikeFixture;
using bike_test::enduroScene;
using engine::Vector3;

namespace {

class BikeDrivetrainTest : public BikeFixture {};

TEST_F(BikeDrivetrainTest, SetUpBuildsTwoCentredWheelCollidersWithTheTuning) {
  // The front axle sits off-centre; its collider must still lie in the middle plane.
  load(enduroScene({{"backWheelOffset", 0.4}}, true, {0, 0.7f, 0}, {{"MainBody/bikeSteer/AxleFront", {{"position", {0.15, -0.7, 0.17}}}}}),
       [](game::BikeControl& b) {
         b.bikeSetting.stiffness = 1.5f;
         b.bikeSetting.springs = 30000;
       });
  ASSERT_TRUE(bike->isSetUp());
  EXPECT_EQ(bike->currentGear, 0);
  EXPECT_FALSE(bike->NeutralGear);

  const char* names[] = {"WheelFrontWheelCollider", "WheelBackWheelCollider"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    engine::WheelCollider& c = *bike->wheels[i].collider;
    EXPECT_EQ(c.gameObject()->name(), names[i]);
    EXPECT_EQ(c.gameObject()->parent(), bike->gameObject());
    EXPECT_FLOAT_EQ(c.transform().localPosition().x, 0);
    // Height and length of the collider follow the visual wheel.
    const Vector3 wheelLocal =
        bike->transform().inverseTransformPoint(bike->wheels[i].wheel->transform().position());
    EXPECT_NEAR(c.transform().localPosition().y, wheelLocal.y, 1e-5);
    EXPECT_NEAR(c.transform().localPosition().z, wheelLocal.z, 1e-5);
    EXPECT_FLOAT_EQ(c.radius, 0.3f);
    EXPECT_FLOAT_EQ(c.mass, 20);  // the default weight 1000 spins as a 20 kg wheel
    EXPECT_FLOAT_EQ(c.suspensionDistance, 0.2f);
    EXPECT_FLOAT_EQ(c.suspensionSpring.spring, 30000);
    EXPECT_FLOAT_EQ(c.suspensionSpring.damper, 4000);
    EXPECT_FLOAT_EQ(c.suspensionSpring.targetPosition, 0.4f);
    EXPECT_FLOAT_EQ(c.forwardFriction.extremumSlip, 0.4f);
    EXPECT_FLOAT_EQ(c.forwardFriction.asymptoteSlip, 0.8f);
    EXPECT_FLOAT_EQ(c.forwardFriction.extremumValue, 1.6f);
    EXPECT_FLOAT_EQ(c.forwardFriction.asymptoteValue, 1.4f);
    EXPECT_FLOAT_EQ(c.sidewaysFriction.extremumSlip, 0.2f);
    EXPECT_FLOAT_EQ(c.sidewaysFriction.asymptoteSlip, 0.5f);
    EXPECT_FLOAT_EQ(c.sidewaysFriction.extremumValue, 1.0f);
    EXPECT_FLOAT_EQ(c.sidewaysFriction.asymptoteValue, 0.75f);
    EXPECT_FLOAT_EQ(c.forwardFriction.stiffness, 1.5f);
  }
  EXPECT_EQ(bike->wheels[0].maxSteer, 30);
  EXPECT_FALSE(bike->wheels[0].drive);
  EXPECT_EQ(bike->wheels[1].maxSteer, 0);
  EXPECT_TRUE(bike->wheels[1].drive);
  EXPECT_EQ(bike->wheels[0].startPos, Vector3(0.15f, -0.7f, 0.17f));  // the axle's own local rest position
}

TEST_F(BikeDrivetrainTest, ManualBikeStartsInNeutral) {
  load(enduroScene(), bike_test::manualGears);
  EXPECT_EQ(bike->currentGear, 0);
  EXPECT_TRUE(bike->NeutralGear);
}

TEST_F(BikeDrivetrainTest, BikeWithoutBodyLogsAndStaysInert) {
  engine::LogCapture log;
  engine::GameObject* o = world.createObject("Broken");
  o->setActive(false);
  auto* b = o->addComponent<game::BikeControl>();
  o->setActive(true);
  EXPECT_FALSE(b->isSetUp());
  EXPECT_TRUE(log.contains(
      "BikeControl on Broken: needs a Rigidbody on its object and all four wheel and axle transforms; the bike stays "
      "still"));
  b->accel = 1;
  b->onPhysicsStep();
  b->onFrame();
  EXPECT_EQ(b->motorRPM, 0);
}

TEST_F(BikeDrivetrainTest, FirstStepSlipAndLaterStiffnessOnlyReachTheRearTyre) {
  load(enduroScene());
  stepBike(0);
  // 0 -> 0.02 after the front pass -> 0.0396 after the rear pass.
  EXPECT_NEAR(bike->slip, 0.0396f, 1e-6);
  EXPECT_NEAR(rear().forwardFriction.stiffness, 1 / 0.0396f, 1e-3);
  EXPECT_NEAR(rear().sidewaysFriction.stiffness, 1 / 0.0396f, 1e-3);
  EXPECT_FLOAT_EQ(front().forwardFriction.stiffness, 1);

  bike->bikeSetting.stiffness = 2;
  bike->slip = 1;
  stepBike(1);
  EXPECT_FLOAT_EQ(rear().forwardFriction.stiffness, 2);
  EXPECT_FLOAT_EQ(front().forwardFriction.stiffness, 1);
  EXPECT_FLOAT_EQ(front().sidewaysFriction.stiffness, 1);
}

TEST_F(BikeDrivetrainTest, CrashFreesTheBodyAndSwapsToTheVisualWheelColliders) {
  load(enduroScene());
  engine::Rigidbody& body = *bike->myRigidbody;
  auto visual = [&](int i) { return bike->wheels[i].wheel->getComponent<engine::Collider>(); };
  for (bool crashed : {true, false}) {
    SCOPED_TRACE(crashed ? "crashed" : "revived");
    bike->crash = crashed;
    run(0.5);
    EXPECT_EQ(body.constraints, crashed ? engine::kConstraintNone : engine::kFreezeRotationZ);
    // Disabled wheel colliders report no ground, so a crashed bike gets the airborne centre of mass.
    EXPECT_EQ(body.centerOfMass, crashed ? Vector3(0, 0.2f, 0) : bike->bikeSetting.shiftCentre);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(bike->wheels[i].collider->enabled(), !crashed);
      ASSERT_NE(visual(i), nullptr);
      EXPECT_EQ(visual(i)->enabled(), crashed);
    }
  }
}

struct AutoCase {
  const char* name;
  int gear;       // gear before the step
  float accel;    // throttle / brake command
  float speed;    // speed units
  bool brake;     // hand brake
  float rpm;      // engine speed before the step
  int wantGear;   // gear after the step
};

TEST_F(BikeDrivetrainTest, AutomaticGearboxRules) {
  const AutoCase cases[] = {
      {"throttle at rest leaves reverse", 0, 1, 0, false, 0, 1},
      {"throttle rolling back at 10 stays in reverse", 0, 1, 10, false, 0, 0},
      {"brake at a standstill enters reverse", 1, -1, 0.5f, false, 0, 0},
      {"brake while moving never enters reverse", 1, -1, 3, false, 0, 1},
      {"high revs under throttle shift up", 2, 1, 30, false, 4500, 3},
      {"hand brake holds the gear", 2, 1, 30, true, 4500, 2},
      {"no up-shift at speed 10 or below", 2, 1, 10, false, 4500, 2},
      {"no up-shift without throttle", 2, 0, 30, false, 4500, 2},
      {"low revs shift down", 3, 0, 30, false, 1000, 2},
      {"first gear does not shift down on revs", 1, 0, 30, false, 1000, 1},
      {"top gear stays", 5, 1, 150, false, 4500, 5},
  };
  load(enduroScene());
  double t = 0;
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.name);
    t += 10;  // well past any shift delay
    bike->currentGear = c.gear;
    bike->accel = c.accel;
    bike->brake = c.brake;
    bike->motorRPM = c.rpm;
    setSpeed(c.speed);
    const uint64_t sounds = gearSounds();
    stepBike(t);
    EXPECT_EQ(bike->currentGear, c.wantGear);
    // Every accepted change sounds once; a refused or absent one is silent.
    EXPECT_EQ(gearSounds() - sounds, c.wantGear != c.gear ? 1u : 0u);
  }
}

TEST_F(BikeDrivetrainTest, ThrottleFromRestDrivesFirstGearAndBlocksTheNextShiftForASecond) {
  load(enduroScene());
  bike->accel = 1;
  stepBike(0);
  ASSERT_EQ(bike->currentGear, 1);
  EXPECT_FLOAT_EQ(bike->shiftTime, 1 - 0.1f);  // set to 1, then the engine-sound step takes 0.1
  // motorRPM stays 0 (the wheel does not turn): band 0, efficiency 0.6; torque = 9 x 120 x 0.6.
  EXPECT_FLOAT_EQ(rear().motorTorque, 9 * 120 * 0.6f);
  EXPECT_FLOAT_EQ(front().motorTorque, 0);
  EXPECT_FLOAT_EQ(rear().brakeTorque, 0);
  // The next step keeps 0.9 of the torque and adds the base again.
  stepBike(0.02);
  EXPECT_FLOAT_EQ(rear().motorTorque, 648 + 0.9f * 648);

  const uint64_t sounds = gearSounds();
  world.time().timeSinceLevelLoad = 0.99;
  bike->ShiftUp();
  EXPECT_EQ(bike->currentGear, 1);
  world.time().timeSinceLevelLoad = 1.0;
  bike->ShiftUp();
  EXPECT_EQ(bike->currentGear, 2);
  EXPECT_EQ(gearSounds() - sounds, 1u);
}

struct DelayCase {
  const char* name;
  bool firstUp;    // first change is an up-shift
  bool secondUp;   // second change is an up-shift
  double gap;      // s of level time between them
  bool accepted;   // the second change happens
};

TEST_F(BikeDrivetrainTest, ShiftDelaysAfterUpAndDownShifts) {
  const DelayCase cases[] = {
      {"up then up after 0.99 s", true, true, 0.99, false},
      {"up then up after 1 s", true, true, 1.0, true},
      {"up then down after 0.5 s", true, false, 0.5, false},
      {"down then down after 0.05 s", false, false, 0.05, false},
      {"down then down after 0.1 s", false, false, 0.1, true},
      {"down then up after 0.1 s", false, true, 0.1, true},
  };
  load(enduroScene());
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    bike->shiftDelay = 0;
    bike->currentGear = 3;
    world.time().timeSinceLevelLoad = 0;
    c.firstUp ? bike->ShiftUp() : bike->ShiftDown();
    const int afterFirst = bike->currentGear;
    ASSERT_EQ(afterFirst, c.firstUp ? 4 : 2);
    const uint64_t sounds = gearSounds();
    world.time().timeSinceLevelLoad = c.gap;
    c.secondUp ? bike->ShiftUp() : bike->ShiftDown();
    EXPECT_EQ(bike->currentGear, c.accepted ? afterFirst + (c.secondUp ? 1 : -1) : afterFirst);
    EXPECT_EQ(gearSounds() - sounds, c.accepted ? 1u : 0u);
  }
}

TEST_F(BikeDrivetrainTest, ManualGearboxWalksReverseNeutralAndForwardGears) {
  struct Step {
    bool up;        // ShiftUp, else ShiftDown
    int gear;       // currentGear after
    bool neutral;   // NeutralGear after
    bool sound;     // the change was accepted and sounded
  };
  const Step steps[] = {
      {false, 0, false, true},   // N -> R
      {false, 0, false, false},  // R is the bottom: refused, silent
      {true, 0, true, true},     // R -> N
      {true, 1, false, true},    // N -> 1
      {true, 2, false, true},    // 1 -> 2
      {false, 1, false, true},   // 2 -> 1
      {false, 0, true, true},    // 1 -> N
      {true, 1, false, true},    // N -> 1
      {true, 2, false, true}, {true, 3, false, true}, {true, 4, false, true}, {true, 5, false, true},
      {true, 5, false, false},   // top gear: refused, silent
  };
  load(enduroScene(), bike_test::manualGears);
  double t = 0;
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    t += 2;
    world.time().timeSinceLevelLoad = t;
    const uint64_t sounds = gearSounds();
    s.up ? bike->ShiftUp() : bike->ShiftDown();
    EXPECT_EQ(bike->currentGear, s.gear);
    EXPECT_EQ(bike->NeutralGear, s.neutral);
    EXPECT_EQ(gearSounds() - sounds, s.sound ? 1u : 0u);
  }
}

TEST_F(BikeDrivetrainTest, AutomaticGearboxNeverShiftsBelowReverse) {
  // Even with neutral set by a scene, an automatic box has nothing below reverse.
  load(enduroScene());
  bike->NeutralGear = true;
  bike->ShiftDown();
  EXPECT_EQ(bike->currentGear, 0);
  EXPECT_EQ(gearSounds(), 0u);
}

enum class Torque { Backwards, None };

// The speed-limit brake on our 20 kg wheel: the tuning's 2000 N*m for its 50 times heavier wheel.
constexpr float kLimitBrake = 40;

struct ReverseCase {
  const char* name;
  int gear;
  bool backward;        // Backward before the step
  float speed;
  float accel;
  float wantAccel;      // accel after the reverse rule
  Torque torque;        // rear motor torque after the step (a braked wheel stopped dead gets none)
  float wantRearBrake;  // rear brake torque after the step
};

TEST_F(BikeDrivetrainTest, ReverseTakesTheBrakeAsThrottle) {
  const ReverseCase cases[] = {
      {"standing in reverse, brake drives backwards", 0, false, 0, -1, 1, Torque::Backwards, 0},
      {"reversing at 20, throttle brakes", 0, true, 20, 1, -1, Torque::None, 8000},
      {"reversing at the limit 60", 0, true, 60.5f, -1, 1, Torque::None, kLimitBrake},
      {"reversing just below the limit", 0, true, 59, -1, 1, Torque::Backwards, 0},
      {"first gear braking keeps its sign, no drive", 1, true, 20, -1, -1, Torque::None, 8000},
  };
  load(enduroScene());
  double t = 0;
  for (const ReverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    t += 10;
    bike->currentGear = c.gear;
    bike->Backward = c.backward;
    bike->accel = c.accel;
    bike->motorRPM = 2000;
    rear().motorTorque = 0;
    setSpeed(c.speed);
    stepBike(t);
    EXPECT_EQ(bike->currentGear, c.gear);
    EXPECT_FLOAT_EQ(bike->accel, c.wantAccel);
    EXPECT_EQ(bike->Backward, c.gear == 0);
    if (c.torque == Torque::Backwards) {
      EXPECT_LT(rear().motorTorque, 0);
    } else if (c.torque == Torque::None) {
      EXPECT_FLOAT_EQ(rear().motorTorque, 0);
    }
    EXPECT_FLOAT_EQ(rear().brakeTorque, c.wantRearBrake);
  }
}

TEST_F(BikeDrivetrainTest, SpeedLimitsCutTheDriveAndBrakeTheRear) {
  struct LimitCase {
    const char* name;
    float speed;
    float limit;       // LimitForwardSpeed
    bool driven;       // motor torque applied
  };
  const LimitCase cases[] = {
      {"below the forward limit", 200, 220, true},
      {"at the forward limit", 220.5f, 220, false},
      {"above a lowered limit", 150, 140, false},
  };
  load(enduroScene(), bike_test::manualGears);
  bike->NeutralGear = false;
  double t = 0;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    t += 10;
    bike->bikeSetting.LimitForwardSpeed = c.limit;
    bike->currentGear = 3;
    bike->accel = 1;
    bike->wantedRPM = 5500;
    bike->motorRPM = 2000;
    rear().motorTorque = 0;
    setSpeed(c.speed);
    stepBike(t);
    // motorRPM 0.95 x 2000 = 1900: band 7, efficiency 1.0; base = 4.5 x 120 x 1.0.
    EXPECT_FLOAT_EQ(rear().motorTorque, c.driven ? 4.5f * 120 : 0.0f);
    EXPECT_FLOAT_EQ(rear().brakeTorque, c.driven ? 0.0f : kLimitBrake);
    EXPECT_FLOAT_EQ(front().brakeTorque, 0);
  }
}

TEST_F(BikeDrivetrainTest, NeutralRevsHitTheLimiterAndNothingReachesTheWheel) {
  load(enduroScene(), bike_test::manualGears);
  ASSERT_TRUE(bike->NeutralGear);
  bike->accel = 1;
  bool limited = false;
  for (int i = 0; i < 400; ++i) {
    const float before = bike->motorRPM;
    stepBike(i * 0.02);
    ASSERT_LE(bike->motorRPM, 5500);
    ASSERT_FLOAT_EQ(rear().motorTorque, 0);
    // Sample 2 x 700 through ratio -10: the engine aims at 14000, so every step that would pass 5500 drops to 5200.
    if (0.95f * before + 0.05f * 14000 > 5500) {
      EXPECT_FLOAT_EQ(bike->motorRPM, 5200);
      limited = true;
    }
  }
  EXPECT_TRUE(limited);
}

TEST_F(BikeDrivetrainTest, HandBrakeWithThrottleLoosensTheRearOnly) {
  load(enduroScene());
  bike->currentGear = 2;
  bike->motorRPM = 3000;
  bike->slip = 1;
  bike->brake = true;
  bike->accel = 1;
  front().brakeTorque = 123;
  setSpeed(30);
  stepBike(10);
  // 1 % of the gap to slipBrake 3, on the rear pass only.
  EXPECT_FLOAT_EQ(bike->slip, 1.02f);
  EXPECT_FLOAT_EQ(rear().forwardFriction.stiffness, 1 / 1.02f);
  EXPECT_FLOAT_EQ(rear().brakeTorque, 8000);
  EXPECT_FLOAT_EQ(rear().motorTorque, 0);
  EXPECT_FLOAT_EQ(front().brakeTorque, 123);
  EXPECT_FLOAT_EQ(bike->wantedRPM, 0);
}

TEST_F(BikeDrivetrainTest, SteeringLockShrinksWithSpeed) {
  const float cases[][2] = {{0, 30}, {30, 30}, {60, 15}, {300, 3}, {2000, 1}};  // speed, front angle at full lock
  load(enduroScene());
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    bike->steer = 1;
    bike->currentGear = 5;
    setSpeed(c[0]);
    stepBike(10);
    EXPECT_NEAR(front().steerAngle, c[1], 1e-3);
    EXPECT_FLOAT_EQ(rear().steerAngle, 0);
  }
}

// --- nitro -----------------------------------------------------------------------------

class BikeNitroTest : public BikeFixture {
 protected:
  // A manual bike in `gear` at `speed` with the nitro command held.
  void ready(int gear, float speed) {
    load(enduroScene(), bike_test::manualGears);
    bike->NeutralGear = false;
    bike->currentGear = gear;
    bike->shift = true;
    bike->accel = 1;
    setSpeed(speed);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) stepBike(++step_ * 0.02);
  }
  int step_ = 0;
};

TEST_F(BikeNitroTest, BurstNeedsGearTwoSpeedAboveFiftyTheLatchAndNoRefill) {
  struct Case {
    const char* name;
    int gear;
    float speed;
    bool fill;
    bool burst;
  };
  const Case cases[] = {
      {"gear 2 at 60", 2, 60, false, true},
      {"gear 1 at 60", 1, 60, false, false},
      {"gear 2 at 49.9", 2, 49.9f, false, false},
      {"refill running", 2, 60, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ready(c.gear, c.speed);
    bike->fillNitro = c.fill;
    if (c.fill) bike->powerShift = 50;
    steps(1);
    EXPECT_EQ(bike->shifting, c.burst);
    EXPECT_FLOAT_EQ(bike->curTorque, c.burst ? 150.0f : 120.0f);
    // The latch starts clear, so the front pass arms it and only the rear pass drains.
    if (c.burst) {
      EXPECT_NEAR(bike->powerShift, 100 - 0.2f, 1e-4);
    }
  }
}

TEST_F(BikeNitroTest, BurstDrainsTwentyPerSecondThenLatchesUntilARefillPassesTwenty) {
  ready(2, 60);
  steps(1);
  steps(50);  // one second of full bursts
  EXPECT_NEAR(bike->powerShift, 100 - 0.2f - 20, 1e-3);
  EXPECT_TRUE(bike->shifting);

  bike->powerShift = 0.3f;
  steps(1);  // drained to 0 by the rear pass, which already runs on bike power
  EXPECT_FLOAT_EQ(bike->powerShift, 0);
  EXPECT_TRUE(bike->shifmotor);
  EXPECT_FLOAT_EQ(bike->curTorque, 120);
  steps(1);  // the front pass finds the charge empty and clears the latch
  EXPECT_FALSE(bike->shifmotor);
  EXPECT_FALSE(bike->shifting);
  steps(100);
  EXPECT_FALSE(bike->shifting);  // held, but refused

  // A refill adds 20 per second (10 per wheel pass); no burst until it is done.
  bike->fillNitro = true;
  steps(50);
  EXPECT_NEAR(bike->powerShift, 20, 1e-3);
  EXPECT_FALSE(bike->shifmotor);
  steps(1);
  EXPECT_TRUE(bike->shifmotor);
  EXPECT_FALSE(bike->shifting);
  int refillSteps = 0;
  while (bike->fillNitro && refillSteps < 400) {
    EXPECT_FALSE(bike->shifting);
    steps(1);
    ++refillSteps;
  }
  EXPECT_NEAR(refillSteps, (100 - 20.4) / 0.4, 1.01);
  EXPECT_FALSE(bike->fillNitro);
  // The refill may end on the front pass, in which case the rear pass of that step already bursts.
  EXPECT_GE(bike->powerShift, 100 - 0.2f - 1e-4f);
  steps(1);
  EXPECT_TRUE(bike->shifting);
  EXPECT_LT(bike->powerShift, 100);
}

TEST_F(BikeNitroTest, RefillStartedDuringABurstStopsItAtOnce) {
  ready(3, 80);
  steps(26);
  ASSERT_TRUE(bike->shifting);
  const float charge = bike->powerShift;
  bike->fillNitro = true;
  steps(1);
  EXPECT_FALSE(bike->shifting);
  EXPECT_FLOAT_EQ(bike->curTorque, 120);
  EXPECT_NEAR(bike->powerShift, charge + 0.4f, 1e-4);
}

// --- airborne ----------------------------------------------------------------------------

TEST_F(BikeDrivetrainTest, AirborneBikeGetsTwoDownwardPushesAndLooseDrag) {
  load(enduroScene({}, false, {0, 50, 0}));
  engine::Rigidbody& body = *bike->myRigidbody;
  run(0.02, 0.02);  // one frame, one physics step
  EXPECT_FALSE(bike->grounded);
  EXPECT_EQ(body.centerOfMass, Vector3(0, 0.2f, 0));
  EXPECT_FLOAT_EQ(body.angularDrag, 1);
  // Gravity plus 2 x 10000 N over one step (linear drag takes a little off).
  const float g = -world.system<engine::PhysicsWorld>().gravity().y;
  const float expected = (g + 20000 / body.mass) * 0.02f;
  EXPECT_NEAR(-body.velocity().y, expected, expected * 0.02f);
  // Both axles hang at full extension.
  for (auto& w : bike->wheels) EXPECT_FLOAT_EQ(w.axle->transform().localPosition().y, w.startPos.y - 0.2f);
}

}  // namespace
