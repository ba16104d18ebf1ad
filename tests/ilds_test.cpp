// The settings holder survives scene loads, and a second copy goes away.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/GameComponents.h"
#include "game/common/ILDS.h"

using namespace engine;
using game::ILDS;

// The pointer is kept across the later loads and compared by address, so the checks tell the same
// holder from a new one that merely has equal values.
TEST(ILDS, LoadingTheMenuTwiceKeepsTheFirstHolderWithItsValues) {
  game::registerGameComponents();
  World world;
  std::string err;
  ASSERT_TRUE(SceneLoader::load(world, "Menu", &err)) << err;
  ILDS* first = ILDS::myInstance();
  ASSERT_NE(first, nullptr);
  first->settings.bikeIndex = 2;
  first->settings.levelChosen = 7;
  first->openInGarage = true;
  first->shownSplashOnce = true;

  ASSERT_TRUE(SceneLoader::load(world, "hello", &err)) << err;
  EXPECT_EQ(ILDS::myInstance(), first);  // crossed into another scene
  ASSERT_TRUE(SceneLoader::load(world, "Menu", &err)) << err;
  world.frame(1.0f / 60);  // the copy's destroy completes at the end of the frame

  EXPECT_EQ(ILDS::myInstance(), first);
  // The address check alone would pass with a second holder still in the world, so the count is
  // taken too, and only after the frame that finishes the copy's destroy.
  EXPECT_EQ(world.findObjectsOfType<ILDS>().size(), 1u);
  EXPECT_EQ(first->settings.bikeIndex, 2);
  EXPECT_EQ(first->settings.levelChosen, 7);
  EXPECT_TRUE(first->openInGarage);
  EXPECT_TRUE(first->shownSplashOnce);
}

TEST(ILDS, ApplyGraphicSettingsOnlyLogs) {
  World world;
  auto* holder = world.createObject("Holder")->addComponent<ILDS>();
  // Capturing starts after the component is added, so only what ApplyGraphicSettings logs is
  // counted.
  LogCapture log;
  holder->ApplyGraphicSettings(1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "Did'nt applied graphic setttings");
  EXPECT_FALSE(log.lines()[0].error);
}
