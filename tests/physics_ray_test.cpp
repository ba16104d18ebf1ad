// Static colliders that code moves, and what rays, steps and wheels see of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/physics/RayCast.h"
#include "physics_fixture.h"

namespace {

using namespace physics_test;
using engine::BoxCollider;

class RayTest : public PhysicsFixture {
 protected:
  // A row of `count` static 1 m boxes along x, each on its own holder object
  // (top at y = 0.5, z = 0), so a box can be moved by itself or through its parent.
  void row(int count) {
    for (int i = 0; i < count; ++i) {
      GameObject* holder = world.createObject("Holder" + std::to_string(i));
      GameObject* box = world.createObject("Box", holder);
      box->transform().setPosition({i * 3.0f, 0, 0});
      box->addComponent<BoxCollider>()->size = {1, 1, 1};
      holders.push_back(holder);
      boxes.push_back(box);
    }
    step(5);
  }
  // Moves every `every`-th box (from the second) along z by `dz`: the box itself or its holder.
  std::vector<int> move(int every, float dz, bool throughParent) {
    std::vector<int> moved;
    for (int i = 1; i < static_cast<int>(boxes.size()); i += every) {
      GameObject* o = throughParent ? holders[i] : boxes[i];
      o->transform().setPosition(o->transform().position() + Vector3{0, 0, dz});
      moved.push_back(i);
    }
    return moved;
  }
  std::vector<GameObject*> holders;  // the boxes' parents
  std::vector<GameObject*> boxes;    // the boxes, in x order
};

struct MoveCase {
  int every;           // every n-th box of 300 is moved
  bool throughParent;  // the holder is moved, not the box
};

TEST_F(RayTest, MovedStaticBoxesAreWhereTheNextStepAndTheNextRayMeetThem) {
  for (const MoveCase mc : {MoveCase{300, false}, MoveCase{7, false}, MoveCase{2, true}, MoveCase{1, false}}) {
    SCOPED_TRACE(::testing::Message() << "every " << mc.every << (mc.throughParent ? " through the parent" : ""));
    world.replaceScene("row", nullptr);
    holders.clear();
    boxes.clear();
    row(300);

    // The step: balls dropped fast onto the boxes' new places land on them
    // (a box left behind for a few steps would let its ball through).
    const std::vector<int> moved = move(mc.every, 20, mc.throughParent);
    std::vector<engine::Rigidbody*> balls;
    for (int i : moved) {
      GameObject* b = world.createObject("Ball");
      b->transform().setPosition({i * 3.0f, 0.8f, 20});
      b->addComponent<engine::SphereCollider>()->radius = 0.25f;
      auto* rb = b->addComponent<engine::Rigidbody>();
      rb->mass = 1;
      rb->setVelocity({0, -8, 0});
      balls.push_back(rb);
    }
    run(0.5f);
    for (size_t k = 0; k < balls.size(); ++k)
      ASSERT_GT(balls[k]->position().y, 0.6f) << "ball over box " << moved[k];

    // The ray right after a move, with no step between: the new place is hit, the old one is empty.
    for (auto* rb : balls) world.destroy(rb->gameObject());
    step();
    move(mc.every, 20, mc.throughParent);
    for (int i : moved) {
      auto hit = physics().raycast({i * 3.0f, 5, 40}, {0, -1, 0}, 10);
      ASSERT_TRUE(hit) << "box " << i;
      EXPECT_EQ(hit->collider, boxes[i]->getComponent<BoxCollider>()) << "box " << i;
      EXPECT_NEAR(hit->distance, 4.5f, 1e-3f) << "box " << i;
      EXPECT_FALSE(physics().raycast({i * 3.0f, 5, 20}, {0, -1, 0}, 10)) << "box " << i;
    }
    // The boxes that stayed are still met where they are.
    EXPECT_TRUE(physics().raycast({0, 5, 0}, {0, -1, 0}, 10));
  }
}

TEST_F(RayTest, ALayerChangeOfAStaticColliderCountsForTheNextRay) {
  row(3);
  const uint32_t notThree = ~(1u << 3);
  ASSERT_TRUE(physics().raycast({3, 5, 0}, {0, -1, 0}, 10, notThree));
  boxes[1]->setLayer(3);
  EXPECT_FALSE(physics().raycast({3, 5, 0}, {0, -1, 0}, 10, notThree));
  EXPECT_TRUE(physics().raycast({3, 5, 0}, {0, -1, 0}, 10, 1u << 3));
  boxes[1]->setLayer(0);
  EXPECT_TRUE(physics().raycast({3, 5, 0}, {0, -1, 0}, 10, notThree));
}

TEST_F(RayTest, WheelsStandOnASleepingBodyAndOnOneThatWokeUp) {
  // Bodies come to the wheels' rays from the broadphase: a resting crate and a
  // crate moving under the wheels must both carry the chassis.
  ground();
  engine::Rigidbody* crate = dynamicBox("Crate", {0, 0.5f, 0}, {6, 1, 6}, 2000);
  run(3);
  ASSERT_TRUE(crate->isSleeping());
  Chassis c = chassis({0, 1.6f, 0});
  run(1.5f);
  EXPECT_TRUE(c.front->isGrounded());
  EXPECT_TRUE(c.rear->isGrounded());
  engine::WheelHit hit;
  ASSERT_TRUE(c.rear->getGroundHit(hit));
  EXPECT_EQ(hit.collider, crate->gameObject()->getComponent<BoxCollider>());
  EXPECT_GT(c.body->position().y, 1.0f);  // on the crate's top, not sunk to the ground

  crate->setVelocity({0, 0, 0.5f});
  run(0.5f);
  EXPECT_TRUE(c.rear->isGrounded());
  EXPECT_GT(c.body->position().y, 1.0f);
}

TEST_F(RayTest, AWheelRayMeetsABodyThatMovedUnderItSinceItsCacheWasGathered) {
  // The wheels' query itself: a body that came under the ray while nothing
  // made the cached list of resting objects stale is still met.
  ground();
  engine::Rigidbody* box = dynamicBox("Box", {-6, 0.5f, 0}, {1, 1, 1}, 10);
  step(2);
  engine::PhysicsWorldImpl& impl = *physics().impl();
  engine::GroundCache cache;
  const btVector3 from(0, 3, 0), to(0, -1, 0);
  engine::RayResult hit;
  ASSERT_TRUE(engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, from, to, ~0u, nullptr, hit));
  EXPECT_EQ(hit.collider->owner, world.find("Ground")->getComponent<BoxCollider>());
  const uint64_t epoch = impl.staticEpoch;
  box->gameObject()->transform().setPosition({0, 0.5f, 0});
  step();
  ASSERT_EQ(impl.staticEpoch, epoch);  // the cache is not gathered again
  ASSERT_TRUE(engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, from, to, ~0u, nullptr, hit));
  EXPECT_EQ(hit.collider->owner, box->gameObject()->getComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y(), 1, 0.05f);
  // The body it stands on is passed through when it is the wheel's own.
  ASSERT_TRUE(engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, from, to, ~0u, box->impl(), hit));
  EXPECT_EQ(hit.collider->owner, world.find("Ground")->getComponent<BoxCollider>());
}

TEST_F(RayTest, APlatformMovedUnderAStandingChassisIsMetByItsWheels) {
  // A kinematic plate slides in under wheels that stood on the ground: the
  // wheels' rays meet it without anything else in the world changing.
  ground();
  GameObject* plate = world.createObject("Plate");
  plate->transform().setPosition({-8, 0.1f, 0});
  plate->addComponent<BoxCollider>()->size = {6, 0.2f, 6};
  auto* rb = plate->addComponent<engine::Rigidbody>();
  rb->isKinematic = true;
  step(5);
  Chassis c = chassis({0, 0.6f, 0});
  run(1);
  engine::WheelHit hit;
  ASSERT_TRUE(c.rear->getGroundHit(hit));
  ASSERT_NE(hit.collider, plate->getComponent<BoxCollider>());
  for (int i = 1; i <= 100; ++i) {
    rb->movePosition({-8 + 0.08f * i, 0.1f, 0});
    step();
  }
  ASSERT_TRUE(c.rear->getGroundHit(hit));
  EXPECT_EQ(hit.collider, plate->getComponent<BoxCollider>());
  ASSERT_TRUE(c.front->getGroundHit(hit));
  EXPECT_EQ(hit.collider, plate->getComponent<BoxCollider>());
  EXPECT_NEAR(hit.point.y, 0.2f, 1e-3f);
}

// A bumpy grid of 1 m cells as a mesh, turned and lifted, and a terrain: the
// wheels' rays meet the triangles they keep near the wheel exactly where the
// general ray (Bullet's own mesh test) meets the shapes, on cell edges and
// corners (shared by two or more triangles) as well as inside cells.
TEST_F(RayTest, WheelRaysMeetMeshesAndTerrainWhereTheGeneralRayDoes) {
  const auto bump = [](int i, int j) { return 0.3f * std::sin(0.9f * i) * std::cos(0.7f * j); };
  GameObject* meshObject = world.createObject("Mesh");
  meshObject->transform().setPositionAndRotation({-20, 1, 0}, Quaternion::euler(8, 30, -5));
  auto* mesh = meshObject->addComponent<engine::MeshCollider>();
  constexpr int kCells = 12;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) mesh->vertices.push_back({i - kCells / 2.0f, bump(i, j), j - kCells / 2.0f});
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
      mesh->triangles.insert(mesh->triangles.end(), {a, c, b, b, c, d});
    }
  GameObject* terrainObject = world.createObject("Terrain");
  terrainObject->transform().setPosition({20, 0, 0});
  auto* terrain = terrainObject->addComponent<engine::TerrainCollider>();
  terrain->columns = terrain->rows = kCells + 1;
  terrain->cellSize = 1;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) terrain->heights.push_back(bump(i, j) + 0.5f);
  step(5);

  engine::PhysicsWorldImpl& impl = *physics().impl();
  for (float centreX : {-20.0f, 20.0f}) {
    engine::GroundCache cache;  // one cache for the whole sweep, as a rolling wheel keeps it
    int hits = 0;
    // On the grid the rays run down edges and through corners, where two
    // triangles meet at the same distance and either normal is right; off it
    // the normals must agree too.
    for (const float off : {0.0f, 0.0937f})
    for (float z = -4 + off; z <= 4; z += 0.25f)
      for (float x = -4 + off; x <= 4; x += 0.5f) {
        SCOPED_TRACE(::testing::Message() << "ray at " << centreX + x << ", " << z);
        const Vector3 from{centreX + x, 4, z};
        const auto expected = physics().raycast(from, {0, -1, 0}, 8, ~0u, false);
        engine::RayResult got;
        const bool hit = engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, engine::toBt(from),
                                              engine::toBt(from + Vector3{0, -8, 0}), ~0u, nullptr, got);
        ASSERT_EQ(hit, expected.has_value());
        if (!hit) continue;
        ++hits;
        EXPECT_EQ(got.collider->owner, expected->collider);
        EXPECT_NEAR(got.fraction * 8, expected->distance, 2e-4f);
        if (off == 0) continue;
        EXPECT_NEAR(engine::fromBt(got.normal).x, expected->normal.x, 1e-3f);
        EXPECT_NEAR(engine::fromBt(got.normal).y, expected->normal.y, 1e-3f);
        EXPECT_NEAR(engine::fromBt(got.normal).z, expected->normal.z, 1e-3f);
      }
    EXPECT_GT(hits, 1000);
  }
  // A mesh on a layer outside the wheel's mask is passed through, from the cache as well.
  engine::GroundCache cache;
  engine::RayResult got;
  const btVector3 from(-20, 4, 0), to(-20, -4, 0);
  ASSERT_TRUE(engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, from, to, ~0u, nullptr, got));
  EXPECT_FALSE(engine::castWheelRay(impl.broadphase, impl.staticEpoch, cache, from, to, ~(1u << 0), nullptr, got));
}

// The general ray against the same ray through Bullet's broadphase trees,
// over a few hundred turned boxes, as statics are moved, destroyed and added
// (the static ray tree keeps them loose, blanks them out and is rebuilt).
TEST_F(RayTest, GeneralRaysMeetWhatTheBroadphaseWalkMeetsAsStaticsComeMoveAndGo) {
  uint32_t seed = 7;
  auto rnd = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  std::vector<GameObject*> statics;
  auto place = [&](GameObject* o) {
    o->transform().setPositionAndRotation({rnd(-40, 40), rnd(-5, 5), rnd(-40, 40)},
                                          Quaternion::euler(rnd(0, 90), rnd(0, 90), rnd(0, 90)));
  };
  // Mostly boxes, with spheres (tested through their own shape), trigger
  // volumes and a second layer among them, for the filters.
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      GameObject* o = world.createObject("Static");
      place(o);
      engine::Collider* c = nullptr;
      if (i % 5 == 4) {
        auto* sphere = o->addComponent<engine::SphereCollider>();
        sphere->radius = rnd(0.3f, 2);
        c = sphere;
      } else {
        auto* box = o->addComponent<BoxCollider>();
        box->size = {rnd(0.3f, 4), rnd(0.3f, 4), rnd(0.3f, 4)};
        c = box;
      }
      c->isTrigger = i % 7 == 3;
      if (i % 3 == 1) o->setLayer(3);
      statics.push_back(o);
    }
  };
  engine::PhysicsWorldImpl& impl = *physics().impl();
  std::vector<engine::PhysicsWorld::BoxOverlap> near;
  auto compare = [&](const char* stage) {
    SCOPED_TRACE(stage);
    int hits = 0;
    for (int r = 0; r < 400; ++r) {
      const Vector3 from{rnd(-50, 50), rnd(-10, 10), rnd(-50, 50)};
      const Vector3 dir = Vector3{rnd(-1, 1), rnd(-1, 1), rnd(-1, 1)}.normalized();
      const float length = rnd(1, 120);
      const uint32_t mask = r % 2 ? ~0u : ~(1u << 3);
      const bool triggers = r % 3 == 0;
      const auto got = physics().raycast(from, dir, length, mask, triggers);
      engine::RayResult walk;
      const bool walked = engine::castRayThroughBroadphase(impl.broadphase, engine::toBt(from),
                                                           engine::toBt(from + dir * length), mask, triggers, nullptr, walk);
      ASSERT_EQ(got.has_value(), walked) << "ray " << r;
      if (!got) continue;
      ++hits;
      EXPECT_EQ(got->collider, walk.collider->owner) << "ray " << r;
      EXPECT_NEAR(got->distance, walk.fraction * length, 1e-4f) << "ray " << r;
      // What the ray hit is among the colliders its box meets, with the same filters.
      const Vector3 to = from + dir * length;
      const Vector3 lo{std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z)};
      const Vector3 hi{std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z)};
      physics().overlapBox(lo, hi, mask, triggers, near);
      bool listed = false;
      for (const auto& o : near) listed = listed || o.collider == got->collider;
      EXPECT_TRUE(listed) << "ray " << r;
    }
    EXPECT_GT(hits, 30);
  };
  add(400);
  step(5);
  compare("placed");
  for (size_t i = 0; i < statics.size(); i += 4) place(statics[i]);  // a quarter moved, no step between
  compare("a quarter moved");
  for (size_t i = 1; i < statics.size(); i += 8) {
    world.destroy(statics[i]);
    statics[i] = nullptr;
  }
  step();
  std::erase(statics, nullptr);
  add(60);
  step();
  compare("some destroyed, some added");
  place(statics[3]);  // one moved after the tree was rebuilt
  compare("one moved again");
}

TEST_F(RayTest, ABoxMeetsEachColliderOfABodyAndItsTriggerOnlyWhenAsked) {
  GameObject* far = world.createObject("Far");
  far->transform().setPosition({60, 0, 0});
  far->addComponent<BoxCollider>()->size = {1, 1, 1};
  GameObject* body = world.createObject("Body");
  body->transform().setPosition({0, 10, 0});
  auto* rb = body->addComponent<engine::Rigidbody>();
  rb->mass = 1;
  GameObject* a = world.createObject("A", body);
  auto* ca = a->addComponent<BoxCollider>();
  GameObject* b = world.createObject("B", body);
  b->transform().setLocalPosition({0, 0, 2});
  auto* cb = b->addComponent<engine::SphereCollider>();
  GameObject* t = world.createObject("T", body);
  auto* ct = t->addComponent<BoxCollider>();
  ct->isTrigger = true;
  step(60);  // the body falls: the box must meet it where it is now
  const float y = body->transform().position().y;
  ASSERT_LT(y, 6.0f);
  std::vector<engine::PhysicsWorld::BoxOverlap> near;
  auto listed = [&](const engine::Collider* c) {
    for (const auto& o : near)
      if (o.collider == c) return true;
    return false;
  };
  physics().overlapBox({-3, y - 3, -3}, {3, y + 3, 3}, ~0u, false, near);
  EXPECT_TRUE(listed(ca));
  EXPECT_TRUE(listed(cb));
  EXPECT_FALSE(listed(ct));
  EXPECT_FALSE(listed(far->getComponent<BoxCollider>()));
  physics().overlapBox({-3, y - 3, -3}, {3, y + 3, 3}, ~0u, true, near);
  EXPECT_TRUE(listed(ct));
  // Where the body was at the start there is nothing now.
  physics().overlapBox({-0.2f, 9.8f, -0.2f}, {0.2f, 10.2f, 0.2f}, ~0u, true, near);
  EXPECT_TRUE(near.empty());
}

}  // namespace
