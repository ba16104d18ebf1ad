// Trigger enter/leave and hit events: once per overlap, to both sides, and a
// leave when a side is deactivated or destroyed inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

using namespace engine;
using physics_test::PhysicsFixture;

namespace {

// Records every trigger and hit event its object receives.
class EventLog : public Component {
 public:
  struct Entry {
    std::string what;         // "enter", "leave" or "hit"
    Component* other;         // the other collider
    std::string otherObject;  // its object's name
    std::string otherTag;     // its object's tag
    Vector3 normal;           // hits: normal towards this body
    Vector3 relative;         // hits: velocity relative to the other
  };
  std::vector<Entry> entries;  // in arrival order

  void onEnteredTrigger(const TriggerInfo& i) override { entries.push_back({"enter", i.other, i.otherObject->name(), i.otherTag, {}, {}}); }
  void onLeftTrigger(const TriggerInfo& i) override { entries.push_back({"leave", i.other, i.otherObject->name(), i.otherTag, {}, {}}); }
  void onHit(const HitInfo& i) override {
    entries.push_back({"hit", i.other, i.otherObject->name(), i.otherTag, i.normal, i.relativeVelocity});
  }
  int count(const std::string& what) const {
    int n = 0;
    for (auto& e : entries) n += e.what == what;
    return n;
  }
};

class EventsTest : public PhysicsFixture {
 protected:
  // A 2 m wide volume across the sphere's lane at z = 10.
  void SetUp() override {
    PhysicsFixture::SetUp();
    ground();
    volume = staticBox("Volume", {0, 1, 10}, {4, 2, 2});
    volume->setTag("Checkpoint");
    volume->getComponent<BoxCollider>()->isTrigger = true;
    volumeLog = volume->addComponent<EventLog>();
  }
  // A ball rolling along +z from z = 0.
  Rigidbody* rollBall(float speed) {
    GameObject* o = world.createObject("Ball");
    o->setTag("Player");
    o->transform().setPosition({0, 0.5f, 0});
    o->addComponent<SphereCollider>()->radius = 0.5f;
    Rigidbody* rb = o->addComponent<Rigidbody>();
    rb->mass = 5;
    ballLog = o->addComponent<EventLog>();
    step();
    rb->setVelocity({0, 0, speed});
    return rb;
  }
  GameObject* volume = nullptr;
  EventLog* volumeLog = nullptr;
  EventLog* ballLog = nullptr;
};

TEST_F(EventsTest, RollingThroughAVolumeEntersAndLeavesOnceOnBothSides) {
  Rigidbody* ball = rollBall(6);
  SphereCollider* sphere = ball->gameObject()->getComponent<SphereCollider>();
  run(5);
  ASSERT_GT(ball->position().z, 13);  // well past the volume
  ASSERT_EQ(volumeLog->entries.size(), 2u);
  EXPECT_EQ(volumeLog->entries[0].what, "enter");
  EXPECT_EQ(volumeLog->entries[0].other, sphere);
  EXPECT_EQ(volumeLog->entries[0].otherTag, "Player");
  EXPECT_EQ(volumeLog->entries[1].what, "leave");
  ASSERT_EQ(ballLog->count("enter"), 1);
  EXPECT_EQ(ballLog->count("leave"), 1);
  EXPECT_EQ(ballLog->entries[1].what, "enter");
  EXPECT_EQ(ballLog->entries[1].other, volume->getComponent<BoxCollider>());
  EXPECT_EQ(ballLog->entries[1].otherTag, "Checkpoint");
  // Rolling on the ground is one hit when it first touches, not one per step.
  EXPECT_EQ(ballLog->count("hit"), 1);
  EXPECT_EQ(ballLog->entries.front().what, "hit");
  EXPECT_EQ(ballLog->entries.front().otherObject, "Ground");
}

TEST_F(EventsTest, DeactivatingInsideLeavesAndComingBackInsideEntersAgain) {
  Rigidbody* ball = rollBall(4);
  while (volumeLog->count("enter") == 0 && ball->position().z < 12) step();
  ASSERT_EQ(volumeLog->count("enter"), 1);
  GameObject* o = ball->gameObject();
  o->setActive(false);
  EXPECT_EQ(volumeLog->count("leave"), 1);  // at once, while the ball is still known
  run(1);
  EXPECT_EQ(volumeLog->count("leave"), 1);
  o->setActive(true);  // still inside, standing still
  run(1);
  EXPECT_EQ(volumeLog->count("enter"), 2);
  EXPECT_EQ(volumeLog->count("leave"), 1);
}

TEST_F(EventsTest, DisablingTheVolumeOrDestroyingTheBallInsideLeaves) {
  Rigidbody* ball = rollBall(0);
  ball->transform().setPosition({0, 0.5f, 10});
  run(0.2f);
  ASSERT_EQ(volumeLog->count("enter"), 1);
  ASSERT_EQ(ballLog->count("enter"), 1);
  volume->getComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(ballLog->count("leave"), 1);
  volume->getComponent<BoxCollider>()->setEnabled(true);
  run(0.2f);
  ASSERT_EQ(volumeLog->count("enter"), 2);
  const int leaves = volumeLog->count("leave");  // the volume's own object heard its collider go, too
  world.destroy(ball->gameObject());
  run(0.2f);
  EXPECT_EQ(volumeLog->count("leave"), leaves + 1);
  EXPECT_EQ(volumeLog->count("enter"), 2);
}

TEST_F(EventsTest, LandingIsOneHitOnEachSideWithNormalAndImpactSpeed) {
  EventLog* groundLog = world.find("Ground")->addComponent<EventLog>();
  Rigidbody* box = dynamicBox("Crate", {5, 1.25f, 0}, {1, 1, 1}, 10);
  EventLog* boxLog = box->gameObject()->addComponent<EventLog>();
  run(3);  // lands after about 0.3 s from 0.75 m, then rests
  ASSERT_EQ(boxLog->count("hit"), 1);
  ASSERT_EQ(groundLog->count("hit"), 1);
  const auto& hit = boxLog->entries.front();
  EXPECT_EQ(hit.otherObject, "Ground");
  EXPECT_NEAR(hit.normal.y, 1, 0.01f);
  EXPECT_NEAR(hit.relative.y, -std::sqrt(2 * 9.81f * 0.75f), 0.5f);
  EXPECT_NEAR(groundLog->entries.front().normal.y, -1, 0.01f);
  EXPECT_EQ(groundLog->entries.front().otherObject, "Crate");
}

TEST_F(EventsTest, ChildTriggerOfABodyReportsToTheBodysObjectToo) {
  // A moving body carrying a sensor on a child object sweeps over a static post.
  GameObject* car = world.createObject("Car");
  car->transform().setPosition({20, 3, 0});
  Rigidbody* rb = car->addComponent<Rigidbody>();
  rb->useGravity = false;
  EventLog* carLog = car->addComponent<EventLog>();
  GameObject* sensor = world.createObject("Sensor", car);
  sensor->transform().setLocalPosition({0, -1, 0});
  auto* s = sensor->addComponent<SphereCollider>();
  s->radius = 0.5f;
  s->isTrigger = true;
  GameObject* post = staticBox("Post", {20, 2, 5}, {0.5f, 1, 0.5f});
  EventLog* postLog = post->addComponent<EventLog>();
  step();
  EXPECT_EQ(s->attachedRigidbody(), rb);
  rb->setVelocity({0, 0, 5});
  run(2);
  EXPECT_EQ(carLog->count("enter"), 1);
  EXPECT_EQ(carLog->count("leave"), 1);
  EXPECT_EQ(postLog->count("enter"), 1);
  EXPECT_EQ(postLog->count("leave"), 1);
  EXPECT_NEAR(rb->velocity().z, 5, 1e-4f);  // a trigger does not push
}

}  // namespace
