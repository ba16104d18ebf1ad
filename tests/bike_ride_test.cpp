// How the Enduro rides on real physics, from scripted keyboard input, on the
// bike_flat and sandbox scenes: acceleration and top speed, braking into
// reverse, lifting off, a full-lock circle, a nitro wheelie, a long rest and the jump.
// Every run is sampled by BikeTelemetry and no value may ever be NaN.
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/physics/Rigidbody.h"
#include "game/bike/BikeTelemetry.h"
#include "tests/bike_fixture.h"

using bike_test::BikeFixture;
using engine::Quaternion;
using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BikeRideTest : public BikeFixture {
 protected:
  engine::Input& input() { return engine::Input::instance(); }

  // Runs frames until `done` or `seconds` pass, sampling telemetry; returns the game time taken.
  double rideUntil(double seconds, const std::function<bool()>& done = nullptr) {
    const double start = world.time().time;
    while (world.time().time - start < seconds - 1e-9) {
      input().beginFrame();
      world.frame(kFrame);
      telemetry.sample(world);
      checkFinite();
      if (done && done()) break;
    }
    return world.time().time - start;
  }
  void checkFinite() {
    const Vector3 p = bike->transform().position();
    const float values[] = {bike->speed, bike->motorRPM, bike->Wheelie, bike->MotorRotation, bike->steer2,
                            bike->powerShift, bike->slip, bike->wantedRPM, p.x, p.y, p.z};
    for (float v : values) ASSERT_TRUE(std::isfinite(v)) << "at t=" << world.time().time;
  }
  float forwardVelocity() { return Vector3::dot(bike->myRigidbody->velocity(), bike->transform().forward()); }
  // Roll of the physical body against the world, -180..180.
  float bodyRoll() { return engine::mathf::shortestDifference(0, bike->transform().eulerAngles().z); }
  float pitch() { return engine::mathf::shortestDifference(0, bike->transform().eulerAngles().x); }

  game::BikeTelemetry telemetry;
};

TEST_F(BikeRideTest, FullThrottleClimbsToFourthPastHundredWithinEightSecondsAndHoldsTheLimit) {
  loadScene("bike_flat");
  input().setAxis("Vertical", 1);
  const double t100 = rideUntil(60, [&] { return bike->speed > 100 && bike->currentGear >= 4; });
  std::printf("[feel] full throttle: speed %.1f in gear %d after %.2f s\n", bike->speed, bike->currentGear, t100);
  EXPECT_LE(t100, 8);

  float top = 0, lowLate = 1e9;
  rideUntil(110 - t100, [&] {
    top = std::max(top, bike->speed);
    return false;
  });
  rideUntil(10, [&] {
    top = std::max(top, bike->speed);
    lowLate = std::min(lowLate, bike->speed);
    return false;
  });
  const float limit = bike->bikeSetting.LimitForwardSpeed;
  std::printf("[feel] after 120 s: top speed %.1f, last 10 s between %.1f and %.1f (limit %.0f), gear %d, x drift %.2f m\n",
              top, lowLate, bike->speed, limit, bike->currentGear, bike->transform().position().x);
  EXPECT_LE(top, limit * 1.05f);
  EXPECT_GE(lowLate, limit * 0.95f);
  EXPECT_EQ(bike->currentGear, bike->topGear());
  EXPECT_NEAR(bodyRoll(), 0, 1);
  EXPECT_NEAR(bike->transform().position().x, 0, 5);
}

TEST_F(BikeRideTest, BrakingFromHundredStopsWithinThreeSecondsThenReversesWithTheDriveCutAtTheLimit) {
  loadScene("bike_flat");
  input().setAxis("Vertical", 1);
  ASSERT_LT(rideUntil(60, [&] { return bike->speed >= 100; }), 60);
  input().setAxis("Vertical", -1);
  const double stop = rideUntil(12, [&] { return bike->speed < 1; });
  std::printf("[feel] brake from 100: stopped after %.2f s\n", stop);
  EXPECT_LE(stop, 3);

  float fastestBack = 0;
  int drivenAtTheLimit = 0;  // frames in reverse at or above the limit with drive torque still on
  const float backLimit = bike->bikeSetting.LimitBackwardSpeed;
  rideUntil(20, [&] {
    if (forwardVelocity() < 0) fastestBack = std::max(fastestBack, bike->speed);
    if (bike->currentGear == 0 && bike->speed >= backLimit)
      for (const auto& w : bike->wheels)
        if (w.drive && w.collider && w.collider->motorTorque != 0) drivenAtTheLimit++;
    return false;
  });
  std::printf("[feel] reverse: gear %d, speed %.1f, fastest %.1f backwards\n", bike->currentGear, bike->speed,
              fastestBack);
  EXPECT_EQ(bike->currentGear, 0);
  EXPECT_TRUE(bike->Backward);
  EXPECT_LT(forwardVelocity(), 0);
  EXPECT_GT(fastestBack, 20);
  // At the limit the drive is cut and the limit brake holds the rear wheel.
  EXPECT_EQ(drivenAtTheLimit, 0);
  // The cut starts in the step that reaches the limit; the rear wheel, spun past the ground speed,
  // pushes on for a few steps while the (gentle, engine-braking) limit brake slows it, so the bike
  // may pass the limit a little.
  EXPECT_LT(fastestBack, backLimit * 1.1f);
}

// Lifting off slows the bike as engine braking does, on rolling wheels: one ride
// up the street, a second with the throttle closed from each speed (counted from
// when a rear wheel spun by full throttle has come back to the ground speed).
TEST_F(BikeRideTest, LiftingOffSlowsGentlyOnRollingWheels) {
  loadScene("bike_flat");
  auto rimOverGround = [&](const game::BikeControl::WheelComponent& w) {
    const float ground = std::max(forwardVelocity(), 0.1f);
    return w.collider->rpm() * 2 * engine::kPi / 60 * w.collider->radius / ground;
  };
  const float speeds[] = {40, 60, 80, 100, 140};
  std::printf("[feel] lift-off: from | after 1 s | per second | least rim / ground speed\n");
  for (float from : speeds) {
    SCOPED_TRACE(from);
    input().setAxis("Vertical", 1);
    ASSERT_LT(rideUntil(60, [&] { return bike->speed >= from; }), 60);
    input().setAxis("Vertical", 0);
    rideUntil(1, [&] { return rimOverGround(bike->wheels[1]) < 1.1f; });
    const float start = bike->speed;
    float leastRolling = 1e9f;
    rideUntil(1, [&] {
      for (const auto& w : bike->wheels) leastRolling = std::min(leastRolling, rimOverGround(w));
      return false;
    });
    const float drop = start - bike->speed;
    std::printf("[feel] lift-off: %5.1f | %5.1f | %4.1f | %.2f\n", start, bike->speed, drop, leastRolling);
    EXPECT_GT(drop, 0.5f);          // it does slow
    EXPECT_LE(drop, 15);            // no more than engine braking
    EXPECT_GT(leastRolling, 0.9f);  // rolling, never locked
    EXPECT_FALSE(bike->crash);
  }
}

// A keyboard rider lifts off for every curve: with the throttle closed the bike
// turns about as tightly as on a light throttle, and keeps rolling.
TEST_F(BikeRideTest, AClosedThrottleTurnsAsTightlyAsALightOne) {
  loadScene("bike_flat");
  float curvature[2] = {};  // deg of heading per metre ridden: closed, then light throttle
  float endSpeed[2] = {};
  for (int light = 0; light < 2; ++light) {
    // Straight up to about 76 (4 s from a standstill), then full right lock for 3 s. (An idle
    // keyboard axis leaves the steering where it is: straightened by hand.)
    input().setAxis("Horizontal", 0);
    bike->steer = 0;
    input().setAxis("Vertical", 1);
    ASSERT_LT(rideUntil(20, [&] { return bike->speed >= 76; }), 20);
    const float throttle = light ? 0.2f : 0.0f;
    input().setAxis("Vertical", throttle);
    input().setAxis("Horizontal", 1);
    float turned = 0, ridden = 0, lastYaw = bike->transform().eulerAngles().y;
    Vector3 last = bike->transform().position();
    rideUntil(3, [&] {
      const float yaw = bike->transform().eulerAngles().y;
      turned += engine::mathf::shortestDifference(lastYaw, yaw);
      lastYaw = yaw;
      ridden += Vector3::distance(bike->transform().position(), last);
      last = bike->transform().position();
      return false;
    });
    curvature[light] = turned / std::max(ridden, 1.0f);
    endSpeed[light] = bike->speed;
    std::printf("[feel] full right lock from 76, throttle %.1f: turned %.0f deg over %.0f m, speed at the end %.1f\n",
                throttle, turned, ridden, bike->speed);
    EXPECT_FALSE(bike->crash);
  }
  EXPECT_GT(endSpeed[0], 40);  // still riding, not skidded to a stop
  EXPECT_GT(curvature[0], 0.7f * curvature[1]);
  EXPECT_LT(curvature[0], 1.5f * curvature[1]);
}

TEST_F(BikeRideTest, FullSteeringAtSixtyDrivesACircleUprightWithTheLeanOfItsSpeed) {
  loadScene("bike_flat");
  // Hold about 60 with the throttle, then full right lock.
  auto holdSixty = [&] { input().setAxis("Vertical", bike->speed < 60 ? 1.0f : 0.0f); };
  rideUntil(20, [&] {
    holdSixty();
    return bike->speed >= 60;
  });
  input().setAxis("Horizontal", 1);
  float worstRoll = 0, worstLeanError = 0, turned = 0, lastYaw = bike->transform().eulerAngles().y;
  float minSpeed = 1e9, maxSpeed = 0;
  Vector3 low{1e9, 0, 1e9}, high{-1e9, 0, -1e9};
  double t = 0;
  rideUntil(30, [&] {
    holdSixty();
    t += kFrame;
    const float yaw = bike->transform().eulerAngles().y;
    turned += engine::mathf::shortestDifference(lastYaw, yaw);
    lastYaw = yaw;
    worstRoll = std::max(worstRoll, std::fabs(bodyRoll()));
    if (t > 5) {
      const float target = bike->steer2 * bike->bikeSetting.maxTurn * engine::mathf::clamp01(bike->speed / 100);
      worstLeanError = std::max(worstLeanError, std::fabs(bike->MotorRotation - target));
      minSpeed = std::min(minSpeed, bike->speed);
      maxSpeed = std::max(maxSpeed, bike->speed);
      const Vector3 p = bike->transform().position();
      low = {std::min(low.x, p.x), 0, std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), 0, std::max(high.z, p.z)};
    }
    return false;
  });
  const float diameter = std::max(high.x - low.x, high.z - low.z);
  std::printf("[feel] circle at 60: turned %.0f deg in 30 s, diameter %.1f m, speed %.1f..%.1f, worst roll %.2f, "
              "lean %.1f (worst error %.2f)\n",
              turned, diameter, minSpeed, maxSpeed, worstRoll, bike->MotorRotation, worstLeanError);
  EXPECT_GT(turned, 360);  // right turns increase the heading
  EXPECT_LT(diameter, 300);
  EXPECT_LT(worstRoll, 1);
  EXPECT_LT(worstLeanError, 3);
  EXPECT_LT(bike->MotorRotation, -10);  // leaning into the right turn
  EXPECT_EQ(bike->flipRotate, 0);
}

TEST_F(BikeRideTest, SandboxBankedCurveIsRiddenRoundUprightOnTheBank) {
  loadScene("sandbox");
  // Lined up with the entry straight (x -20); the curve is a half circle of 50 m round (30, 205).
  bike->transform().setPosition({-20, 0.7f, 140});
  const Vector3 centre{30, 0, 205};
  constexpr float kRadius = 50, kSpeed = 60;
  float worstRoll = 0, highest = 0, turned = 0, lastYaw = bike->transform().eulerAngles().y, slowest = 1e9;
  rideUntil(30, [&] {
    input().setAxis("Vertical", bike->speed < kSpeed ? 1.0f : 0.0f);
    const Vector3 p = bike->transform().position();
    const bool inCurve = p.z > centre.z || p.x > centre.x - kRadius + 5;
    // Aim 8 m ahead: up the straight, then along the middle of the banked lane.
    Vector3 aim{centre.x - kRadius, 0, p.z + 8};
    if (inCurve) {
      const float angle = std::atan2(p.x - centre.x, p.z - centre.z) + 8 / kRadius;  // clockwise seen from above
      aim = centre + Vector3{std::sin(angle), 0, std::cos(angle)} * kRadius;
    }
    const Vector3 fwd = bike->transform().forward();
    const float off = engine::mathf::shortestDifference(std::atan2(fwd.x, fwd.z) * engine::kRad2Deg,
                                                        std::atan2(aim.x - p.x, aim.z - p.z) * engine::kRad2Deg);
    input().setAxis("Horizontal", engine::mathf::clamp(off / 10, -1.0f, 1.0f));
    const float yaw = bike->transform().eulerAngles().y;
    if (inCurve) {
      turned += engine::mathf::shortestDifference(lastYaw, yaw);
      worstRoll = std::max(worstRoll, std::fabs(bodyRoll()));
      highest = std::max(highest, p.y);
      slowest = std::min(slowest, bike->speed);
    }
    lastYaw = yaw;
    EXPECT_FALSE(bike->crash) << "at " << p.x << ", " << p.z;
    return turned >= 175 || bike->crash;
  });
  const Vector3 p = bike->transform().position();
  std::printf("[feel] banked curve at %.0f: turned %.0f deg, out at x %.1f z %.1f, highest %.2f m, slowest %.1f, worst roll %.2f\n",
              kSpeed, turned, p.x, p.z, highest, slowest, worstRoll);
  EXPECT_GE(turned, 175);
  EXPECT_NEAR(p.x, centre.x + kRadius, 6);  // out along the exit straight
  EXPECT_GT(highest, 1.5f);                 // up on the bank, not on the flat inside it
  EXPECT_GT(slowest, kSpeed - 15);
  EXPECT_LT(worstRoll, 1);
}

TEST_F(BikeRideTest, NitroAtSpeedDrainsTwentyASecondLiftsTheWheelieAndThenStaysRefused) {
  loadScene("bike_flat");
  input().setAxis("Vertical", 1);
  ASSERT_LT(rideUntil(30, [&] { return bike->speed > 55 && bike->currentGear >= 2; }), 30);
  input().setKey("left shift", true);
  rideUntil(0.1);
  ASSERT_TRUE(bike->shifting);
  const float before = bike->powerShift;
  rideUntil(1);
  const float drained = before - bike->powerShift;
  float highest = 0;
  const double empty = rideUntil(10, [&] {
    highest = std::max(highest, bike->Wheelie);
    return !bike->shifting;
  });
  std::printf("[feel] nitro: %.2f units in 1 s, empty after %.2f s more, wheelie up to %.1f deg at speed %.0f\n",
              drained, empty, highest, bike->speed);
  EXPECT_NEAR(drained, 20, 0.5);
  EXPECT_FLOAT_EQ(bike->powerShift, 0);
  EXPECT_GE(highest, bike->bikeSetting.maxWheelie);
  EXPECT_LE(highest, bike->bikeSetting.maxWheelie + 1);
  // Still held, but refused: the wheelie settles and nothing drains.
  bool burst = false;
  rideUntil(2, [&] {
    burst = burst || bike->shifting;
    return false;
  });
  EXPECT_FALSE(burst);
  EXPECT_EQ(bike->Wheelie, 0);
  EXPECT_FALSE(bike->shifmotor);
}

TEST_F(BikeRideTest, StandingSixtySecondsNeitherCreepsNorJitters) {
  loadScene("bike_flat");
  rideUntil(3);
  const Vector3 p0 = bike->transform().position();
  const Quaternion q0 = bike->transform().rotation();
  float worstStep = 0;
  Vector3 last = p0;
  rideUntil(60, [&] {
    const Vector3 p = bike->transform().position();
    worstStep = std::max(worstStep, Vector3::distance(p, last));
    last = p;
    return false;
  });
  const float drift = Vector3::distance(bike->transform().position(), p0);
  const float turned = Quaternion::angle(bike->transform().rotation(), q0);
  std::printf("[feel] rest 60 s: drift %.5f m, turned %.4f deg, largest frame step %.6f m, speed %.4f\n", drift,
              turned, worstStep, bike->speed);
  EXPECT_LT(drift, 0.01f);
  EXPECT_LT(turned, 0.1f);
  EXPECT_LT(worstStep, 1e-3f);
  EXPECT_LT(bike->speed, 0.05f);
  EXPECT_TRUE(bike->grounded);
  EXPECT_EQ(bike->currentGear, 0);
}

// The sandbox jump lands on both wheels whatever the approach: the rider holds
// the throttle off above the approach speed until the kicker, then goes flat out.
class BikeJumpTest : public BikeRideTest, public ::testing::WithParamInterface<float> {};

TEST_P(BikeJumpTest, SandboxJumpIsTakenAtSpeedAndLandedOnBothWheels) {
  const float approach = GetParam();
  loadScene("sandbox");
  bool airborne = false;
  float takeoff = 0, peak = 0;
  rideUntil(30, [&] {
    const float z = bike->transform().position().z;
    input().setAxis("Vertical", z < 99 && bike->speed > approach ? 0 : 1);
    const bool bothOff = !bike->wheels[0].collider->isGrounded() && !bike->wheels[1].collider->isGrounded();
    if (z > 100 && z < 125 && bothOff) {
      if (!airborne) takeoff = bike->speed;
      airborne = true;
      peak = std::max(peak, bike->transform().position().y);
    }
    EXPECT_FALSE(bike->crash) << "at z " << z;
    return z > 145 || bike->crash;
  });
  ASSERT_GT(bike->transform().position().z, 145) << "did not get past the landing";
  const bool bothDown = bike->wheels[0].collider->isGrounded() && bike->wheels[1].collider->isGrounded();
  std::printf("[feel] jump: take-off at speed %.1f, peak %.2f m, after landing speed %.1f pitch %.1f roll %.1f\n",
              takeoff, peak, bike->speed, pitch(), bodyRoll());
  EXPECT_TRUE(airborne);
  EXPECT_GT(takeoff, std::min(approach, 90.0f));
  EXPECT_TRUE(bothDown);
  EXPECT_NEAR(pitch(), 0, 5);
  EXPECT_NEAR(bodyRoll(), 0, 1);
  EXPECT_NEAR(bike->transform().position().x, 0, 3);
  EXPECT_GT(bike->speed, 40);
}

// Approach speeds: steady, brisk, and flat out from the start line.
INSTANTIATE_TEST_SUITE_P(Approach, BikeJumpTest, ::testing::Values(40.0f, 65.0f, 1000.0f));

TEST_F(BikeRideTest, TelemetrySamplesEveryBikeTenTimesPerSecondOfGameTime) {
  loadScene("bike_flat");
  input().setAxis("Vertical", 1);
  rideUntil(3);
  const nlohmann::json report = telemetry.report();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0]["name"], "Enduro");
  const auto& samples = report[0]["samples"];
  EXPECT_NEAR(static_cast<double>(samples.size()), 30, 1);
  for (size_t i = 1; i < samples.size(); ++i)
    EXPECT_NEAR(samples[i]["t"].get<double>() - samples[i - 1]["t"].get<double>(), 0.1, kFrame + 1e-6);
  const auto& last = samples.back();
  for (const char* key : {"t", "speed", "currentGear", "NeutralGear", "motorRPM", "powerShift", "shifting", "grounded",
                          "crash", "Wheelie", "MotorRotation", "steer", "accel", "position"})
    EXPECT_TRUE(last.contains(key)) << key;
  EXPECT_NEAR(last["t"].get<double>(), world.time().time, 0.1 + 1e-6);
  EXPECT_GT(last["speed"].get<float>(), 5);
  EXPECT_EQ(last["position"].size(), 3u);
  EXPECT_FLOAT_EQ(last["accel"].get<float>(), 1);
}

}  // namespace
