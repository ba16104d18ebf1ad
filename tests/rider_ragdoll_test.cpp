// The ragdoll's joints: a hinge turns one way round its axis within its
// limits, a cone-twist joint keeps a limb inside its cone, both hold their
// bodies together at the anchor, and a joint outlives the body it hangs on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

class JointTest : public ::testing::Test {
 protected:
  // A body with a capsule hanging down from its origin (a limb), `kinematic` for the fixed parent.
  GameObject* limb(const char* name, Vector3 at, bool kinematic) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(at);
    auto rb = std::make_unique<Rigidbody>();
    rb->mass = 3;
    rb->isKinematic = kinematic;
    rb->centerOfMass = {0, -0.2f, 0};
    Component::initType<Rigidbody>(*rb);
    o->addComponent(std::move(rb));
    auto* c = o->addComponent<CapsuleCollider>();
    c->radius = 0.05f;
    c->height = 0.4f;
    c->center = {0, -0.2f, 0};
    return o;
  }
  template <class J>
  J* join(GameObject* child, GameObject* parent) {
    auto j = std::make_unique<J>();
    j->connectedBody.reset(parent->getComponent<Rigidbody>());
    J* raw = j.get();
    Component::initType<J>(*j);
    configure(*raw);
    child->addComponent(std::move(j));
    return raw;
  }
  void configure(HingeJoint& h) {
    h.axis = Vector3::right();
    h.minAngle = -10;
    h.maxAngle = 60;
  }
  void configure(ConeTwistJoint& c) {
    c.axis = Vector3::down();  // the limb hangs along -y
    c.swingAxis = Vector3::right();
    c.swingSpan1 = 30;
    c.swingSpan2 = 30;
    c.twistSpan = 20;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.frame(0.02f);
  }
  // Angle of the child's hanging direction from straight down, deg.
  float swing(GameObject* child) { return Vector3::angle(child->transform().up() * -1, Vector3::down()); }

  World world;
};

TEST_F(JointTest, HingeTurnsPositiveAboutItsAxisAndStopsAtItsLimits) {
  GameObject* top = limb("Thigh", {0, 5, 0}, true);
  GameObject* low = limb("Shin", {0, 4.6f, 0}, false);
  auto* hinge = join<HingeJoint>(low, top);
  steps(1);
  ASSERT_TRUE(hinge->isConnected());
  EXPECT_NEAR(hinge->angle(), 0, 0.5f);

  // Spun about +x (down turns towards back): the angle grows up to the upper limit and no further.
  auto* body = low->getComponent<Rigidbody>();
  body->setAngularVelocity({1500, 0, 0});
  steps(3);
  EXPECT_GT(hinge->angle(), 5);
  float highest = -180, lowest = 180;
  for (int i = 0; i < 60; ++i) {
    steps(1);
    highest = std::max(highest, hinge->angle());
  }
  EXPECT_GT(highest, 55);
  EXPECT_LT(highest, 60 + 8);  // a hard hit goes a step past the limit before it holds
  body->setAngularVelocity({-1500, 0, 0});
  for (int i = 0; i < 60; ++i) {
    steps(1);
    lowest = std::min(lowest, hinge->angle());
  }
  EXPECT_LT(lowest, -6);
  EXPECT_GT(lowest, -10 - 8);
  // It only ever turned about its axis and stayed on its anchor.
  EXPECT_NEAR(low->transform().right().x, 1, 1e-2);
  EXPECT_LT(Vector3::distance(low->transform().position(), {0, 4.6f, 0}), 0.01f);
}

TEST_F(JointTest, ConeTwistKeepsALimbInsideItsConeUnderItsParent) {
  GameObject* top = limb("Shoulder", {0, 5, 0}, true);
  GameObject* arm = limb("Arm", {0, 4.6f, 0}, false);
  auto* cone = join<ConeTwistJoint>(arm, top);
  steps(1);
  ASSERT_TRUE(cone->isConnected());
  float widest = 0;
  for (int i = 0; i < 120; ++i) {
    arm->getComponent<Rigidbody>()->setAngularVelocity({0, 0, 600});  // swinging sideways, hard
    steps(1);
    widest = std::max(widest, swing(arm));
  }
  EXPECT_GT(widest, 20);
  EXPECT_LT(widest, 30 + 8);
  EXPECT_LT(Vector3::distance(arm->transform().position(), {0, 4.6f, 0}), 0.02f);
  // Let go, it hangs back down inside the cone.
  steps(150);
  EXPECT_LT(swing(arm), 31);
}

TEST_F(JointTest, AJointOutlivesTheBodyItHangsOnAndLetsGo) {
  GameObject* top = limb("Upper", {0, 5, 0}, false);
  GameObject* low = limb("Lower", {0, 4.6f, 0}, false);
  auto* hinge = join<HingeJoint>(low, top);
  steps(2);
  ASSERT_TRUE(hinge->isConnected());
  const float fallen = low->transform().position().y;
  world.destroy(top);
  steps(2);  // no use of the gone body
  // Without its body the joint holds the limb to the world where it was.
  EXPECT_NEAR(low->transform().position().y, fallen, 0.02f);
  EXPECT_TRUE(hinge->isConnected());
  // Switched off it lets go.
  hinge->setEnabled(false);
  steps(10);
  EXPECT_FALSE(hinge->isConnected());
  EXPECT_LT(low->transform().position().y, fallen - 0.1f);
}

}  // namespace
