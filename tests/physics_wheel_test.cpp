// The wheel collider on a 250 kg test chassis with the bike's suspension and
// wheel constants: static sag, settling, drive and braking distance, sideways
// slip, the friction curve, and stability over the whole stiffness range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_fixture.h"

using namespace engine;
using physics_test::PhysicsFixture;

namespace {

constexpr float kG = 9.81f;

class WheelTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    ground(4000);
  }
  float speed(const Chassis& c) { return c.body->velocity().magnitude(); }
};

TEST_F(WheelTest, FrictionCurveRisesToTheExtremumAndSettlesOnTheAsymptote) {
  WheelFrictionCurve f;  // 0.4 -> 1, 0.8 -> 0.5
  EXPECT_FLOAT_EQ(f.evaluate(0), 0);
  EXPECT_FLOAT_EQ(f.evaluate(0.4f), 1);
  EXPECT_FLOAT_EQ(f.evaluate(-0.4f), 1);
  EXPECT_FLOAT_EQ(f.evaluate(0.8f), 0.5f);
  EXPECT_FLOAT_EQ(f.evaluate(5), 0.5f);
  EXPECT_GT(f.evaluate(0.2f), 0.5f);  // steep start
  EXPECT_LT(f.evaluate(0.2f), 1);
  EXPECT_GT(f.evaluate(0.6f), 0.5f);
  EXPECT_LT(f.evaluate(0.6f), 1);
  // A new wheel's curves peak at 1.
  WheelCollider w;
  EXPECT_FLOAT_EQ(w.forwardFriction.extremumValue, 1);
  EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumValue, 1);
}

TEST_F(WheelTest, ChassisSettlesWithTheSpringLawSagAndStopsMoving) {
  const float mass = 250;
  Chassis c = chassis({0, 0.6f, 0}, mass);
  run(2);
  // Each wheel carries half the weight: k * (x - target * travel) = m g / 2.
  const float predictedSag = mass * kG / 2 / 35000;
  for (WheelCollider* w : {c.front, c.rear}) {
    ASSERT_TRUE(w->isGrounded());
    const float sag = w->compression() - 0.5f * 0.2f;
    EXPECT_NEAR(sag, predictedSag, 0.1f * predictedSag) << w->gameObject()->name();
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_NEAR(hit.force, mass * kG / 2, 0.1f * mass * kG / 2);
    EXPECT_EQ(hit.collider, world.find("Ground")->getComponent<BoxCollider>());
  }
  // No oscillation after 2 s: the body stays put to the millimetre.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 100; ++i) {
    step();
    const float y = c.body->position().y;
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  EXPECT_LT(hi - lo, 0.001f);
  EXPECT_LT(std::fabs(physics_test::signedAngle(c.body->rotation().eulerAngles().x)), 0.5f);  // level: both wheels sag alike
  // Wheel bottom on the ground: top - (travel - compression) - radius = 0.
  Vector3 centre;
  Quaternion spin;
  c.front->getWorldPose(centre, spin);
  EXPECT_NEAR(centre.y, 0.3f, 0.01f);
}

// Heavy wheels soak up much of the drive in their spin; light ones must stay
// locked under the brake all the way down, not roll along with the ground.
struct DriveCase {
  float wheelMass;    // kg
  float motorTorque;  // N*m, below what the rear tyre can pass on
};
class WheelDriveTest : public WheelTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(WheelDriveTest, MotorDrivesAndBrakesStopWithinTheFrictionDistance) {
  const DriveCase dc = GetParam();
  Chassis c = chassis({0, 0.6f, 0});
  c.front->mass = c.rear->mass = dc.wheelMass;
  run(1);
  // Below the grip limit the torque accelerates the body and both wheels' spin:
  // a = (T / r) / (m + 2 I / r^2), I = mass r^2 / 2.
  c.rear->motorTorque = dc.motorTorque;
  run(4);
  const float v = speed(c);
  const float a = (dc.motorTorque / 0.3f) / (250 + 2 * 0.5f * dc.wheelMass);
  EXPECT_NEAR(v, a * 4, 0.1f * a * 4);
  EXPECT_GT(c.body->velocity().z, 0.99f * v);  // straight ahead
  EXPECT_NEAR(c.rear->rpm() * 2 * kPi / 60 * 0.3f, v, 0.15f * v);
  EXPECT_NEAR(c.front->rpm() * 2 * kPi / 60 * 0.3f, v, 0.15f * v);  // the free wheel rolls along

  // Brakes on both wheels lock them: the tyres slide at the curve's locked-wheel value.
  c.rear->motorTorque = 0;
  c.front->brakeTorque = c.rear->brakeTorque = 20000;
  const Vector3 start = c.body->position();
  int steps = 0;
  while (speed(c) > 0.02f && steps < 1000) {
    step();
    ++steps;
  }
  ASSERT_LT(steps, 1000);
  const float mu = c.rear->forwardFriction.evaluate(1.0f) * c.rear->forwardFriction.stiffness;
  const float predicted = v * v / (2 * mu * kG);
  const float distance = Vector3::distance(c.body->position(), start);
  EXPECT_NEAR(distance, predicted, 0.25f * predicted) << "v " << v << " mu " << mu;
  EXPECT_NEAR(steps * 0.02f, v / (mu * kG), 0.25f * v / (mu * kG));
  EXPECT_FLOAT_EQ(c.rear->rpm(), 0);
}

INSTANTIATE_TEST_SUITE_P(WheelMass, WheelDriveTest, ::testing::Values(DriveCase{1000, 400}, DriveCase{20, 200}));

TEST_F(WheelTest, SidewaysSlipIsTheSlipAnglesTangentAndNearZeroWhenRollingStraight) {
  Chassis c = chassis({0, 0.6f, 0});
  run(1);
  c.rear->motorTorque = 400;
  run(3);
  c.rear->motorTorque = 0;
  run(0.5f);
  ASSERT_GT(speed(c), 2);
  WheelHit hit;
  for (WheelCollider* w : {c.front, c.rear}) {
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
    EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);
  }
  // Shoved sideways: it slides, and the tyres report the sliding speed against the rolling speed,
  // then grip stops the slide.
  const float rolling = c.body->velocity().z;
  c.body->setVelocity(c.body->velocity() + Vector3{5, 0, 0});
  step();
  for (WheelCollider* w : {c.front, c.rear}) {
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_NEAR(std::fabs(hit.sidewaysSlip), 5 / rolling, 0.1f * 5 / rolling);
    EXPECT_NEAR(std::fabs(Vector3::dot(hit.sidewaysDir, Vector3::right())), 1, 0.01f);
  }
  run(2);
  const Vector3 sideways = c.body->transform().right();
  EXPECT_LT(std::fabs(Vector3::dot(c.body->velocity(), sideways)), 0.05f);
  for (WheelCollider* w : {c.front, c.rear}) {
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);
  }
}

TEST_F(WheelTest, SteeringTurnsTheChassis) {
  Chassis c = chassis({0, 0.6f, 0});
  run(1);
  c.body->setVelocity({0, 0, 6});
  c.front->steerAngle = 15;  // + turns right
  run(1);
  EXPECT_GT(c.body->velocity().x, 0.5f);
  EXPECT_GT(physics_test::signedAngle(c.body->rotation().eulerAngles().y), 5);
}

// The same rows hold at grip stiffness 0.01 (ice) to 50 (the bike's first
// steps): a strong motor, steering and a sideways shove never blow up.
class WheelStiffnessTest : public WheelTest, public ::testing::WithParamInterface<float> {};

TEST_P(WheelStiffnessTest, StaysStable) {
  const float stiffness = GetParam();
  Chassis c = chassis({0, 0.6f, 0});
  c.body->centerOfMass = {0, -0.5f, 0};  // at the tyres' height, as the bike has it: no wheelies
  for (WheelCollider* w : {c.front, c.rear}) w->forwardFriction.stiffness = w->sidewaysFriction.stiffness = stiffness;
  run(1);
  c.rear->motorTorque = 4000;
  c.front->steerAngle = 10;
  float top = 0;
  for (int i = 0; i < 250; ++i) {
    step();
    top = std::max(top, speed(c));
    if (i == 100) c.body->setVelocity(c.body->velocity() + Vector3{4, 0, 0});
  }
  const Vector3 p = c.body->position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  // The grip bounds the push: m a <= mu N (plus the shove) over 5 s.
  EXPECT_LT(top, stiffness * kG * 5 + 4.5f);
  EXPECT_NEAR(p.y, 0.2f + 0.3f + 0.2f - 0.135f, 0.05f);  // still riding on its wheels
  EXPECT_LT(std::fabs(physics_test::signedAngle(c.body->rotation().eulerAngles().z)), 1);
  EXPECT_TRUE(std::isfinite(c.rear->rpm()));
  if (stiffness <= 0.01f) {
    EXPECT_GT(c.rear->rpm(), 500);  // on ice the driven wheel just spins
    EXPECT_LT(top, 4.6f);
  } else {
    EXPECT_GT(top, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Grip, WheelStiffnessTest, ::testing::Values(0.01f, 1.0f, 50.0f));

TEST_F(WheelTest, DisabledWheelsLetGoAndEnabledOnesLiftTheChassisBackUp) {
  Chassis c = chassis({0, 0.6f, 0});
  run(2);
  ASSERT_TRUE(c.rear->isGrounded());
  const float y = c.body->position().y;
  c.front->setEnabled(false);
  c.rear->setEnabled(false);
  EXPECT_FALSE(c.rear->isGrounded());
  run(1);
  // Without its wheels the chassis sits down on its own box, the suspension tops below ground.
  EXPECT_LT(c.body->position().y, y - 0.4f);
  c.front->setEnabled(true);
  c.rear->setEnabled(true);
  run(2);
  EXPECT_NEAR(c.body->position().y, y, 0.01f);
}

}  // namespace
