// Guidance arrows: one lit at a time in a loop of timeGlow seconds each, a
// single arrow lit for good, the row frozen while the game is paused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameComponents.h"
#include "game/race/Arrow_Manager.h"
#include "tests/track_fixture.h"

namespace {

class ArrowsTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }
  void make(int n) {
    engine::GameObject* row = world.createObject("Arrows");
    row->setActive(false);
    manager = row->addComponent<game::Arrow_Manager>();
    manager->glowingMat.color = {1, 0.8f, 0, 1};
    manager->normalMat.color = {0.2f, 0.2f, 0.2f, 1};
    for (int i = 0; i < n; ++i) {
      arrows.push_back(world.createObject("Arrow_" + std::to_string(i), row)->addComponent<engine::MeshRenderer>());
      manager->allArrows.emplace_back(arrows.back());
    }
    row->setActive(true);
  }
  // Which arrows glow: "X" lit, "." not.
  std::string lit() const {
    std::string s;
    for (auto* a : arrows) s += a->material.color == manager->glowingMat.color ? "X" : ".";
    return s;
  }

  engine::World world;
  game::Arrow_Manager* manager = nullptr;
  std::vector<engine::MeshRenderer*> arrows;
};

TEST_F(ArrowsTest, EachArrowGlowsForItsTimeInTurnAndTheRowLoops) {
  make(3);
  std::vector<std::string> seen;
  for (int i = 0; i < 14; ++i) {
    world.frame(0.25f);
    seen.push_back(lit());
  }
  // The first arrow for the first second, then each in turn, back to the first.
  EXPECT_EQ(seen, (std::vector<std::string>{"X..", "X..", "X..", ".X.", ".X.", ".X.", ".X.", "..X", "..X", "..X",
                                            "..X", "X..", "X..", "X.."}));
  EXPECT_EQ(manager->glowArrow.get(), arrows[0]);
}

TEST_F(ArrowsTest, ASingleArrowStaysLitAndAPauseFreezesTheRow) {
  make(1);
  for (int i = 0; i < 20; ++i) world.frame(0.3f);
  EXPECT_EQ(lit(), "X");

  arrows.clear();
  world.replaceScene("arrows", [] {});
  make(2);
  world.frame(0.25f);
  world.frame(0.25f);
  EXPECT_EQ(lit(), "X.");
  world.time().timeScale = 0;  // paused
  for (int i = 0; i < 100; ++i) world.frame(0.25f);
  EXPECT_EQ(lit(), "X.");
  EXPECT_NEAR(manager->tempTimer, 0.5f, 1e-5f);
  world.time().timeScale = 1;
  world.frame(0.25f);
  EXPECT_EQ(lit(), "X.");
  world.frame(0.25f);
  EXPECT_EQ(lit(), ".X");
}

TEST_F(ArrowsTest, TheLevelBuilderPutsARowOnTheOutsideOfTightCurvesOnly) {
  const nlohmann::json pieces = {{{"straight", 40}},
                                 {{"curve", {{"radius", 60}, {"angle", 50}}}},
                                 {{"straight", 30}},
                                 {{"curve", {{"radius", 400}, {"angle", -20}}}},
                                 {{"straight", 40}},
                                 {{"finish", nlohmann::json::object()}}};
  std::string err;
  ASSERT_TRUE(engine::SceneLoader::loadJson(world, "arrows", track_test::levelScene({{"width", 8}, {"theme", "circuit"}, {"pieces", pieces}}),
                                            "arrows", &err))
      << err;
  engine::GameObject* scenery = world.findByPath("Level_1/Scenery");
  ASSERT_NE(scenery, nullptr);
  ASSERT_NE(scenery->find("Arrows_1"), nullptr);
  EXPECT_EQ(scenery->find("Arrows_2"), nullptr);  // the wide, gentle curve has none
  auto* row = scenery->find("Arrows_1")->getComponent<game::Arrow_Manager>();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->allArrows.size(), 5u);
  // A right turn from (0, 40) heading +z turns about (60, 40): the boards stand beyond its outer edge.
  for (auto& a : row->allArrows) {
    const engine::Vector3 p = a->transform().position();
    const float fromCentre = std::hypot(p.x - 60, p.z - 40);
    EXPECT_GT(fromCentre, 64);
    EXPECT_LT(fromCentre, 68);
  }
  world.frame(0.1f);
  world.frame(0.1f);
  EXPECT_EQ(row->allArrows[1]->material.color, row->glowingMat.color);  // 0.15 s each: the second is lit
  EXPECT_EQ(row->allArrows[0]->material.color, row->normalMat.color);
}

}  // namespace
