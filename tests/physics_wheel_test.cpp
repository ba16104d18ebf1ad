// The wheel collider on a 250 kg test chassis with the bike's suspension and
// wheel constants: static sag, settling, drive and braking distance, sideways
// slip, the friction curve, combined grip against its closed-form limits, and
// stability over the whole stiffness range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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
  // Drives the chassis gently (within the rear tyre's grip) up to `metresPerSecond`, then lets it roll.
  void rollAt(Chassis& c, float metresPerSecond) {
    c.rear->motorTorque = 150;
    for (int i = 0; i < 1000 && c.body->velocity().z < metresPerSecond; ++i) step();
    c.rear->motorTorque = 0;
    run(0.2f);
  }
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
  c.front->mass = c.rear->mass = 20;
  run(1);
  rollAt(c, 6);  // rolling: a wheel still skidding up to speed has little cornering grip
  c.front->steerAngle = 15;  // + turns right
  run(1);
  EXPECT_GT(c.body->velocity().x, 0.5f);
  EXPECT_GT(physics_test::signedAngle(c.body->rotation().eulerAngles().y), 5);
}

// Combined grip in closed form. Slips measured against their curves' peak slips
// (nf = |forward slip| / 0.4, ns = |sideways slip| / 0.2 on these curves) make
// n = sqrt(nf^2 + ns^2); both curves are read at n (values Vf, Vs) and the rows
// of a wheel that is not driven ahead of the ground
// carry (Vf cos a, Vs sin a): up to the peak with tan a = ns / nf, from twice the
// peak on at the point pointing against the slide, tan a = (Vf / Vs) x (sideways
// slip / forward slip).
//
// A locked wheel sliding 10 m/s forward and 3 m/s sideways (slips 1 and 0.3,
// n 2.9): the default curves read 0.5 and 0.75, tan a = 0.2, so it carries 0.490
// forward and 0.147 sideways, 0.51 of its load in all against 0.5 sliding
// straight (each row on its own gave 0.5 and 0.935, 1.06 together). On the
// bike's forward curve (1.4 sliding): tan a = 0.56, 1.221 and 0.366, 1.28 in
// all, below the curve's 1.6 peak.
namespace closed {
const float kLockedA = std::atan(0.2f);                 // default curves
const float kLockedBikeA = std::atan(1.4f / 0.75f * 0.3f);  // the bike's forward curve
}  // namespace closed

TEST_F(WheelTest, CombinedGripSharesOneEllipseOfTheTwoCurves) {
  const WheelFrictionCurve fwd;                                  // 0.4 -> 1, 0.8 -> 0.5
  const WheelFrictionCurve side{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};  // 0.2 -> 1, 0.5 -> 0.75
  const WheelFrictionCurve bikeFwd{0.4f, 1.6f, 0.8f, 1.4f, 1.0f};
  const struct {
    const char* what;
    const WheelFrictionCurve& forward;
    float forwardSlip, sidewaysSlip;
    float wantForward, wantSideways;  // closed form, force per load
  } cases[] = {
      {"forward slip alone reads its curve", fwd, 0.2f, 0, 0.75f, 0},
      {"sideways slip alone reads its curve", fwd, 0, -0.1f, 0, 0.75f},
      // nf = ns = 0.5: n = 0.707, both curves at 0.707 of their peak slips read 1 - 0.293^2 = 0.914; a = 45 deg.
      {"braking, half of each peak slip", fwd, -0.2f, 0.1f, 0.914f * 0.7071f, 0.914f * 0.7071f},
      {"driven ahead of the ground, each row keeps its curve", fwd, 0.2f, 0.1f, 0.75f, 0.75f},
      {"locked, sliding 10 forward and 3 sideways", fwd, -1, 0.3f, 0.5f * std::cos(closed::kLockedA),
       0.75f * std::sin(closed::kLockedA)},
      {"the bike's forward curve, same slide", bikeFwd, -1, 0.3f, 1.4f * std::cos(closed::kLockedBikeA),
       0.75f * std::sin(closed::kLockedBikeA)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TyreGrip g = combinedGrip(c.forward, side, c.forwardSlip, c.sidewaysSlip);
    EXPECT_NEAR(g.forward, c.wantForward, 2e-3f);
    EXPECT_NEAR(g.sideways, c.wantSideways, 2e-3f);
    // Never more than either row's own curve at its own slip, nor (unless driven) more in all than the larger peak.
    EXPECT_LE(g.forward, c.forward.evaluate(c.forwardSlip) + 1e-4f);
    EXPECT_LE(g.sideways, side.evaluate(c.sidewaysSlip) + 1e-4f);
    if (c.forwardSlip <= 0) {
      EXPECT_LE(std::hypot(g.forward, g.sideways), std::max(c.forward.extremumValue, side.extremumValue) + 1e-4f);
    }
  }
  // Sliding far past the peak, the grip points straight against the slide whatever the two curves.
  for (float angle : {5.0f, 30.0f, 60.0f}) {
    const float t = std::tan(angle * kDeg2Rad);
    const TyreGrip g = combinedGrip(bikeFwd, side, -2, 2 * t);
    EXPECT_NEAR(g.sideways / g.forward, t, 1e-3f * (1 + t)) << angle;
  }
  // Stiffness scales each row's curve.
  WheelFrictionCurve slick = fwd;
  slick.stiffness = 2;
  EXPECT_NEAR(combinedGrip(slick, side, -1, 0.3f).forward, 2 * 0.5f * std::cos(std::atan(2 * 0.5f / 0.75f * 0.3f)), 2e-3f);
}

// The same limits on the chassis: the force per load with which the tyres slow
// a slide, forward and sideways, in the first 0.1 s (the slips hardly change in
// that time).
struct SlideCase {
  const char* what;
  bool locked;          // both wheels braked still, else rolling with the ground
  bool bikeCurve;       // the bike's forward curve (peak 1.6, sliding 1.4) instead of the default
  float wantForward;    // force per load slowing it along the heading
  float wantSideways;   // force per load slowing it across the heading
};
class WheelSlideTest : public WheelTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(WheelSlideTest, ASlideSlowsWithinTheEllipse) {
  const SlideCase sc = GetParam();
  Chassis c = chassis({0, 0.6f, 0});
  for (WheelCollider* w : {c.front, c.rear}) {
    w->mass = 20;
    if (sc.bikeCurve) w->forwardFriction = {0.4f, 1.6f, 0.8f, 1.4f, 1.0f};
  }
  run(1);
  float forward = 10;
  if (sc.locked) {
    c.front->brakeTorque = c.rear->brakeTorque = 1e6f;
  } else {
    rollAt(c, 10);
    forward = c.body->velocity().z;
  }
  c.body->setVelocity({0.3f * forward, 0, forward});
  // Force per load: the body's deceleration times its mass over what the wheels carry (a hard
  // stop dives the nose and lightens the tyres for a moment).
  const Vector3 before = c.body->velocity();
  float load = 0;
  for (int i = 0; i < 5; ++i) {
    step();
    WheelHit hit;
    for (WheelCollider* w : {c.front, c.rear})
      if (w->getGroundHit(hit)) load += hit.force / 5;
  }
  const Vector3 perLoad = (before - c.body->velocity()) / 0.1f * c.body->mass / load;
  EXPECT_NEAR(perLoad.z, sc.wantForward, std::max(0.06f * sc.wantForward, 0.03f));
  EXPECT_NEAR(perLoad.x, sc.wantSideways, std::max(0.06f * sc.wantSideways, 0.03f));
}

// Rolling at slip 0.3 the sideways curve reads 1 - 0.25 x (1/3)^2 x (3 - 2/3) = 0.935.
INSTANTIATE_TEST_SUITE_P(
    Slides, WheelSlideTest,
    ::testing::Values(SlideCase{"locked", true, false, 0.5f * std::cos(closed::kLockedA), 0.75f * std::sin(closed::kLockedA)},
                      SlideCase{"locked_bike_curve", true, true, 1.4f * std::cos(closed::kLockedBikeA),
                                0.75f * std::sin(closed::kLockedBikeA)},
                      SlideCase{"rolling", false, false, 0, 0.935f}),
    [](const ::testing::TestParamInfo<SlideCase>& i) { return std::string(i.param.what); });

TEST_F(WheelTest, ALockedFrontWheelHardlyCorners) {
  // The same steering at the same speed: rolling, the front tyre turns the chassis; locked, it slides on.
  float turned[2] = {};
  for (int locked = 0; locked < 2; ++locked) {
    Chassis c = chassis({locked * 20.0f, 0.6f, 0});
    c.front->mass = c.rear->mass = 20;
    run(1);
    rollAt(c, 8);
    if (locked) c.front->brakeTorque = 1e6f;
    c.front->steerAngle = 15;
    run(0.5f);
    turned[locked] = physics_test::signedAngle(c.body->rotation().eulerAngles().y);
    world.destroy(c.body->gameObject());
    step();
  }
  EXPECT_GT(turned[0], 10);
  EXPECT_LT(std::fabs(turned[1]), 0.25f * turned[0]);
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
