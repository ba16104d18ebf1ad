// Shared set-up of the rider tests: the Enduro with the rider seated on it
// (riders/Rider) on a ground box, and helpers to run the rider's hooks alone
// or whole frames with physics.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UiComponents.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/RiderFigure.h"
#include "game/camera/RiderCameraComponents.h"
#include "tests/bike_fixture.h"

namespace rider_test {

constexpr float kFrame = 1.0f / 60.0f;

class RiderFixture : public bike_test::BikeFixture {
 protected:
  void SetUp() override {
    BikeFixture::SetUp();
    engine::registerUiComponents();
    game::registerRiderCameraComponents();
  }

  // The Enduro with its rider; `riderFields` patch the rider's BikeAnimation, `extra` are more scene objects.
  // `prefab` picks another bike of the catalogue ("bikes/R1"); the scene still names it "Enduro".
  void loadRider(const nlohmann::json& riderFields = nlohmann::json::object(),
                 const nlohmann::json& extra = nlohmann::json::array(), bool ground = true,
                 const std::string& prefab = "bikes/Enduro") {
    // The Enduro's own rider, with the test's fields patched into its BikeAnimation.
    nlohmann::json fields = {{"myBike", "/Enduro"}, {"eventPoint", "/Enduro/MainBody/bikeSteer"}};
    if (riderFields.is_object()) fields.update(riderFields);
    nlohmann::json scene = bike_test::enduroScene(nlohmann::json::object(), ground, {0, 0.7f, 0},
                                                  {{"MainBody/Rider", {{"BikeAnimation", fields}}}});
    for (auto& o : scene["objects"])
      if (o.value("name", "") == "Enduro") o["prefab"] = prefab;
    for (const auto& o : extra) scene["objects"].push_back(o);
    load(scene);
    rider = world.findObjectOfType<game::BikeAnimation>();
    ASSERT_NE(rider, nullptr);
    figure = rider->gameObject()->getComponent<game::RiderFigure>();
    animator = rider->animator.get();
    ASSERT_NE(figure, nullptr);
    ASSERT_NE(animator, nullptr);
    run(0.1);  // seated
  }

  // A physics step of `dt` seconds of the rider alone (the crash probe, the
  // rest and the revival go at the step's pace), then its frame update and
  // the animation pass, without physics.
  void riderFrame(float dt = kFrame) {
    const float step = world.time().fixedDeltaTime;
    world.time().fixedDeltaTime = dt;
    rider->onStepInput();
    world.time().fixedDeltaTime = step;
    world.time().deltaTime = dt;
    rider->onFrame();
    world.system<engine::AnimationSystem>().lateFrame();
  }
  engine::PhysicsWorld& physics() { return world.system<engine::PhysicsWorld>(); }
  engine::Vector3 bonePos(int b) const { return figure->bone(b)->transform().position(); }
  engine::GameObject* mainBody() const { return bike->bikeSetting.MainBody.get(); }
  // On: every body dynamic and in the physics world, every collider on.
  bool ragdollOn() const {
    for (auto* b : rider->gameObject()->getComponentsInChildren<engine::Rigidbody>(true))
      if (b->isKinematic || !b->enabled()) return false;
    for (auto* c : rider->gameObject()->getComponentsInChildren<engine::Collider>(true))
      if (!c->enabled()) return false;
    return true;
  }
  // Off: every body kinematic and out of the physics world, every collider off.
  bool ragdollOff() const {
    for (auto* b : rider->gameObject()->getComponentsInChildren<engine::Rigidbody>(true))
      if (!b->isKinematic || b->enabled()) return false;
    for (auto* c : rider->gameObject()->getComponentsInChildren<engine::Collider>(true))
      if (c->enabled()) return false;
    return true;
  }
  // A static box (or trigger) `size` centred at `at`.
  engine::GameObject* addBox(const char* name, engine::Vector3 at, engine::Vector3 size, bool trigger = false) {
    engine::GameObject* o = world.createObject(name);
    o->transform().setPosition(at);
    auto* box = o->addComponent<engine::BoxCollider>();
    box->size = size;
    box->setTrigger(trigger);
    return o;
  }

  game::BikeAnimation* rider = nullptr;
  game::RiderFigure* figure = nullptr;
  engine::Animator* animator = nullptr;
};

}  // namespace rider_test
