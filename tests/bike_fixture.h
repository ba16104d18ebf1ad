// Shared set-up of the bike tests: a world with every component registered,
// the Enduro prefab loaded on a ground box (or in the air), and helpers to run
// the bike's hooks directly at chosen speeds and times.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/RenderComponents.h"
#include "game/GameComponents.h"
#include "game/bike/BikeComponents.h"
#include "game/bike/BikeControl.h"

namespace bike_test {

inline void registerEverything() {
  game::registerGameComponents();
}

// A scene with the Enduro at `position` and, when `ground` is set, a flat street (one quad, 2 km square) under it.
// `bikeOverrides` patches plain fields of its BikeControl, `childOverrides` its children
// ({"MainBody/AxleBack": {"position": ...}}); its rider is off unless "MainBody/Rider" is overridden.
// The bike starts inactive: BikeFixture::load activates it.
inline nlohmann::json enduroScene(const nlohmann::json& bikeOverrides = nlohmann::json::object(), bool ground = true,
                                  engine::Vector3 position = {0, 0.7f, 0},
                                  const nlohmann::json& childOverrides = nlohmann::json::object()) {
  nlohmann::json objects = nlohmann::json::array();
  if (ground)
    objects.push_back({{"name", "Ground"},
                       {"tag", "street"},
                       {"components",
                        {{{"type", "MeshCollider"},
                          {"vertices", {{-1000, 0, -1000}, {-1000, 0, 1000}, {1000, 0, 1000}, {1000, 0, -1000}}},
                          {"triangles", {0, 1, 2, 0, 2, 3}}}}}});
  nlohmann::json bike = {{"name", "Enduro"},
                         {"prefab", "bikes/Enduro"},
                         {"active", false},
                         {"position", {position.x, position.y, position.z}}};
  nlohmann::json overrides = childOverrides;
  // The bike on its own: its rider stays switched off unless a test asks for it.
  if (!overrides.contains("MainBody/Rider")) overrides["MainBody/Rider"] = {{"active", false}};
  if (!bikeOverrides.empty()) overrides[""] = {{"BikeControl", bikeOverrides}};
  if (!overrides.empty()) bike["overrides"] = overrides;
  objects.push_back(bike);
  return {{"objects", objects}};
}

// Configurations for BikeFixture::load.
inline void manualGears(game::BikeControl& b) { b.bikeSetting.automaticGear = false; }

class BikeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registerEverything();
    engine::Input::instance().reset();
  }
  void TearDown() override { engine::Input::instance().reset(); }

  // Loads an enduroScene, lets `configure` change the bike before its set-up, then activates it.
  game::BikeControl* load(const nlohmann::json& scene, const std::function<void(game::BikeControl&)>& configure = {}) {
    std::string err;
    EXPECT_TRUE(engine::SceneLoader::loadJson(world, "bike_test", scene, "bike_test", &err)) << err;
    engine::GameObject* o = world.findByPath("Enduro");
    bike = o ? o->getComponent<game::BikeControl>() : nullptr;
    EXPECT_NE(bike, nullptr);
    if (!bike) return nullptr;
    if (configure) configure(*bike);
    o->setActive(true);
    return bike;
  }
  game::BikeControl* loadScene(const std::string& name) {
    std::string err;
    EXPECT_TRUE(engine::SceneLoader::load(world, name, &err)) << err;
    bike = world.findObjectOfType<game::BikeControl>();
    EXPECT_NE(bike, nullptr);
    return bike;
  }

  // The body moving forward at `speed` speed units, without a solver step.
  void setSpeed(float speed) {
    bike->myRigidbody->setVelocity(bike->transform().forward() * (speed / 2.7f));
  }
  // One physics step of the bike alone (no solver step), at level time `t`.
  void stepBike(double t) {
    world.time().timeSinceLevelLoad = t;
    bike->onPhysicsStep();
  }
  // One frame update of the bike alone, `dt` seconds long (the gear keys).
  void frameBike(float dt) {
    world.time().deltaTime = dt;
    bike->onFrame();
  }
  // The lean, the wheelie and the upright hold of one physics step `dt`
  // seconds long, alone (the bike's step runs them first, at the step's pace).
  void attitudeStep(float dt) { bike->updateAttitude(dt); }
  // Full frames of the world: hooks and physics.
  void run(double seconds, float dt = 1.0f / 60.0f) {
    const int n = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < n; ++i) {
      engine::Input::instance().beginFrame();
      world.frame(dt);
    }
  }

  engine::WheelCollider& front() { return *bike->wheels[0].collider; }
  engine::WheelCollider& rear() { return *bike->wheels[1].collider; }
  uint64_t gearSounds() const { return bike->bikeSounds.switchGear->playCount(); }

  engine::World world;
  game::BikeControl* bike = nullptr;
};

}  // namespace bike_test
