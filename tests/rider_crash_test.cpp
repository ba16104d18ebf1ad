// Crashes: the forward probe's rules, the ragdoll thrown off at a wall above
// speed 50 and put back on an upright bike after RestTime, the slow approach
// that does not crash, and the revival rules.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "tests/rider_fixture.h"

using engine::Quaternion;
using engine::Vector3;
using game::RiderFigure;
using rider_test::kFrame;
using rider_test::RiderFixture;

namespace {

class RiderCrashTest : public RiderFixture {
 protected:
  // A solid wall across the lane whose near face is `ahead` metres in front of the bike's origin.
  void wallAhead(float ahead, float height = 4) {
    const Vector3 p = bike->transform().position();
    addBox("Wall", {p.x, height / 2 - 0.05f, p.z + ahead + 1}, {8, height, 2});
  }
  void rideAt(float metresPerSecond) { bike->myRigidbody->setVelocity(bike->transform().forward() * metresPerSecond); }
  // Frames until the bike crashes or `seconds` pass; true when it crashed.
  bool runUntilCrash(double seconds) {
    for (int i = 0; i < seconds / kFrame; ++i) {
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
      if (bike->crash) return true;
    }
    return false;
  }
  Vector3 hips() const { return bonePos(RiderFigure::Hips); }
};

TEST_F(RiderCrashTest, AWallAbove50ThrowsTheRiderOffAndRestTimeLaterPutsItBackOnAnUprightBike) {
  loadRider({{"RestTime", 2.0}});
  wallAhead(6);
  rideAt(22);  // speed 59.4, coasting into the wall (the closed throttle slows it gently)
  ASSERT_TRUE(runUntilCrash(1.0));
  const Vector3 thrownFrom = hips();
  EXPECT_GT(bike->speed, 50);
  // The bodies enter the world moving with the bike.
  const Vector3 bikeVelocity = bike->myRigidbody->velocity();
  for (int b : {RiderFigure::Hips, RiderFigure::Head, RiderFigure::LowerLegL}) {
    const Vector3 v = figure->body(b)->velocity();
    EXPECT_LT(Vector3::distance(v, bikeVelocity), 0.15f * bikeVelocity.magnitude()) << RiderFigure::boneName(b);
  }
  EXPECT_EQ(rider->gameObject()->parent(), nullptr);
  EXPECT_FALSE(animator->enabled());
  EXPECT_TRUE(ragdollOn());
  EXPECT_FLOAT_EQ(rider->timer, 2);
  EXPECT_EQ(rider->crashSound->playCount(), 1u);
  EXPECT_EQ(rider->crashes, 1);

  // The bodies carry on, leave the bike, meet the wall and fall to the ground, held together by their joints.
  float furthestFromBike = 0, lowest = thrownFrom.y;
  for (int i = 0; i < 90; ++i) {
    world.frame(kFrame);
    const Vector3 seat = mainBody()->transform().transformPoint(rider->myPosition);
    furthestFromBike = std::max(furthestFromBike, Vector3::distance(hips(), seat));
    lowest = std::min(lowest, hips().y);
  }
  EXPECT_FALSE(bike->wheels[0].collider->enabled());
  EXPECT_FALSE(bike->wheels[1].collider->enabled());
  EXPECT_GT(furthestFromBike, 0.5f);
  EXPECT_LT(lowest, thrownFrom.y - 0.6f);
  EXPECT_LT(hips().y, 0.5f);  // lying on the ground
  EXPECT_TRUE(bike->crash);
  EXPECT_TRUE(ragdollOn());
  for (int b : {RiderFigure::Spine, RiderFigure::LowerArmL, RiderFigure::LowerLegR}) {
    // Each body's joint holds it to the end of its parent bone.
    const int parent = b == RiderFigure::Spine ? RiderFigure::Hips : b - 1;
    const engine::Transform& pt = figure->bone(parent)->transform();
    const Vector3 end = pt.transformPoint({0, RiderFigure::boneLength(parent), 0});
    EXPECT_LT(Vector3::distance(figure->bone(b)->transform().position(), end), 0.05f) << RiderFigure::boneName(b);
  }

  // Two seconds after the crash the rider is back on an upright bike, with the heading it had.
  float yawBefore = 0;
  for (int i = 0; i < 120 && bike->crash; ++i) {
    yawBefore = bike->transform().eulerAngles().y;
    world.frame(kFrame);
  }
  ASSERT_FALSE(bike->crash);
  EXPECT_EQ(rider->gameObject()->parent(), mainBody());
  EXPECT_TRUE(animator->enabled());
  EXPECT_TRUE(ragdollOff());
  for (int i = 0; i < 30; ++i) world.frame(kFrame);
  const Vector3 e = bike->transform().eulerAngles();
  EXPECT_LT(std::fabs(engine::mathf::shortestDifference(e.x, 0)), 3);
  EXPECT_LT(std::fabs(engine::mathf::shortestDifference(e.z, 0)), 3);
  EXPECT_LT(std::fabs(engine::mathf::shortestDifference(e.y, yawBefore)), 3);
  // Standing on its wheels, not sunk into the ground.
  EXPECT_TRUE(bike->wheels[1].collider->isGrounded());
  EXPECT_GT(bike->transform().position().y, 0.5f);
  EXPECT_EQ(rider->crashes, 1);
}

TEST_F(RiderCrashTest, ASecondCrashThrowsTheRiderAsTheFirstDid) {
  // Between crashes the seated rider's bodies are out of the physics world; thrown again they
  // come back with their joints' rest pose, moving with the bike, and their joints hold them.
  loadRider({{"RestTime", 0.5}});
  auto jointGaps = [&] {
    float worst = 0;
    for (int b : {RiderFigure::Spine, RiderFigure::Head, RiderFigure::LowerArmL, RiderFigure::LowerLegR}) {
      const int parent = b == RiderFigure::Spine ? RiderFigure::Hips : b == RiderFigure::Head ? RiderFigure::Spine : b - 1;
      const engine::Transform& pt = figure->bone(parent)->transform();
      const Vector3 end = pt.transformPoint({0, RiderFigure::boneLength(parent), 0});
      worst = std::max(worst, Vector3::distance(figure->bone(b)->transform().position(), end));
    }
    return worst;
  };
  float firstKnee = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    run(0.5);
    ASSERT_FALSE(bike->crash);
    EXPECT_TRUE(ragdollOff());
    rideAt(10);
    world.frame(kFrame);
    rider->CrashRider();
    EXPECT_TRUE(ragdollOn());
    world.frame(kFrame);
    EXPECT_GT(figure->body(RiderFigure::Hips)->velocity().z, 7);
    // The knee's angle counts from the rest pose the joints took when the rider was made (standing):
    // thrown off the seat, the bent knee reads the same in every crash.
    auto* knee = figure->bone(RiderFigure::LowerLegR)->getComponent<engine::HingeJoint>();
    ASSERT_NE(knee, nullptr);
    ASSERT_TRUE(knee->isConnected());
    EXPECT_GT(knee->angle(), 30);
    if (round == 0) firstKnee = knee->angle();
    else EXPECT_NEAR(knee->angle(), firstKnee, 2);
    for (int i = 0; i < 25; ++i) world.frame(kFrame);
    EXPECT_LT(jointGaps(), 0.05f);
    run(0.6);  // RestTime over: seated again
    EXPECT_TRUE(ragdollOff());
    EXPECT_EQ(rider->gameObject()->parent(), mainBody());
  }
  EXPECT_EQ(rider->crashes, 2);
}

TEST_F(RiderCrashTest, TheSlowApproachBumpsTheWallWithoutACrash) {
  loadRider();
  wallAhead(4, 1.3f);  // the low wall
  rideAt(14);          // speed 37.8
  EXPECT_FALSE(runUntilCrash(2.0));
  EXPECT_EQ(rider->crashes, 0);
  EXPECT_EQ(rider->gameObject()->parent(), mainBody());
  // It did reach the wall.
  EXPECT_GT(bike->transform().position().z, 2);
}

TEST_F(RiderCrashTest, CrashWallSceneFullThrottleInBothLanes) {
  // Lane x = 0 runs 200 m to the solid wall; lane x = 12 reaches the low wall after 15 m, below speed 50.
  for (float lane : {0.0f, 12.0f}) {
    SCOPED_TRACE(lane);
    loadScene("crash_wall");
    rider = world.findObjectOfType<game::BikeAnimation>();
    ASSERT_NE(rider, nullptr);
    bike->transform().translate({lane, 0, 0});
    engine::Input::instance().setAxis("Vertical", 1);
    float fastest = 0;
    bool crashed = false;
    for (int i = 0; i < 22 / kFrame && !crashed; ++i) {
      engine::Input::instance().beginFrame();
      world.frame(kFrame);
      fastest = std::max(fastest, bike->speed);
      crashed = bike->crash;
    }
    EXPECT_EQ(crashed, lane == 0);
    EXPECT_EQ(rider->crashes, lane == 0 ? 1 : 0);
    if (lane == 0) {
      EXPECT_GT(fastest, 50);
    } else {
      EXPECT_LT(fastest, 50);
    }
    engine::Input::instance().reset();
  }
}

TEST_F(RiderCrashTest, ProbeFiresOnlyOnSolidForeignCollidersAboveSpeed50) {
  loadRider();
  world.system<engine::AnimationSystem>();
  // A probe point of our own, 1.5 m above the ground in front of the bike, facing forward.
  engine::GameObject* probe = world.createObject("Probe", bike->gameObject());
  probe->transform().setLocalPosition({0, 1, 1});
  rider->eventPoint.reset(probe);
  const Vector3 at = probe->transform().position();

  const struct {
    const char* what;
    int obstacle;  // 0 none, 1 solid wall, 2 trigger volume, 3 the bike's own part, 4 low block below the line
    float speed;
    bool grounded;
    bool crash;
  } cases[] = {
      {"nothing ahead", 0, 60, true, false},
      {"wall at speed 50", 1, 50, true, false},
      {"wall at speed 50.01", 1, 50.01f, true, true},
      {"trigger volume", 2, 60, true, false},
      {"the bike's own part", 3, 60, true, false},
      {"low block, on the ground: straight ahead misses it", 4, 60, true, false},
      {"low block, in the air: tilted down hits it", 4, 60, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* o = nullptr;
    if (c.obstacle == 1) o = addBox("Wall", at + Vector3(0, 0, 1.5f), {4, 4, 2});
    if (c.obstacle == 2) o = addBox("Volume", at + Vector3(0, 0, 1.5f), {4, 4, 2}, true);
    if (c.obstacle == 3) {
      o = world.createObject("Fairing", bike->gameObject());
      o->transform().setPosition(at + Vector3(0, 0, 0.6f));
      o->addComponent<engine::BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    }
    if (c.obstacle == 4) o = addBox("Kerb", at + Vector3(0, -0.35f, 1.3f), {4, 0.5f, 1});
    bike->speed = c.speed;
    bike->grounded = c.grounded;
    EXPECT_EQ(rider->probeHits(), c.crash);
    if (o) world.destroy(o);
    world.frame(0);  // the destroy goes through
  }
}

TEST_F(RiderCrashTest, WithRestTimeZeroACrashEndsInTheSameFrame) {
  loadRider({{"RestTime", 0.0}});
  addBox("Wall", bike->bikeSetting.bikeSteer->transform().position() + Vector3(0, 0, 1.4f), {4, 4, 2});
  bike->speed = 60;
  bike->grounded = true;
  riderFrame();
  EXPECT_EQ(rider->crashes, 1);
  EXPECT_EQ(rider->crashSound->playCount(), 1u);
  EXPECT_FALSE(bike->crash);
  EXPECT_EQ(rider->gameObject()->parent(), mainBody());
  EXPECT_TRUE(animator->enabled());
  EXPECT_TRUE(ragdollOff());
}

TEST_F(RiderCrashTest, ACrashWhileCrashedRestartsTheTimerWithoutASecondSound) {
  loadRider();
  rider->CrashRider();
  riderFrame(1.5f);
  EXPECT_FLOAT_EQ(rider->timer, 3.5f);
  rider->CrashRider();
  EXPECT_FLOAT_EQ(rider->timer, 5);
  EXPECT_EQ(rider->crashSound->playCount(), 1u);
  EXPECT_EQ(rider->crashes, 1);
  EXPECT_TRUE(bike->crash);
}

TEST_F(RiderCrashTest, RevivalHopsAndUprightsOnlyACrashedBike) {
  loadRider({}, nlohmann::json::array(), false);  // in the air: only the revival moves the body
  for (bool crashed : {false, true}) {
    SCOPED_TRACE(crashed ? "crashed" : "riding");
    const Quaternion tilted = Quaternion::euler(12, 35, 20);
    physics().physicsStep(0.02f);  // the bike's own last attitude hold goes through first
    bike->transform().setPositionAndRotation({0, 30, 0}, tilted);
    bike->myRigidbody->setUseGravity(false);
    physics().physicsStep(0.02f);
    bike->myRigidbody->setVelocity(Vector3::zero());
    bike->myRigidbody->setAngularVelocity(Vector3::zero());
    bike->crash = crashed;
    rider->ReviveRider();
    physics().physicsStep(0.02f);
    EXPECT_FALSE(bike->crash);
    EXPECT_EQ(rider->gameObject()->parent(), mainBody());
    const float hop = bike->myRigidbody->velocity().y;
    const Quaternion now = bike->myRigidbody->rotation();
    if (crashed) {
      EXPECT_NEAR(hop, game::BikeAnimation::kReviveHop * 0.02f / bike->myRigidbody->mass, 0.01f);
      const float yaw = rider->transform().eulerAngles().y;
      EXPECT_LT(Quaternion::angle(now, Quaternion::euler(0, yaw, 0)), 0.5f);
    } else {
      EXPECT_NEAR(hop, 0, 1e-4);
      EXPECT_LT(Quaternion::angle(now, tilted), 0.1f);
    }
  }
}

}  // namespace
