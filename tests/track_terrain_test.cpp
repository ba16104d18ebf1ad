// The land round a level (TerrainBuilder): the same for the same seed and
// another for another; colliding only near the track; and never over the
// track, its run-offs or the dead zones beside it, for every theme.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "game/track/LevelBuilder.h"
#include "game/track/TerrainBuilder.h"
#include "track_fixture.h"

using engine::GameObject;
using engine::Vector3;
using game::TerrainBuilder;
using nlohmann::json;

namespace {

const json kPieces = {{{"straight", 80}},
                      {{"curve", {{"radius", 40}, {"angle", 90}, {"bank", 10}}}},
                      {{"straight", 60}},
                      {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 5}, {"landing", {{"angle", 15}}}},
                      {{"climb", {{"length", 40}, {"rise", 4}}}},
                      {{"curve", {{"radius", 25}, {"angle", -120}}}},
                      {{"drop", {{"length", 40}, {"rise", 7}}}},
                      {{"plank", {{"length", 20}, {"width", 2}}}},
                      {{"finish", json::object()}}};

class TerrainTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "terrain", track_test::levelScene({{"width", 8}, {"theme", GetParam()}, {"pieces", kPieces}}),
                                              "terrain.json", &err))
        << err;
    level = world.findByPath("Level_1");
    ASSERT_NE(level, nullptr);
    recipe = level->getComponent<game::TrackRecipe>();
    terrain = level->find("Terrain");
    ASSERT_NE(terrain, nullptr);
    world.frame(0.02f);
  }
  TerrainBuilder land(uint32_t seed) const { return TerrainBuilder(recipe->layout, recipe->theme, seed, -20); }

  engine::World world;
  GameObject* level = nullptr;
  GameObject* terrain = nullptr;
  game::TrackRecipe* recipe = nullptr;
};

TEST_P(TerrainTest, TheSameSeedMakesTheSameLandAndAnotherSeedAnother) {
  const TerrainBuilder a = land(7), b = land(7), c = land(8);
  ASSERT_EQ(a.patches().size(), b.patches().size());
  int differ = 0, samples = 0;
  for (float x = -300; x <= 300; x += 37)
    for (float z = -200; z <= 400; z += 41) {
      EXPECT_EQ(a.height(x, z), b.height(x, z)) << x << " " << z;
      differ += std::fabs(a.height(x, z) - c.height(x, z)) > 0.1f ? 1 : 0;
      ++samples;
    }
  EXPECT_GT(differ, samples / 3);
  // The meshes too, vertex for vertex, with the grid facing up.
  for (size_t i = 0; i < a.patches().size(); i += 7) {
    const engine::MeshData ma = a.patchMesh(a.patches()[i]), mb = b.patchMesh(b.patches()[i]);
    ASSERT_EQ(ma.vertices.size(), mb.vertices.size());
    for (size_t v = 0; v < ma.vertices.size(); ++v) EXPECT_EQ(ma.vertices[v], mb.vertices[v]);
    engine::MeshData wound = ma;
    wound.recalculateNormals();
    int up = 0, down = 0;
    for (const Vector3& n : wound.normals) {
      up += n.y > 0.1f ? 1 : 0;
      down += n.y < -0.1f ? 1 : 0;
    }
    EXPECT_GT(up, 10 * down) << "patch " << i << " is wound to face down";
  }
}

TEST_P(TerrainTest, OnlyLandWithinReachOfTheTrackCollides) {
  const TerrainBuilder b = land(1);
  int colliding = 0, drawnOnly = 0;
  for (GameObject* patch : terrain->children()) {
    const Vector3 c = patch->transform().localPosition();
    const float d = b.distanceToTrack(c.x, c.z);
    ASSERT_NE(patch->getComponent<engine::MeshRenderer>(), nullptr);
    if (patch->getComponent<engine::MeshCollider>()) {
      ++colliding;
      EXPECT_LT(d, TerrainBuilder::kColliderReach + TerrainBuilder::kPatch) << patch->name();
    } else {
      ++drawnOnly;
      EXPECT_GT(d, TerrainBuilder::kColliderReach) << patch->name();
    }
  }
  EXPECT_GT(colliding, 0);
  EXPECT_GT(drawnOnly, colliding);
  // Far out a ray down meets nothing: the land there is drawn only.
  Vector3 lo, hi;
  recipe->layout.bounds(lo, hi);
  for (const Vector3 far : {Vector3{lo.x - 250, 0, lo.z - 250}, Vector3{hi.x + 250, 0, hi.z + 250}})
    EXPECT_FALSE(world.system<engine::PhysicsWorld>().raycast(far + Vector3{0, 200, 0}, {0, -1, 0}, 400, 0xffffffffu, false));
}

TEST_P(TerrainTest, TheLandNeverCoversTheTrackItsRunOffsOrTheGap) {
  const TerrainBuilder b = land(3);
  auto& physics = world.system<engine::PhysicsWorld>();
  int checked = 0;
  for (const game::TrackPoint& p : recipe->layout.points) {
    const float half = p.width / 2;
    for (float across = -(half + TerrainBuilder::kRunOff); across <= half + TerrainBuilder::kRunOff; across += 2.5f) {
      const Vector3 at = p.position + p.right() * across;
      // The generator's heights.
      EXPECT_LE(b.height(at.x, at.z), p.position.y - TerrainBuilder::kClearBelow + 1e-3f) << p.distance << " " << across;
      // The built land, its triangles between the heights included: the first thing a ray
      // down meets is not the land unless it lies a metre deeper than the dead zones begin,
      // so a bike falling off ends in a dead zone before it meets the land.
      auto hit = physics.raycast(at + Vector3{0, 1, 0}, {0, -1, 0}, 80, 0xffffffffu, false);
      if (hit && hit->collider->gameObject()->parent() == terrain) {
        EXPECT_LE(hit->point.y, p.position.y - game::LevelBuilder::kDeadZoneBelow - 1) << p.distance << " " << across;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 500);
  // Under the jump's gap as well.
  for (const game::TrackJump& j : recipe->layout.jumps)
    for (float t : {0.25f, 0.5f, 0.75f}) {
      const Vector3 at = Vector3::lerp(j.lip.position, j.landing.position, t);
      EXPECT_LE(b.height(at.x, at.z), at.y - TerrainBuilder::kClearBelow + 1e-3f) << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, TerrainTest, ::testing::Values("water", "canyon", "circuit"));

}  // namespace
