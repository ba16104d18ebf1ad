// The banked track strip: its surface lies where the centre line and bank
// angles put it, the wheel can stand on it through its collider, runs broken
// apart leave their gap open, each point's width and tint hold there, and a
// strip it cannot build is reported once and left empty.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameComponents.h"
#include "game/track/TrackStrip.h"

using engine::Vector3;

namespace {

class TrackStripTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  // A strip object with `fields` for its TrackStrip, a collider and a renderer.
  void load(const nlohmann::json& fields) {
    nlohmann::json strip = {{"type", "TrackStrip"}};
    strip.update(fields);
    nlohmann::json scene = {
        {"objects",
         {{{"name", "Strip"},
           {"components", {strip, {{"type", "MeshCollider"}}, {{"type", "MeshRenderer"}, {"shape", "Custom"}}}}}}}};
    std::string err;
    ASSERT_TRUE(engine::SceneLoader::loadJson(world, "strip", scene, "strip", &err)) << err;
    world.frame(0.02f);
  }
  // Height of the surface straight below (x, 10, z); NaN when nothing is hit.
  float heightAt(float x, float z) {
    auto hit = world.system<engine::PhysicsWorld>().raycast({x, 10, z}, {0, -1, 0}, 20);
    return hit ? hit->point.y : NAN;
  }
  engine::World world;
};

TEST_F(TrackStripTest, TheSurfaceFollowsTheCentreLineAndItsBank) {
  // North 40 m, banking from level to 18 degrees (left edge up) over the second half.
  const float bank = 18, half = 5, rise = half * std::sin(bank * engine::kDeg2Rad);
  load({{"width", 10},
        {"points", {{0, 0.1, 0}, {0, 0.1, 20}, {0, rise + 0.1, 40}}},
        {"banks", {0, 0, bank}}});
  EXPECT_NEAR(heightAt(0, 10), 0.1f, 1e-3);
  EXPECT_NEAR(heightAt(-4, 10), 0.1f, 1e-3);  // level: both sides alike
  EXPECT_NEAR(heightAt(4, 10), 0.1f, 1e-3);
  // At the far end the left edge is 2 * rise above the right, and the middle is where the line says.
  const float across = half * std::cos(bank * engine::kDeg2Rad) - 0.01f;
  EXPECT_NEAR(heightAt(0, 39.99f), rise + 0.1f, 0.02f);
  EXPECT_NEAR(heightAt(-across, 39.99f) - heightAt(across, 39.99f), 2 * rise, 0.02f);
  EXPECT_TRUE(std::isnan(heightAt(6, 10)));  // beyond the right edge
  // The renderer draws the same surface.
  auto mesh = world.find("Strip")->getComponent<engine::MeshRenderer>()->mesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_FALSE(mesh->triangles.empty());
  EXPECT_EQ(mesh->normals.size(), mesh->vertices.size());
}

TEST_F(TrackStripTest, BrokenRunsLeaveTheirGapOpenAndKeepEachPointsWidthAndTint) {
  // A wide run of 10 m, a 5 m gap, then a 2 m plank of 10 m; the last point tinted blue.
  const engine::Color blue{0, 0, 1, 1};
  load({{"points", {{0, 0.1, 0}, {0, 0.1, 10}, {0, 0.1, 15}, {0, 0.1, 25}}},
        {"width", 8},
        {"widths", {8, 8, 2, 2}},
        {"breaks", {2}},
        {"colors", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 1}}}});
  EXPECT_NEAR(heightAt(3.5f, 5), 0.1f, 1e-3);   // the wide run
  EXPECT_TRUE(std::isnan(heightAt(0, 12.5f)));  // the gap
  EXPECT_NEAR(heightAt(0.9f, 20), 0.1f, 1e-3);  // the plank
  EXPECT_TRUE(std::isnan(heightAt(1.5f, 20)));  // beside the plank
  // Every vertex takes the tint of the point it was made for.
  auto built = world.find("Strip")->getComponent<engine::MeshRenderer>()->mesh();
  ASSERT_EQ(built->colors.size(), built->vertices.size());
  for (size_t i = 0; i < built->vertices.size(); ++i) {
    const bool last = built->vertices[i].z > 24.9f;
    EXPECT_EQ(built->colors[i].b, 1.0f) << i;
    EXPECT_EQ(built->colors[i].r, last ? 0.0f : 1.0f) << i << " at z " << built->vertices[i].z;
  }
}

TEST_F(TrackStripTest, TooFewPointsOrNoWidthIsReportedAndBuildsNothing) {
  const nlohmann::json cases[] = {
      {{"points", {{0, 0, 0}}}},
      {{"points", {{0, 0, 0}, {0, 0, 10}}}, {"width", 0}},
  };
  for (const auto& fields : cases) {
    SCOPED_TRACE(fields.dump());
    engine::LogCapture log;
    load(fields);
    ASSERT_EQ(log.lines().size(), 1u);  // one clear line, nothing more from the empty collider
    EXPECT_TRUE(log.contains("TrackStrip on Strip: needs at least two points and a width above 0"));
    EXPECT_TRUE(std::isnan(heightAt(0, 0)));
  }
}

}  // namespace
