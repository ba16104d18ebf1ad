// Rigid bodies and colliders on the physics world: resting, sleeping,
// kinematic release, activation, centre of mass, impulses, ray casts and the
// scene-file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/SceneLoader.h"
#include "physics_fixture.h"

using namespace engine;
using physics_test::PhysicsFixture;

namespace {

class BodyTest : public PhysicsFixture {};

TEST_F(BodyTest, DroppedBoxComesToRestOnTheGroundAndSleeps) {
  ground();
  Rigidbody* box = dynamicBox("Box", {0, 2, 0}, {1, 0.5f, 1}, 10);
  run(0.2f);
  EXPECT_LT(box->position().y, 2.0f);
  EXPECT_LT(box->velocity().y, -1.0f);  // falling, not held
  run(4);
  // Half its height above the ground's top, within Bullet's resting penetration.
  EXPECT_NEAR(box->position().y, 0.25f, 0.02f);
  EXPECT_NEAR(box->transform().position().y, 0.25f, 0.02f);
  EXPECT_LT(box->velocity().magnitude(), 0.01f);
  EXPECT_TRUE(box->isSleeping());
  // A push wakes it.
  box->addForce({0, 0, 50}, ForceMode::Impulse);
  EXPECT_FALSE(box->isSleeping());
  step();
  EXPECT_NEAR(box->velocity().z, 5.0f, 1.0f);
}

TEST_F(BodyTest, PausedTimeRunsNoStep) {
  Rigidbody* box = dynamicBox("Box", {0, 5, 0}, {1, 1, 1}, 1);
  world.time().timeScale = 0;
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_FLOAT_EQ(box->position().y, 5);
  world.time().timeScale = 1;
  for (int i = 0; i < 30; ++i) world.frame(1.0f / 60);
  EXPECT_NEAR(box->velocity().y, -9.81f * 0.5f, 0.2f);  // half a second of fall in 0.02 s steps
}

TEST_F(BodyTest, KinematicBoxHoldsItsPlaceAndFallsOnceReleased) {
  ground();
  Rigidbody* box = dynamicBox("Box", {0, 3, 0}, {1, 1, 1}, 5);
  box->isKinematic = true;
  run(1);
  EXPECT_FLOAT_EQ(box->position().y, 3.0f);
  EXPECT_FLOAT_EQ(box->velocity().y, 0.0f);
  box->setKinematic(false);
  run(0.5f);
  EXPECT_LT(box->position().y, 2.0f);
  EXPECT_LT(box->velocity().y, -3.0f);
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndReportsTheMotion) {
  Rigidbody* box = dynamicBox("Mover", {0, 1, 0}, {1, 1, 1}, 5);
  box->setKinematic(true);
  step();
  for (int i = 1; i <= 10; ++i) {
    box->transform().setPosition({0.1f * i, 1, 0});  // 5 m/s
    step();
  }
  EXPECT_NEAR(box->position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(box->velocity().x, 5.0f, 0.01f);
  // A dynamic box in its way is pushed along.
  Rigidbody* other = dynamicBox("Other", {1.8f, 1, 0}, {0.5f, 0.5f, 0.5f}, 1);
  other->useGravity = false;
  for (int i = 11; i <= 30; ++i) {
    box->transform().setPosition({0.1f * i, 1, 0});
    step();
  }
  EXPECT_GT(other->position().x, 3.3f);
}

TEST_F(BodyTest, DeactivatedBodyComesBackAtTheNewPlaceStandingStill) {
  Rigidbody* box = dynamicBox("Faller", {0, 50, 0}, {1, 1, 1}, 2);
  box->setAngularVelocity({0, 90, 0});
  run(1);
  ASSERT_LT(box->velocity().y, -9.0f);
  GameObject* o = box->gameObject();
  o->setActive(false);
  run(0.5f);  // time passes while it is out of the world
  o->transform().setPosition({10, 20, 5});
  o->transform().setRotation(Quaternion::euler(0, 45, 0));
  o->setActive(true);
  EXPECT_EQ(box->velocity(), Vector3::zero());
  EXPECT_EQ(box->angularVelocity(), Vector3::zero());
  step();
  // One step of gravity from rest.
  EXPECT_NEAR(box->position().x, 10, 1e-4f);
  EXPECT_NEAR(box->position().z, 5, 1e-4f);
  EXPECT_NEAR(box->position().y, 20, 0.01f);
  EXPECT_NEAR(box->velocity().y, -9.81f * 0.02f, 1e-3f);
  EXPECT_NEAR(box->rotation().eulerAngles().y, 45, 0.01f);
}

TEST_F(BodyTest, TeleportKeepsVelocityAndMoveRotationTurnsAtTheNextStep) {
  Rigidbody* box = dynamicBox("Box", {0, 0, 0}, {1, 1, 1}, 1);
  box->useGravity = false;
  box->setVelocity({0, 0, 2});
  step();
  box->transform().setPosition({5, 0, 0});
  step();
  EXPECT_NEAR(box->position().x, 5, 1e-4f);
  EXPECT_NEAR(box->position().z, 0.04f, 1e-4f);
  EXPECT_NEAR(box->velocity().z, 2, 1e-4f);

  box->moveRotation(Quaternion::euler(0, 90, 0));
  EXPECT_NEAR(box->rotation().eulerAngles().y, 0, 1e-3f);  // not before the step
  step();
  EXPECT_NEAR(box->rotation().eulerAngles().y, 90, 0.01f);
  EXPECT_NEAR(box->transform().eulerAngles().y, 90, 0.01f);
}

TEST_F(BodyTest, ForceModesAndImpulseAtAPoint) {
  Rigidbody* box = dynamicBox("Box", {0, 0, 0}, {1, 1, 1}, 2);
  box->useGravity = false;
  box->angularDrag = 0;
  step();
  box->addForce({10, 0, 0}, ForceMode::Force);  // 1 s would give 5 m/s; one step 0.1
  box->addForce({0, 1, 0}, ForceMode::VelocityChange);
  box->addForce({0, 0, 4}, ForceMode::Impulse);
  step();
  EXPECT_NEAR(box->velocity().x, 0.1f, 1e-4f);
  EXPECT_NEAR(box->velocity().y, 1, 1e-4f);
  EXPECT_NEAR(box->velocity().z, 2, 1e-4f);

  // Off-centre: the same momentum plus a spin about the right sign of axis.
  Rigidbody* spun = dynamicBox("Spun", {10, 0, 0}, {1, 1, 1}, 2);
  spun->useGravity = false;
  spun->angularDrag = 0;
  step();
  spun->addForceAtPosition({0, 0, 2}, {10.5f, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(spun->velocity().z, 1, 1e-4f);
  // Pushing +z at +x turns about -y: r x F = (0.5,0,0) x (0,0,2) = (0,-1,0); I = m/6 = 1/3 -> 3 rad/s.
  EXPECT_NEAR(spun->angularVelocity().y, -3 * kRad2Deg, 0.5f);
  EXPECT_NEAR(spun->pointVelocity({10.5f, 0, 0}).z, 1 + 3 * 0.5f, 0.01f);
}

TEST_F(BodyTest, CentreOfMassMovesTheBalancePointNotTheObject) {
  ground();
  // A tall plank tips towards the side its centre of mass is moved to.
  for (float side : {1.0f, -1.0f}) {
    Rigidbody* plank = dynamicBox("Plank", {side * 5, 1.01f, 0}, {0.2f, 2, 1}, 10);
    plank->setCenterOfMass({side * 0.3f, 0.8f, 0});
    EXPECT_NEAR(plank->position().x, side * 5, 1e-5f);
    EXPECT_NEAR(plank->worldCenterOfMass().x, side * 5.3f, 1e-5f);
    run(2);
    const float roll = physics_test::signedAngle(plank->rotation().eulerAngles().z);
    EXPECT_GT(-side * roll, 45) << "side " << side;  // fell towards +x (negative roll) for side +1
  }
}

TEST_F(BodyTest, RaycastHonoursLayersTriggersRootsAndLength) {
  // Along +z from the origin: a trigger at 2 (layer 4), a wall at 5 (layer 3) whose
  // collider sits on a child object, and a wall at 9 (layer 0).
  GameObject* volume = staticBox("Volume", {0, 0, 2}, {2, 2, 0.2f});
  volume->setLayer(4);
  volume->getComponent<BoxCollider>()->isTrigger = true;
  GameObject* root = world.createObject("WallRoot");
  GameObject* wall = world.createObject("Wall", root);
  wall->transform().setPosition({0, 0, 5});
  wall->addComponent<BoxCollider>()->size = {2, 2, 0.2f};
  wall->setLayer(3);
  staticBox("Far", {0, 0, 9}, {2, 2, 0.2f});

  const Vector3 o{0, 0, 0}, fwd{0, 0, 1};
  auto hit = physics().raycast(o, fwd, 20);
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->isTrigger);
  EXPECT_NEAR(hit->distance, 1.9f, 1e-3f);
  EXPECT_EQ(hit->root(), volume);
  EXPECT_NEAR(hit->normal.z, -1, 1e-4f);

  hit = physics().raycast(o, fwd, 20, 0xffffffffu, false);
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->isTrigger);
  EXPECT_EQ(hit->collider, wall->getComponent<BoxCollider>());
  EXPECT_EQ(hit->root(), root);
  EXPECT_EQ(hit->rigidbody, nullptr);
  EXPECT_NEAR(hit->point.z, 4.9f, 1e-3f);

  hit = physics().raycast(o, fwd, 20, ~((1u << 3) | (1u << 4)));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->root()->name(), "Far");

  EXPECT_FALSE(physics().raycast(o, fwd, 1.8f));                              // stops short of the volume
  EXPECT_FALSE(physics().raycast(o, fwd, 8.8f, ~((1u << 3) | (1u << 4))));    // and of the far wall
  EXPECT_FALSE(physics().raycast(o, -fwd, 20));                               // nothing behind
}

TEST_F(BodyTest, RaycastHitsABodysChildColliderAndFollowsItsMotion) {
  GameObject* car = world.createObject("Car");
  Rigidbody* rb = car->addComponent<Rigidbody>();
  rb->useGravity = false;
  GameObject* part = world.createObject("Roof", car);
  part->transform().setLocalPosition({0, 1, 0});
  part->addComponent<SphereCollider>()->radius = 0.5f;
  step();
  rb->setVelocity({0, 0, 10});
  run(1);
  auto hit = physics().raycast({0, 5, 10}, Vector3::down(), 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody, rb);
  EXPECT_EQ(hit->root(), car);
  EXPECT_NEAR(hit->point.y, 1.5f, 0.05f);
}

// A kinematic body left still for a while keeps its boxes; a move of its own,
// or of a collider or volume on a child object, is still followed at once.
TEST_F(BodyTest, StillKinematicBodyFollowsAMoveOfItselfOrOfAChildCollider) {
  GameObject* arm = world.createObject("Arm");
  Rigidbody* rb = arm->addComponent<Rigidbody>();
  rb->isKinematic = true;
  rb->useGravity = false;
  GameObject* tip = world.createObject("Tip", arm);
  tip->transform().setLocalPosition({0, 1, 0});
  tip->addComponent<SphereCollider>()->radius = 0.5f;
  GameObject* zone = world.createObject("Zone", arm);
  zone->transform().setLocalPosition({0, -3, 0});
  auto* volume = zone->addComponent<BoxCollider>();
  volume->isTrigger = true;
  volume->size = {1, 1, 1};
  run(0.5f);
  auto hitAt = [&](float x, float z, bool triggers) { return physics().raycast({x, 5, z}, Vector3::down(), 20, 0xffffffffu, triggers); };

  tip->transform().setLocalPosition({4, 1, 0});
  step();
  auto hit = hitAt(4, 0, false);
  ASSERT_TRUE(hit) << "the child collider moved on its own";
  EXPECT_NEAR(hit->point.y, 1.5f, 0.05f);
  EXPECT_FALSE(hitAt(0, 0, false)) << "and left its old place";

  zone->transform().setLocalPosition({-4, -3, 0});
  step();
  hit = hitAt(-4, 0, true);
  ASSERT_TRUE(hit) << "the volume moved on its own";
  EXPECT_TRUE(hit->isTrigger);
  EXPECT_NEAR(hit->point.y, -2.5f, 0.05f);

  run(0.5f);
  arm->transform().setPosition({0, 0, 10});
  step();
  EXPECT_FALSE(hitAt(4, 0, false));
  hit = hitAt(4, 10, false);
  ASSERT_TRUE(hit) << "the body moved after standing still";
  EXPECT_NEAR(hit->point.y, 1.5f, 0.05f);
  hit = hitAt(-4, 10, true);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.y, -2.5f, 0.05f);
}

// A kinematic body takes the velocity of the moves code gives it, so what
// rests on it is carried; left still, it stands at rest at once and stays so.
TEST_F(BodyTest, KinematicBodyMovesAtTheSpeedCodeMovesItAndRestsWhenLeftStill) {
  GameObject* deck = world.createObject("Deck");
  deck->addComponent<BoxCollider>()->size = {6, 0.5f, 6};
  Rigidbody* platform = deck->addComponent<Rigidbody>();
  platform->isKinematic = true;
  platform->useGravity = false;
  Rigidbody* load = dynamicBox("Load", {0, 0.75f, 0}, {1, 1, 1}, 10);
  run(0.5f);
  const float startX = load->position().x;
  for (int i = 0; i < 25; ++i) {
    deck->transform().setPosition(deck->transform().position() + Vector3{0.04f, 0, 0});
    deck->transform().rotate({0, 1, 0});
    step();
  }
  EXPECT_NEAR(platform->velocity().x, 2.0f, 0.01f) << "0.04 m a 0.02 s step";
  EXPECT_NEAR(platform->angularVelocity().y, 50.0f, 0.5f) << "1 degree a step";
  EXPECT_GT(load->position().x - startX, 0.5f) << "the load rides along";

  step();
  EXPECT_EQ(platform->velocity(), Vector3::zero());
  EXPECT_EQ(platform->angularVelocity(), Vector3::zero());
  run(1.0f);
  EXPECT_EQ(platform->velocity(), Vector3::zero()) << "and stays at rest";
  EXPECT_LT(load->velocity().magnitude(), 0.05f) << "the load comes to rest on it";
}

TEST_F(BodyTest, SceneFilesUseThePhysicsNames) {
  const nlohmann::json scene = {
      {"objects",
       {{{"name", "Ground"},
         {"components",
          {{{"type", "TerrainCollider"}, {"columns", 3}, {"rows", 3}, {"cellSize", 10},
            {"heights", {0, 0, 0, 0, 1, 0, 0, 0, 0}}}}}},
        {{"name", "Ramp"},
         {"position", {30, 0, 0}},
         {"components",
          {{{"type", "MeshCollider"}, {"vertices", {{0, 0, 0}, {0, 1, 4}, {2, 0, 0}}}, {"triangles", {0, 1, 2}}}}}},
        {{"name", "Ball"},
         {"position", {0, 3, 0}},
         {"components",
          {{{"type", "Rigidbody"}, {"mass", 3}, {"constraints", 112}},
           {{"type", "SphereCollider"}, {"radius", 0.25}},
           {{"type", "CapsuleCollider"}, {"radius", 0.1}, {"height", 1}, {"direction", 2}},
           {{"type", "BoxCollider"}, {"size", {0.1, 0.1, 0.1}}, {"isTrigger", true}}}},
         {"children", {{{"name", "Wheel"}, {"components", {{{"type", "WheelCollider"}, {"radius", 0.2}}}}}}}}}}};
  std::string err;
  ASSERT_TRUE(SceneLoader::loadJson(world, "physics_names", scene, "physics_names", &err)) << err;
  Rigidbody* ball = world.find("Ball")->getComponent<Rigidbody>();
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(ball->mass, 3);
  EXPECT_EQ(world.find("Wheel")->getComponent<WheelCollider>()->attachedRigidbody(), ball);
  EXPECT_EQ(world.find("Ball")->getComponent<SphereCollider>()->attachedRigidbody(), ball);
  // The heightfield's middle sample is 1 m up; the ramp mesh is hit from above.
  auto top = physics().raycast({0, 5, 0}, Vector3::down(), 10, 0xffffffffu, false);
  ASSERT_TRUE(top);
  EXPECT_NE(top->root()->name(), "Ground");  // the ball is in the way
  auto terrain = physics().raycast({0, 2, 0.5f}, Vector3::down(), 5, 0xffffffffu, false);
  ASSERT_TRUE(terrain);
  EXPECT_EQ(terrain->root()->name(), "Ground");
  EXPECT_NEAR(terrain->point.y, 0.95f, 0.02f);
  auto ramp = physics().raycast({30.5f, 5, 1}, Vector3::down(), 10);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->root()->name(), "Ramp");
  EXPECT_NEAR(ramp->point.y, 0.25f, 1e-3f);
  EXPECT_GT(ramp->normal.y, 0.9f);
}

TEST_F(BodyTest, DebugDrawerGetsTheShapesAndTheWheelRays) {
  staticBox("Crate", {3, 1, 0}, {2, 2, 2});
  GameObject* car = world.createObject("Car");
  car->addComponent<Rigidbody>()->useGravity = false;
  GameObject* wheel = world.createObject("Wheel", car);
  wheel->addComponent<WheelCollider>();
  step();
  int lines = 0;
  float maxX = -1e9f;
  physics().setDebugDrawer([&](const Vector3& a, const Vector3& b, const Color&) {
    ++lines;
    maxX = std::max({maxX, a.x, b.x});
  });
  physics().debugDraw();
  EXPECT_GE(lines, 12 + 1);             // the crate's edges and the wheel's suspension line
  EXPECT_NEAR(maxX, 4, 0.05f);          // the crate's far face
  physics().setDebugDrawer(nullptr);
  lines = 0;
  physics().debugDraw();
  EXPECT_EQ(lines, 0);
}

}  // namespace
