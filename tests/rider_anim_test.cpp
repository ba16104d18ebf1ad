// The animator (parameters, state machine, cross-fades, the per-frame pass of
// pose, IK goals and bend) and the two-bone IK solver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationRig.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/TwoBoneIK.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/bike/RiderVisibility.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

// A rig that records the pass and reports a fixed animated hand position.
class TestRig : public Component, public AnimationRig {
 public:
  Vector3 animatedHand{1, 2, 3};  // m, world, where the pose puts the right hand
  Vector3 bentTo;                 // m, the right-hand goal the bend saw
  void evaluatePose(const Animator&) override { g_calls.push_back("pose"); }
  bool animatedGoal(AvatarIKGoal g, Vector3& p, Quaternion& q) const override {
    p = g == AvatarIKGoal::RightHand ? animatedHand : Vector3::zero();
    q = Quaternion::identity();
    return true;
  }
  void applyIK(const Animator& a) override {
    g_calls.push_back("bend");
    bentTo = a.getIKPosition(AvatarIKGoal::RightHand);
  }
};

// Sets the left-hand goal in the IK pass.
class GoalSetter : public Component {
 public:
  void onSolveIK(int) override {
    g_calls.push_back("goals");
    auto* a = gameObject()->getComponent<Animator>();
    a->setIKPosition(AvatarIKGoal::LeftHand, {5, 5, 5});
    a->setIKPositionWeight(AvatarIKGoal::LeftHand, 2);  // clamps to 1
  }
};

Animator* riderAnimator(GameObject* o) {
  auto made = std::make_unique<Animator>();
  Animator* a = made.get();
  a->parameters = {{"speed", AnimatorParameterType::Float, 0},
                   {"grounded", AnimatorParameterType::Bool, 1},
                   {"gear", AnimatorParameterType::Int, 2}};
  a->states = {{"Riding", 1, 1, true, {{"Air", {{"grounded", AnimatorConditionMode::IfNot, 0}}, 0.2f, -1}}},
               {"Air", 1, 1, true, {{"Riding", {{"grounded", AnimatorConditionMode::If, 0}}, 0.1f, -1}}},
               {"Wave", 2, 1, false, {{"Riding", {}, 0, 1.0f}}}};
  Component::initType<Animator>(*a);
  o->addComponent(std::move(made));
  return a;
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls.clear(); }
  World world;
};

TEST_F(AnimatorTest, TransitionsFollowParametersAndCrossFade) {
  GameObject* o = world.createObject("Rider");
  Animator* a = riderAnimator(o);
  EXPECT_EQ(a->currentStateName(), "Riding");
  EXPECT_TRUE(a->getBool("grounded"));
  EXPECT_EQ(a->getInteger("gear"), 2);

  a->update(0.05f);
  EXPECT_EQ(a->currentStateName(), "Riding");
  a->setBool("grounded", false);
  a->update(0.05f);
  EXPECT_EQ(a->currentStateName(), "Air");
  EXPECT_EQ(a->previousStateName(), "Riding");
  EXPECT_FLOAT_EQ(a->blendWeight(), 0);
  a->update(0.1f);
  EXPECT_NEAR(a->blendWeight(), 0.5f, 1e-5);
  // Back on the ground mid-fade: the fade finishes first, then the way back is taken.
  a->setBool("grounded", true);
  a->update(0.05f);
  EXPECT_EQ(a->currentStateName(), "Air");
  a->update(0.06f);
  EXPECT_EQ(a->currentStateName(), "Riding");
  EXPECT_TRUE(a->isInState("Riding"));
}

TEST_F(AnimatorTest, PlayEntersANamedStateAndExitTimeHoldsItsTransition) {
  GameObject* o = world.createObject("Rider");
  Animator* a = riderAnimator(o);
  LogCapture log;
  EXPECT_FALSE(a->play("Backflip"));
  EXPECT_TRUE(log.contains("Animator on Rider: no state named \"Backflip\" to play"));
  EXPECT_EQ(a->currentStateName(), "Riding");

  ASSERT_TRUE(a->play("Wave"));
  a->update(1.5f);  // length 2: three quarters through
  EXPECT_EQ(a->currentStateName(), "Wave");
  EXPECT_NEAR(a->normalizedTime(), 0.75f, 1e-5);
  a->update(0.6f);  // past its end: the unconditional transition with exit time 1 fires
  EXPECT_EQ(a->currentStateName(), "Riding");
}

TEST_F(AnimatorTest, UnknownParametersReadZeroAndAreLoggedOnce) {
  GameObject* o = world.createObject("Rider");
  Animator* a = riderAnimator(o);
  LogCapture log;
  a->setFloat("rightt", 1);
  a->setFloat("rightt", 2);
  EXPECT_EQ(a->getFloat("rightt"), 0);
  EXPECT_FALSE(a->hasParameter("rightt"));
  int lines = 0;
  for (const auto& t : log.texts()) lines += t == "Animator on Rider: parameter 'rightt' does not exist.";
  EXPECT_EQ(lines, 1);
}

TEST_F(AnimatorTest, FramePassPosesThenAsksForGoalsThenBends) {
  GameObject* o = world.createObject("Rider");
  Animator* a = riderAnimator(o);
  auto* rig = o->addComponent<TestRig>();
  o->addComponent<GoalSetter>();
  a->setIKPositionWeight(AvatarIKGoal::RightHand, 1);
  a->setIKPosition(AvatarIKGoal::RightHand, {9, 9, 9});  // stale: the next pass starts from the pose

  world.frame(1.0f / 60);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pose", "goals", "bend"}));
  EXPECT_EQ(rig->bentTo, rig->animatedHand);
  EXPECT_EQ(a->getIKPosition(AvatarIKGoal::LeftHand), Vector3(5, 5, 5));
  EXPECT_EQ(a->getIKPositionWeight(AvatarIKGoal::LeftHand), 1);
  EXPECT_EQ(a->getIKPositionWeight(AvatarIKGoal::RightHand), 1);  // weights keep their values

  // A disabled animator is skipped entirely; enabled again it runs again.
  g_calls.clear();
  a->setEnabled(false);
  world.frame(1.0f / 60);
  EXPECT_TRUE(g_calls.empty());
  a->setEnabled(true);
  world.frame(1.0f / 60);
  EXPECT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(world.system<AnimationSystem>().count(), 1u);
}

TEST_F(AnimatorTest, RidersNoCameraShowsFarAwayAreNotPosedUntilSeenThenAtOnce) {
  GameObject* cam = world.createObject("Camera");
  cam->addComponent<Camera>()->fieldOfView = 60;  // looks along +z from the origin
  GameObject* o = world.createObject("Rider");
  Animator* a = riderAnimator(o);
  o->addComponent<TestRig>();
  auto* gate = o->addComponent<game::RiderVisibility>();
  struct Place {
    const char* what;
    Vector3 at;   // m, the rider's place, the camera at the origin looking along +z
    bool posed;   // expected
  };
  const Place places[] = {
      {"ahead, far", {0, 0, 300}, true},      {"behind, near", {0, 0, -60}, true},
      {"behind, far", {0, 0, -120}, false},   {"beside, far", {200, 0, 5}, false},
      {"at the view's edge", {170, 0, 300}, true}, {"above, far", {0, 400, 10}, false},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    o->transform().setPosition(p.at);
    g_calls.clear();
    world.frame(1.0f / 60);
    EXPECT_EQ(gate->posed, p.posed);
    EXPECT_EQ(g_calls.size(), p.posed ? 2u : 0u);  // pose and bend, or neither
  }
  // Unseen, its states run on; seen again it is posed that same frame.
  o->transform().setPosition({0, 0, -500});
  a->setBool("grounded", false);
  world.frame(1.0f / 60);
  world.frame(0.25f);
  EXPECT_EQ(a->currentStateName(), "Air");
  EXPECT_NEAR(a->stateTime(), 0.25f, 1e-5f);
  EXPECT_FALSE(gate->posed);
  o->transform().setPosition({0, 0, 10});
  g_calls.clear();
  world.frame(1.0f / 60);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"pose", "bend"}));
  // With no camera in the scene every rider is posed.
  world.destroy(cam);
  o->transform().setPosition({0, 0, -500});
  world.frame(1.1f);
  g_calls.clear();
  world.frame(1.0f / 60);
  EXPECT_TRUE(gate->posed);
}

// --- two-bone IK ---------------------------------------------------------------------

struct IKCase {
  const char* what;
  Vector3 target;  // m
  bool reached;    // expected
};

TEST(TwoBoneIK, KeepsLengthsReachesOrPointsAndBendsTowardsTheHint) {
  const Vector3 root{0, 1, 0};
  const float l1 = 0.42f, l2 = 0.43f;
  const Vector3 hint{0, 0.6f, 1};  // knees forward
  const IKCase cases[] = {
      {"reachable, bent", {0, 0.3f, 0.2f}, true},
      {"reachable, nearly straight", {0, 0.16f, 0}, true},
      {"too far: straight towards it", {0, -1, 0}, false},
      {"too near: folded towards it", {0, 1, 0.005f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = solveTwoBoneIK(root, l1, l2, c.target, hint);
    EXPECT_EQ(r.reached, c.reached);
    EXPECT_NEAR(Vector3::distance(root, r.middle), l1, 1e-4);
    EXPECT_NEAR(Vector3::distance(r.middle, r.end), l2, 1e-3);
    if (c.reached) {
      EXPECT_NEAR(Vector3::distance(r.end, c.target), 0, 1e-5);
    } else {
      // The end lies on the line from the root towards the target.
      Vector3 along = (c.target - root).normalized();
      Vector3 got = (r.end - root).normalized();
      EXPECT_GT(Vector3::dot(along, got), 0.999f);
    }
    if (c.reached && Vector3::distance(root, c.target) < l1 + l2 - 1e-3f) {
      // The middle joint sits on the hint's side of the chain.
      Vector3 axis = (c.target - root).normalized();
      Vector3 side = Vector3::projectOnPlane(r.middle - root, axis);
      EXPECT_GT(Vector3::dot(side, Vector3::projectOnPlane(hint - root, axis)), 0);
    }
  }
}

TEST(TwoBoneIK, AimAlongYPutsYOnTheDirectionAndZTowardsTheHint) {
  const Vector3 dir = Vector3(0.3f, -1, 0.5f).normalized();
  Quaternion q = aimAlongY(dir, Vector3::forward());
  EXPECT_NEAR(Vector3::distance(q * Vector3::up(), dir), 0, 1e-5);
  EXPECT_NEAR(Vector3::dot(q * Vector3::forward(), dir), 0, 1e-5);
  EXPECT_GT(Vector3::dot(q * Vector3::forward(), Vector3::forward()), 0);
}

}  // namespace
