// The rider seated on the bike: seated once, ragdoll off and out of the world, hands and
// feet pinned by IK under the speed rules, leaning with the steering,
// crouching with speed and standing up only after 0.2 s in the air; and the
// keyframed joint turns the garage rider's idles are made of.
#include "tests/rider_fixture.h"

using engine::Vector3;
using game::RiderFigure;
using rider_test::RiderFixture;

namespace {

class RiderPoseTest : public RiderFixture {};

TEST_F(RiderPoseTest, SitsOnMainBodyWithTheRagdollOff) {
  loadRider();
  EXPECT_EQ(rider->gameObject()->parent(), mainBody());
  EXPECT_EQ(rider->gameObject()->transform().localPosition(), rider->myPosition);
  EXPECT_TRUE(animator->enabled());
  EXPECT_TRUE(ragdollOff());
  EXPECT_FALSE(bike->crash);
  EXPECT_EQ(rider->timer, 0);
  // Eleven bodies: pelvis, torso, head and two of each upper and lower limb.
  EXPECT_EQ(rider->gameObject()->getComponentsInChildren<engine::Rigidbody>(true).size(), 11u);
  // The figure is above the bike's body, not in it.
  EXPECT_GT(bonePos(RiderFigure::Hips).y, bike->transform().position().y + 0.4f);
}

TEST_F(RiderPoseTest, HandsAndFeetArePinnedByTheSpeedRules) {
  loadRider();
  // Move the bike's grips and pegs away from where the animation puts the limbs, so pinning shows.
  const auto& ik = rider->IKPoints;
  for (engine::GameObject* p : {ik.leftHand.get(), ik.rightHand.get(), ik.leftFoot.get(), ik.rightFoot.get()}) {
    ASSERT_NE(p, nullptr);
    p->transform().setLocalPosition(p->transform().localPosition() + Vector3(0, 0.06f, 0.05f));
  }

  const struct {
    const char* what;
    float speed;
    int gear;
    bool backward, ikActive;
    bool leftHand, rightHand, rightFoot, leftFoot;  // pinned
    float animatorSpeed;
  } cases[] = {
      {"riding at 40", 40, 2, false, true, true, true, true, true, 40},
      {"riding at 20: left foot follows the animation", 20, 1, false, true, true, true, true, false, 20},
      {"reversing at 5", 5, 0, true, true, true, false, false, false, -5},
      {"standing in reverse gear, not moving backwards", 5, 0, false, true, true, true, true, false, 5},
      {"IK switched off", 40, 2, false, false, false, false, false, false, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bike->speed = c.speed;
    bike->currentGear = c.gear;
    bike->Backward = c.backward;
    rider->ikActive = c.ikActive;
    riderFrame();
    riderFrame();
    EXPECT_FLOAT_EQ(animator->getFloat("speed"), c.animatorSpeed);
    auto pinned = [&](int bone, const engine::Handle<engine::GameObject>& point) {
      return Vector3::distance(bonePos(bone), point->transform().position()) < 2e-3f;
    };
    EXPECT_EQ(pinned(RiderFigure::HandL, ik.leftHand), c.leftHand);
    EXPECT_EQ(pinned(RiderFigure::HandR, ik.rightHand), c.rightHand);
    EXPECT_EQ(pinned(RiderFigure::FootR, ik.rightFoot), c.rightFoot);
    EXPECT_EQ(pinned(RiderFigure::FootL, ik.leftFoot), c.leftFoot);
  }
  // Pinned or not, the limbs keep their lengths.
  EXPECT_NEAR(Vector3::distance(bonePos(RiderFigure::UpperLegL), bonePos(RiderFigure::LowerLegL)),
              RiderFigure::boneLength(RiderFigure::UpperLegL), 1e-3);
  EXPECT_NEAR(Vector3::distance(bonePos(RiderFigure::LowerArmR), bonePos(RiderFigure::HandR)),
              RiderFigure::boneLength(RiderFigure::LowerArmR), 1e-3);
}

TEST_F(RiderPoseTest, LeansIntoTheTurnAboveSpeed50AndCrouchesWithSpeed) {
  loadRider();
  auto torsoUp = [&] { return figure->pose().rotation[RiderFigure::Spine] * Vector3::up(); };
  bike->currentGear = 2;
  bike->Backward = false;
  bike->speed = 80;
  bike->steer = 1;
  riderFrame();
  EXPECT_EQ(rider->steer, 1);
  EXPECT_GT(torsoUp().x, 0.15f);  // leans right
  bike->steer = -1;
  riderFrame();
  EXPECT_LT(torsoUp().x, -0.15f);

  // Slower than 50 the steering given to the animator runs back to 0 at 10 per second.
  bike->speed = 40;
  riderFrame(0.05f);
  EXPECT_NEAR(rider->steer, -0.5f, 1e-5);
  riderFrame(0.05f);
  EXPECT_EQ(rider->steer, 0);
  EXPECT_NEAR(torsoUp().x, 0, 1e-5);

  bike->steer = 0;
  bike->speed = 0;
  riderFrame();
  const float uprightAtRest = torsoUp().y;
  bike->speed = 120;
  riderFrame();
  EXPECT_LT(torsoUp().y, uprightAtRest - 0.2f);  // crouched over the tank
}

TEST_F(RiderPoseTest, OnlyMoreThanAFifthOfASecondInTheAirTellsTheAnimator) {
  loadRider();
  const struct {
    float airborne;  // s
    bool grounded;   // what the animator is told
  } cases[] = {{0.1f, true}, {0.19f, true}, {0.25f, false}, {0.5f, false}};
  for (const auto& c : cases) {
    bike->grounded = true;
    riderFrame();
    bike->grounded = false;
    for (float t = 0; t < c.airborne - 1e-4f; t += 0.01f) riderFrame(0.01f);
    EXPECT_EQ(animator->getBool("grounded"), c.grounded) << c.airborne << " s in the air";
  }
  // Long in the air the rider stands on the pegs; back on the ground it sits again.
  for (int i = 0; i < 30; ++i) riderFrame();
  EXPECT_EQ(animator->currentStateName(), "Air");
  const float airHips = figure->pose().position[RiderFigure::Hips].y;
  bike->grounded = true;
  for (int i = 0; i < 30; ++i) riderFrame();
  EXPECT_EQ(animator->currentStateName(), "Riding");
  EXPECT_LT(figure->pose().position[RiderFigure::Hips].y, airHips - 0.1f);
}

// The bones carry the pose of the frame once it is over, whether an IK pass bent it or not.
TEST_F(RiderPoseTest, TheBonesHoldTheFramesPoseWithAndWithoutIK) {
  loadRider();
  bike->currentGear = 2;
  bike->Backward = false;
  for (bool ik : {true, false}) {
    SCOPED_TRACE(ik ? "with the IK pass" : "without it");
    animator->ikPass = ik;
    float lastHips = -1;
    for (float speed : {0.0f, 120.0f}) {  // sitting up, then crouched: a new pose each time
      bike->speed = speed;
      riderFrame();
      const float hips = figure->pose().position[RiderFigure::Hips].y;
      EXPECT_NE(hips, lastHips);
      lastHips = hips;
      for (int b : {RiderFigure::Hips, RiderFigure::Spine, RiderFigure::UpperArmR, RiderFigure::LowerLegL}) {
        EXPECT_LT(Vector3::distance(figure->bone(b)->transform().localPosition(), figure->pose().position[b]), 1e-6f)
            << RiderFigure::boneName(b) << " at " << speed;
        EXPECT_GT(std::fabs(engine::Quaternion::dot(figure->bone(b)->transform().localRotation(), figure->pose().rotation[b])),
                  1 - 1e-6f)
            << RiderFigure::boneName(b) << " at " << speed;
      }
    }
  }
}

}  // namespace

namespace {

// The grips are each bike's handlebar's own: turned, the bar takes the hands along, on every
// bike, at riding speed and at a standstill's full lock (the torso twists and leans after the bar).
TEST_F(RiderPoseTest, HandsFollowTheGripsWhenTheHandlebarTurns) {
  for (const char* prefab : {"bikes/Enduro", "bikes/Scooty", "bikes/KTM", "bikes/R1"}) {
    SCOPED_TRACE(prefab);
    loadRider({}, nlohmann::json::array(), true, prefab);
    const auto& ik = rider->IKPoints;
    ASSERT_TRUE(ik.leftHand && ik.rightHand && ik.leftFoot && ik.rightFoot);
    engine::GameObject* bar = bike->bikeSetting.bikeSteer.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(ik.rightHand->isChildOf(bar));
    EXPECT_TRUE(ik.leftHand->isChildOf(bar));
    EXPECT_FALSE(ik.rightFoot->isChildOf(rider->gameObject()));

    bike->currentGear = 2;
    const Vector3 straightR = ik.rightHand->transform().position();
    const Vector3 straightL = ik.leftHand->transform().position();
    // At 40 the front wheel gets 22.5 degrees of a 30 degree lock, standing still all of it
    // (the Scooty 29 and 34); the frame turns the bar to it.
    for (float speed : {40.0f, 0.0f}) {
      for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "speed " << speed << " steer " << steer);
        bike->steer = steer;
        setSpeed(speed);
        stepBike(10);
        for (int i = 0; i < 60; ++i) attitudeStep(rider_test::kFrame);
        riderFrame();
        const Vector3 r = ik.rightHand->transform().position(), l = ik.leftHand->transform().position();
        // Grips 0.3 m out from the steering axis swing by 0.1 m and more.
        EXPECT_GT(Vector3::distance(r, straightR), 0.1f);
        EXPECT_GT(Vector3::distance(l, straightL), 0.1f);
        EXPECT_LT(Vector3::distance(bonePos(RiderFigure::HandR), r), 2e-3f);
        EXPECT_LT(Vector3::distance(bonePos(RiderFigure::HandL), l), 2e-3f);
        // The feet stay on the pegs (the left one goes down to the ground below 30).
        EXPECT_LT(Vector3::distance(bonePos(RiderFigure::FootR), ik.rightFoot->transform().position()), 2e-3f);
        if (speed > 30) {
          EXPECT_LT(Vector3::distance(bonePos(RiderFigure::FootL), ik.leftFoot->transform().position()), 2e-3f);
        }
      }
    }
  }
}

// --- joint turns ---------------------------------------------------------------------

RiderFigure::Pose standing() { return RiderFigure::buildPose(RiderFigure().poseParams("Stand", 0, 0)); }

TEST(RiderJointTurns, AJointCarriesWhatHangsOnItAndNothingElse) {
  const RiderFigure::Pose rest = standing();
  RiderFigure::JointTurns turns;
  turns.turn[RiderFigure::UpperArmR] = {-90, 0, 0};  // the right arm raised to the front
  const RiderFigure::Pose p = RiderFigure::turnJoints(rest, turns);
  const Vector3 shoulder = rest.position[RiderFigure::UpperArmR];
  EXPECT_LT(Vector3::distance(p.position[RiderFigure::UpperArmR], shoulder), 1e-5f);
  // Elbow and hand go round the shoulder to the front, each keeping its distance from it.
  for (int b : {RiderFigure::LowerArmR, RiderFigure::HandR}) {
    SCOPED_TRACE(RiderFigure::boneName(b));
    const Vector3 was = rest.position[b] - shoulder, now = p.position[b] - shoulder;
    EXPECT_NEAR(now.magnitude(), was.magnitude(), 1e-4f);
    EXPECT_GT(now.z, 0.9f * was.magnitude());
    EXPECT_NEAR(now.y, 0, 0.1f);
  }
  for (int b : {RiderFigure::Head, RiderFigure::HandL, RiderFigure::FootR, RiderFigure::Spine}) {
    EXPECT_LT(Vector3::distance(p.position[b], rest.position[b]), 1e-5f) << RiderFigure::boneName(b);
  }

  // The torso's turn takes both arms and the head with it; the legs stay.
  RiderFigure::JointTurns twist;
  twist.turn[RiderFigure::Spine] = {0, 30, 0};
  const RiderFigure::Pose t = RiderFigure::turnJoints(rest, twist);
  EXPECT_GT(Vector3::distance(t.position[RiderFigure::HandL], rest.position[RiderFigure::HandL]), 0.08f);
  EXPECT_GT(Vector3::distance(t.position[RiderFigure::HandR], rest.position[RiderFigure::HandR]), 0.08f);
  EXPECT_LT(Vector3::distance(t.position[RiderFigure::FootL], rest.position[RiderFigure::FootL]), 1e-5f);
}

TEST(RiderJointTurns, MovedHipsBendTheLegsWhileTheFeetStayPut) {
  const RiderFigure::Pose rest = standing();
  RiderFigure::JointTurns turns;
  turns.shift = {0.07f, -0.03f, 0};
  turns.turn[RiderFigure::Hips] = {0, 0, 4};
  for (bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "planted" : "not planted");
    turns.plantFeet = planted;
    const RiderFigure::Pose p = RiderFigure::turnJoints(rest, turns);
    EXPECT_NEAR(p.position[RiderFigure::Hips].x, rest.position[RiderFigure::Hips].x + 0.07f, 1e-5f);
    for (int foot : {RiderFigure::FootL, RiderFigure::FootR}) {
      const float moved = Vector3::distance(p.position[foot], rest.position[foot]);
      if (planted) EXPECT_LT(moved, 2e-3f) << RiderFigure::boneName(foot);
      else EXPECT_GT(moved, 0.05f) << RiderFigure::boneName(foot);
    }
    if (planted) {
      // The knees take up the drop: the legs are no longer straight but keep their length.
      for (int leg : {RiderFigure::UpperLegL, RiderFigure::UpperLegR}) {
        const Vector3 hip = p.position[leg], knee = p.position[leg + 1], ankle = p.position[leg + 2];
        EXPECT_NEAR(Vector3::distance(hip, knee), RiderFigure::boneLength(leg), 1e-3f);
        EXPECT_NEAR(Vector3::distance(knee, ankle), RiderFigure::boneLength(leg + 1), 1e-3f);
      }
    }
  }
}

TEST(RiderJointTurns, ClipsEaseFromKeyToKeyAndTheFirstTrackOfAJointCounts) {
  RiderFigure::Clip clip;
  clip.joints.push_back({RiderFigure::Head, {{0, {}, {0, 0, 0}}, {1, {}, {0, 40, 0}}}});
  clip.joints.push_back({RiderFigure::Head, {{0, {}, {0, -90, 0}}}});  // a second head track is ignored
  clip.joints.push_back({RiderFigure::Hips, {{0, {}, {}}, {2, {0.1f, 0, 0}, {}}}});
  const RiderFigure::JointTurns mid = RiderFigure::sampleClip(clip, 0.5f);
  EXPECT_NEAR(mid.turn[RiderFigure::Head].y, 20, 1e-4f);
  EXPECT_NEAR(RiderFigure::sampleClip(clip, 0.25f).turn[RiderFigure::Head].y, 40 * 0.15625f, 1e-4f);  // eased in
  EXPECT_NEAR(RiderFigure::sampleClip(clip, 5).turn[RiderFigure::Head].y, 40, 1e-4f);                 // last key held
  EXPECT_NEAR(mid.shift.x, 0.1f * 0.15625f, 1e-5f);
  EXPECT_EQ(mid.turn[RiderFigure::Spine], Vector3());
  clip.loop = true;
  EXPECT_NEAR(RiderFigure::sampleClip(clip, 1.5f).turn[RiderFigure::Head].y, 20, 1e-4f);
}

}  // namespace
