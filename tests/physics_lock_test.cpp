// Rotation and position locks. The roll lock (64) holds the body's roll at
// any heading and slope while pitch and yaw stay free; the other bits freeze
// world position axes or turning about the body's own axes.
#include <gtest/gtest.h>

#include <cmath>

#include "physics_fixture.h"

using namespace engine;
using physics_test::PhysicsFixture;
using physics_test::signedAngle;

namespace {

class LockTest : public PhysicsFixture {
 protected:
  static float roll(const Rigidbody* b) { return signedAngle(b->rotation().eulerAngles().z); }
  static float pitch(const Rigidbody* b) { return signedAngle(b->rotation().eulerAngles().x); }
  static float yaw(const Rigidbody* b) { return b->rotation().eulerAngles().y; }
  // A weightless, undamped cube (equal inertia about every axis).
  Rigidbody* floatingCube(const Quaternion& rotation, int constraints) {
    Rigidbody* rb = dynamicBox("Cube", {0, 5, 0}, {1, 1, 1}, 1);
    rb->transform().setRotation(rotation);
    rb->useGravity = false;
    rb->angularDrag = 0;
    rb->constraints = constraints;
    step();
    return rb;
  }
};

TEST_F(LockTest, RollLockLetsAPitchedBodyTurnAboutWorldUpWithoutRolling) {
  // Yawing while pitched needs a turn about the body's own forward axis as
  // well; a lock of that axis alone would tip the body into a roll.
  Rigidbody* cube = floatingCube(Quaternion::euler(30, 0, 0), kFreezeRotationZ);
  cube->setAngularVelocity({0, 90, 0});
  float turned = 0, last = yaw(cube);
  for (int i = 0; i < 200; ++i) {
    step();
    turned += mathf::shortestDifference(last, yaw(cube));
    last = yaw(cube);
    ASSERT_NEAR(roll(cube), 0, 0.2f) << "step " << i;
    ASSERT_NEAR(pitch(cube), 30, 0.2f) << "step " << i;
  }
  EXPECT_NEAR(turned, 360, 5);
  // A twist about the heading is refused outright; one about its right axis is not.
  cube->setAngularVelocity(Vector3::zero());
  const Vector3 f = cube->transform().forward();
  const float heading = yaw(cube);
  cube->addTorque(Vector3(f.x, 0, f.z).normalized() * 5, ForceMode::Impulse);
  cube->addTorque(cube->transform().right() * 0.2f, ForceMode::Impulse);
  run(0.5f);
  EXPECT_NEAR(roll(cube), 0, 0.2f);
  EXPECT_NEAR(mathf::shortestDifference(heading, yaw(cube)), 0, 0.2f);
  EXPECT_GT(std::fabs(pitch(cube) - 30), 20);
}

TEST_F(LockTest, ChassisKeepsRollThroughALongCurve) {
  ground(4000);
  Chassis c = chassis({0, 0.6f, 0});
  c.body->centerOfMass = {0, -0.3f, 0};
  run(1);
  c.rear->motorTorque = 300;
  c.front->steerAngle = 12;
  float turned = 0, last = yaw(c.body), worst = 0;
  for (int i = 0; i < 1500; ++i) {  // 30 s
    step();
    turned += mathf::shortestDifference(last, yaw(c.body));
    last = yaw(c.body);
    worst = std::max(worst, std::fabs(roll(c.body)));
    if (i == 400) c.rear->motorTorque = 100;  // hold a steady speed
  }
  EXPECT_GT(turned, 720);  // at least two full circles
  EXPECT_GT(c.body->velocity().magnitude(), 3);
  EXPECT_LT(worst, 0.5f);
  EXPECT_TRUE(c.front->isGrounded() && c.rear->isGrounded());
}

TEST_F(LockTest, ChassisStaysUprightOnABankedRampWhilePitchFollowsTheSlope) {
  // A wide ramp rising 10 degrees along +z and banked 15 degrees to the side.
  const Quaternion tilt = Quaternion::euler(-10, 0, 15);
  staticBox("Ramp", {0, -0.5f, 40}, {60, 1, 120}, tilt);
  const Vector3 n = tilt * Vector3::up();
  Chassis c = chassis({0, 0.7f, 40});  // the ramp's top passes near the origin height here
  c.body->centerOfMass = {0, -0.3f, 0};
  c.front->brakeTorque = c.rear->brakeTorque = 3000;  // parked on the slope
  run(2);
  EXPECT_LT(c.body->velocity().magnitude(), 0.05f);
  c.front->brakeTorque = c.rear->brakeTorque = 0;
  c.rear->motorTorque = 450;
  const Vector3 start = c.body->position();
  float worstRoll = 0, worstPitch = 0, turned = 0, last = yaw(c.body), highest = start.y;
  for (int i = 0; i < 250; ++i) {
    step();
    if (i == 100) c.front->steerAngle = -5;  // curve left across the slope: yawing while pitched
    turned += mathf::shortestDifference(last, yaw(c.body));
    last = yaw(c.body);
    highest = std::max(highest, c.body->position().y);
    if (i < 50) continue;
    worstRoll = std::max(worstRoll, std::fabs(roll(c.body)));
    // The slope of the ramp along the current heading.
    const Vector3 f = c.body->transform().forward();
    const Vector3 h = Vector3(f.x, 0, f.z).normalized();
    const float rise = -(n.x * h.x + n.z * h.z) / n.y;
    worstPitch = std::max(worstPitch, std::fabs(pitch(c.body) + std::atan(rise) * kRad2Deg));
  }
  EXPECT_GT(highest, start.y + 0.5f);  // it climbed
  EXPECT_LT(turned, -20);              // and turned
  EXPECT_LT(worstRoll, 0.5f);
  EXPECT_LT(worstPitch, 1.5f);         // pitch free, following the ramp along the heading
}

TEST_F(LockTest, PositionAndBodyAxisLocks) {
  struct Case {
    int bits;           // constraints
    Vector3 impulse;    // N*s, at the centre
    Vector3 torque;     // N*m*s, world
    Vector3 velocity;   // m/s expected after the push
    bool turns;         // it should turn at all
  };
  const Case cases[] = {
      {kFreezePositionX | kFreezePositionZ, {1, 1, 1}, {}, {0, 1, 0}, false},
      {kFreezePositionY, {1, 1, 1}, {}, {1, 0, 1}, false},
      {kFreezeRotation, {}, {1, 2, 3}, {}, false},
      {kFreezeRotationX | kFreezeRotationY, {}, {1, 0, 0}, {}, false},  // only its roll is free
      {kFreezeRotationX | kFreezeRotationY, {}, {0, 0, 1}, {}, true},
  };
  for (const Case& k : cases) {
    Rigidbody* b = floatingCube(Quaternion::identity(), k.bits);
    b->addForce(k.impulse, ForceMode::Impulse);
    b->addTorque(k.torque, ForceMode::Impulse);
    step();
    const Vector3 v = b->velocity();
    EXPECT_NEAR(v.x, k.velocity.x, 1e-4f) << k.bits;
    EXPECT_NEAR(v.y, k.velocity.y, 1e-4f) << k.bits;
    EXPECT_NEAR(v.z, k.velocity.z, 1e-4f) << k.bits;
    EXPECT_EQ(b->angularVelocity().magnitude() > 1, k.turns) << k.bits;
    world.destroy(b->gameObject());
    step();
  }
}

}  // namespace
