// Shared set-up of the physics tests: a world, helpers that build ground,
// boxes and a two-wheeled test chassis, and stepping by fixed physics steps.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace physics_test {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Euler roll / pitch of a rotation, degrees in -180..180.
inline float signedAngle(float deg) { return deg > 180 ? deg - 360 : deg; }

class PhysicsFixture : public ::testing::Test {
 protected:
  void SetUp() override { engine::registerPhysicsComponents(); }

  engine::PhysicsWorld& physics() { return world.system<engine::PhysicsWorld>(); }

  // One frame of exactly one physics step.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(0.02f);
  }
  void run(float seconds) { step(static_cast<int>(std::lround(seconds / 0.02f))); }

  // A static box (ground, walls, volumes).
  GameObject* staticBox(const std::string& name, const Vector3& position, const Vector3& size,
                        const Quaternion& rotation = Quaternion::identity()) {
    GameObject* o = world.createObject(name);
    o->transform().setPositionAndRotation(position, rotation);
    o->addComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  // A flat ground whose top is at y = 0.
  GameObject* ground(float size = 400) { return staticBox("Ground", {0, -0.5f, 0}, {size, 1, size}); }

  // A dynamic box of `mass` kg.
  engine::Rigidbody* dynamicBox(const std::string& name, const Vector3& position, const Vector3& size, float mass) {
    GameObject* o = world.createObject(name);
    o->transform().setPosition(position);
    o->addComponent<engine::BoxCollider>()->size = size;
    engine::Rigidbody* rb = o->addComponent<engine::Rigidbody>();
    rb->mass = mass;
    return rb;
  }

  // The test chassis: a body of `mass` kg on two wheel colliders in its middle
  // plane, front and rear, with the roll lock the bike uses, and the bike's
  // suspension and wheel constants.
  struct Chassis {
    engine::Rigidbody* body = nullptr;           // the chassis body
    engine::WheelCollider* front = nullptr;      // front wheel (steers)
    engine::WheelCollider* rear = nullptr;       // rear wheel (driven)
  };
  Chassis chassis(const Vector3& position, float mass = 250, const Quaternion& rotation = Quaternion::identity()) {
    Chassis c;
    GameObject* o = world.createObject("Chassis");
    o->transform().setPositionAndRotation(position, rotation);
    auto* box = o->addComponent<engine::BoxCollider>();
    box->size = {0.4f, 0.3f, 1.4f};
    box->center = {0, 0.2f, 0};
    c.body = o->addComponent<engine::Rigidbody>();
    c.body->mass = mass;
    c.body->constraints = engine::kFreezeRotationZ;
    auto wheel = [&](const char* name, float z) {
      GameObject* w = world.createObject(name, o);
      w->transform().setLocalPosition({0, -0.2f, z});
      auto* wc = w->addComponent<engine::WheelCollider>();
      wc->suspensionDistance = 0.2f;
      wc->suspensionSpring.spring = 35000;
      wc->suspensionSpring.damper = 4000;
      wc->suspensionSpring.targetPosition = 0.5f;
      wc->radius = 0.3f;
      wc->mass = 1000;
      return wc;
    };
    c.front = wheel("Front", 0.7f);
    c.rear = wheel("Rear", -0.7f);
    return c;
  }

  engine::World world;
};

}  // namespace physics_test
