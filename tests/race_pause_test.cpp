// Pause and navigation in a level scene, and the low-graphics prompt: the bike
// the manager rides, pausing and resuming time, physics, the countdown and the
// clock, the volume slider and its stored value, the navigation buttons, and
// Graphics_Manger's frame-rate watch and low settings. The fixture is the
// miniature Racing level tests/data/scenes/race_pause.json.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/GameComponents.h"
#include "game/camera/BikeCamera.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Graphics_Manger.h"
#include "game/race/Race_Manager.h"

using namespace engine;
using game::Bike_Manager;
using game::Graphics_Manger;

namespace {

namespace fs = std::filesystem;

constexpr float kDt = 1.0f / 60;

class RacePauseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game::registerGameComponents();
    SceneLoader::setContentDir(REDLINE_TEST_DATA);
  }
  void SetUp() override {
    char pattern[] = "/tmp/rr-pause-XXXXXX";
    dir_ = mkdtemp(pattern);
    ASSERT_TRUE(Prefs::instance().open(dir_ + "/prefs.sqlite"));
    Input::instance().reset();
    RenderSettings::setQualityLevel(2);
    AudioSource::setListenerVolume(1);
  }
  void TearDown() override {
    Prefs::instance().close();
    fs::remove_all(dir_);
    Input::instance().reset();
    RenderSettings::setQualityLevel(2);
  }

  // Loads the fixture; unless `ildsBikeIndex` is kNoHolder, a settings holder carries that bike choice in.
  void load(int ildsBikeIndex = kNoHolder) {
    if (ildsBikeIndex != kNoHolder) {
      holder_ = world().createObject("ILDS")->addComponent<game::ILDS>();
      holder_->settings.bikeIndex = ildsBikeIndex;
    }
    std::string err;
    ASSERT_TRUE(SceneLoader::load(world(), "race_pause", &err)) << err;
    manager = at<Bike_Manager>("LevelManager");
    graphics = at<Graphics_Manger>("LevelManager");
    race = at<game::Race_Manager>("LevelManager");
    ASSERT_TRUE(manager && graphics && race);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      Input::instance().beginFrame();
      UiPointerRouter::routeShortcuts(world(), Input::instance());
      world().frame(kDt);
    }
  }
  void press(const std::string& key) {
    Input::instance().setKey(key, true);
    frames(1);
    Input::instance().setKey(key, false);
    frames(1);
  }
  bool click(const std::string& name, std::string* why = nullptr) {
    std::string error;
    bool ok = world().system<UiPointerRouter>().clickButtonNamed(name, error);
    if (why) *why = error;
    return ok;
  }
  GameObject* obj(const std::string& path) { return world().findByPath(path); }
  template <class T>
  T* at(const std::string& path) {
    GameObject* o = world().findByPath(path);
    return o ? o->getComponent<T>() : nullptr;
  }
  float crateY() { return obj("Crate")->transform().position().y; }
  bool shown(const std::string& path) { return obj(path)->activeInHierarchy(); }

  static constexpr int kNoHolder = std::numeric_limits<int>::min();
  std::string dir_;                    // scratch directory holding the store
  game::ILDS* holder_ = nullptr;       // the settings holder, when the test made one
  // A new, empty world (the old one and its scene go).
  void fresh() {
    worldPtr_.reset();
    worldPtr_ = std::make_unique<World>();
    holder_ = nullptr;
  }
  World& world() { return *worldPtr_; }

  std::unique_ptr<World> worldPtr_ = std::make_unique<World>();
  Bike_Manager* manager = nullptr;
  Graphics_Manger* graphics = nullptr;
  game::Race_Manager* race = nullptr;
};

TEST_F(RacePauseTest, RidesTheChosenBikeAndHandsItToTheChaseCamera) {
  struct Case {
    int ilds;              // bike index the settings holder carries; kNoHolder = none
    const char* bike;      // the bike that must ride
    const char* logLine;   // a line the choice must log ("" = none)
    bool error;            // that line is an error
  };
  const Case cases[] = {
      {kNoHolder, "Scooty", "Won't be able to update bike because no ILDS was found!", false},  // the scene's index 1
      {0, "Enduro", "", false},
      {2, "KTM", "", false},
      {3, "Enduro", "bike index 3 is not a bike of this scene (3 bikes); riding the first bike", true},
      {-1, "Enduro", "bike index -1 is not a bike of this scene (3 bikes); riding the first bike", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bike + std::string(" from ") + std::to_string(c.ilds));
    LogCapture log;
    fresh();
    // Every bike bought: this is about the choice reaching the level, not ownership.
    Prefs::instance().setInt(game::keys::kBikeOwnedScooty, 1);
    Prefs::instance().setInt(game::keys::kBikeOwnedKtm, 1);
    load(c.ilds);
    frames(1);
    for (const char* name : {"Enduro", "Scooty", "KTM"})
      EXPECT_EQ(shown(std::string("Bikes/") + name), std::string(name) == c.bike) << name;
    GameObject* bike = obj(std::string("Bikes/") + c.bike);
    EXPECT_EQ(manager->currentBike.get(), bike);
    auto* cam = at<game::BikeCamera>("Main Camera");
    EXPECT_EQ(cam->target.get(), bike);
    EXPECT_EQ(cam->BikeUI.speedText.get(), bike->find("Canvas/Speed_Text")->getComponent<Text>());
    EXPECT_FALSE(shown("UI/PauseScreen"));
    if (*c.logLine) {
      bool found = false;
      for (const auto& l : log.lines())
        if (l.text.find(c.logLine) != std::string::npos) found = l.error == c.error;
      EXPECT_TRUE(found) << c.logLine;
    } else {
      EXPECT_FALSE(log.contains("is not a bike of this scene"));
    }
  }
}

TEST_F(RacePauseTest, PauseFreezesCountdownClockAndPhysicsAndResumeGoesOn) {
  load();
  frames(90);  // 1.5 s: the countdown shows "2"
  ASSERT_EQ(race->startIndex, 2);
  float y = crateY();
  double gameTime = world().time().time;

  ASSERT_TRUE(click("PauseButton"));
  EXPECT_TRUE(manager->gamePaused);
  EXPECT_EQ(world().time().timeScale, 0);
  EXPECT_TRUE(shown("UI/PauseScreen"));
  auto* panel = at<RectTransform>("UI/PauseScreen");
  frames(1);
  EXPECT_LT(panel->anchoredPosition.y, -700);  // the entry starts below the screen
  frames(299);  // 5 s of real time
  EXPECT_EQ(race->startIndex, 2);
  EXPECT_EQ(at<Text>("UI/Countdown")->text, "2");
  EXPECT_EQ(crateY(), y);
  EXPECT_EQ(world().time().time, gameTime);
  EXPECT_NEAR(panel->anchoredPosition.y, 0, 1e-3);  // its animator runs on real time

  // The panel covers the pause button, for clicks and for its key alike.
  std::string why;
  EXPECT_FALSE(click("PauseButton", &why));
  EXPECT_NE(why.find("is covered by \"UI/PauseScreen\""), std::string::npos) << why;
  auto* pauseButton = at<Button>("UI/PauseButton");
  auto* resumeButton = at<Button>("UI/PauseScreen/ResumeButton");
  const uint64_t pauses = pauseButton->clickCount();
  resumeButton->shortcutKey.clear();
  press("escape");
  EXPECT_EQ(pauseButton->clickCount(), pauses);
  EXPECT_TRUE(manager->gamePaused);
  // The resume button takes Esc.
  resumeButton->shortcutKey = "escape";
  press("escape");
  EXPECT_FALSE(manager->gamePaused);
  EXPECT_EQ(world().time().timeScale, 1);
  EXPECT_TRUE(shown("UI/PauseScreen"));  // it leaves with its exit animation
  frames(40);
  EXPECT_TRUE(shown("UI/PauseScreen"));
  EXPECT_LT(crateY(), y);
  manager->PauseGame(false);  // resumed again while the panel leaves: it keeps leaving
  EXPECT_FALSE(manager->gamePaused);
  frames(28);  // 1.2 s of game time after resuming
  EXPECT_FALSE(shown("UI/PauseScreen"));

  // The countdown went on where it stood: "Go!" 1.5 s of game time after the pause.
  frames(30);
  EXPECT_TRUE(race->raceStarted);
  frames(60);
  float clock = race->raceTimer;
  EXPECT_GT(clock, 0.5f);
  press("escape");  // Esc pauses the running race
  ASSERT_TRUE(manager->gamePaused);
  frames(120);
  EXPECT_EQ(race->raceTimer, clock);
  press("escape");
  frames(6);
  EXPECT_GT(race->raceTimer, clock);

  // Esc while the panel leaves pauses again (the leaving panel lets it through
  // to the pause button), and the panel stays until 1 s after the next resume.
  frames(20);
  press("escape");
  EXPECT_TRUE(manager->gamePaused);
  frames(60);
  press("escape");
  EXPECT_FALSE(manager->gamePaused);
  frames(40);
  EXPECT_TRUE(shown("UI/PauseScreen"));
  frames(30);
  EXPECT_FALSE(shown("UI/PauseScreen"));
}

TEST_F(RacePauseTest, VolumeSliderStartsFromTheStoreAndStoresOneMinusItsValue) {
  struct Case {
    const char* what;
    bool write;    // a value is stored before the level starts
    float stored;  // "GP_Vol" as stored
    float volume;  // slider and listener volume at start
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"fresh store", false, 0, 1},
      {"three quarters down", true, 0.75f, 0.25f},
      {"muted", true, 1, 0},
      {"not a number", true, nan, 1},
      {"beyond mute", true, 1.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::instance().close();
    fs::remove(dir_ + "/prefs.sqlite");
    ASSERT_TRUE(Prefs::instance().open(dir_ + "/prefs.sqlite"));
    if (c.write) Prefs::instance().setFloat("GP_Vol", c.stored);
    fresh();
    load();
    frames(1);
    auto* slider = at<Slider>("UI/PauseScreen/Volume");
    EXPECT_FLOAT_EQ(slider->value, c.volume);
    EXPECT_FLOAT_EQ(AudioSource::listenerVolume(), c.volume);
  }
  auto* slider = at<Slider>("UI/PauseScreen/Volume");
  slider->setValue(0.25f);
  EXPECT_FLOAT_EQ(Prefs::instance().getFloat("GP_Vol"), 0.75f);
  EXPECT_FLOAT_EQ(AudioSource::listenerVolume(), 0.25f);
}

TEST_F(RacePauseTest, NavigationLeavesThePauseAndMenuButtonsSetTheGarageFlag) {
  // Continue does not leave a pause (the panel covers its button anyway); retry does.
  load();
  frames(90);
  ASSERT_EQ(race->startIndex, 2);
  manager->PauseGame(true);
  graphics->timer = 0;
  manager->ContinueRace();
  EXPECT_TRUE(manager->gamePaused);
  EXPECT_TRUE(shown("UI/PauseScreen"));
  EXPECT_EQ(graphics->timer, graphics->startTimer);  // the frame-rate watch waits again
  frames(30);  // the panel comes in
  ASSERT_TRUE(click("RetryButton"));
  EXPECT_FALSE(manager->gamePaused);
  EXPECT_EQ(world().time().timeScale, 1);
  EXPECT_EQ(race->startIndex, 3);  // a new countdown

  struct Case {
    bool holder;          // a settings holder exists
    const char* button;   // what the player pressed, on the pause panel
    bool openInGarage;    // the holder's flag afterwards
    bool errorLine;       // "To open garage , start game from main menu !"
  };
  const Case cases[] = {
      {true, "MenuButton", false, false},
      {true, "GarageButton", true, false},
      {false, "GarageButton", false, true},
      {false, "MenuButton", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.holder ? " with ILDS" : " without ILDS"));
    fresh();
    load(c.holder ? 0 : kNoHolder);
    if (holder_) holder_->openInGarage = !c.openInGarage;
    frames(1);
    LogCapture log;
    ASSERT_TRUE(click("PauseButton"));
    frames(30);  // the panel comes in
    ASSERT_TRUE(click(c.button));
    EXPECT_EQ(world().time().timeScale, 1);
    // A click comes between frames: the manager and the button it runs in
    // stay until the load completes at the end of the next frame.
    EXPECT_EQ(world().sceneName(), "race_pause");
    frames(1);
    EXPECT_EQ(world().sceneName(), "Menu");
    if (c.holder) {
      EXPECT_EQ(game::ILDS::myInstance()->openInGarage, c.openInGarage);
    }
    EXPECT_EQ(log.contains("To open garage , start game from main menu !"), c.errorLine);
    holder_ = nullptr;
  }
}

TEST_F(RacePauseTest, FrameRateWatchPromptsOnlyWhenSlowAndRacing) {
  struct Case {
    float realDt;     // s, steady real frame time
    bool racing;      // the race clock runs
    bool prompted;    // the prompt came up within 10 s
  };
  const Case cases[] = {
      {0.05f, true, false},   // 20 per second
      {0.06f, false, false},  // slow, but no race runs
      {0.06f, true, true},    // 16.7 per second (last: its dismissal is stored)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.realDt) + (c.racing ? " racing" : " not racing"));
    fresh();
    load();
    frames(1);
    race->stopAllSequences();  // hold the countdown: the test decides whether a race runs
    race->raceStarted = c.racing;
    LogCapture log;
    float seen = -1;  // s of real time when the prompt came up
    for (float t = 0; t < 10 && seen < 0; t += c.realDt) {
      Input::instance().beginFrame();
      world().frame(c.realDt);
      if (shown("UI/FPS_Window")) seen = t;
    }
    EXPECT_EQ(seen >= 0, c.prompted);
    EXPECT_EQ(log.contains("FPS too low , need to apply low graphics !"), c.prompted);
    EXPECT_EQ(manager->gamePaused, c.prompted);
    if (!c.prompted) continue;
    // Not before its grace time has run out.
    EXPECT_GE(seen, graphics->startTimer - 0.1f);
    // Dismissed: stored, hidden, resumed, and the next level scene does not ask again.
    ASSERT_TRUE(click("DismissButton"));
    EXPECT_EQ(Prefs::instance().getInt("Gra_DSP"), 1);
    EXPECT_FALSE(shown("UI/FPS_Window"));
    EXPECT_FALSE(manager->gamePaused);
  }
  fresh();
  load();
  frames(1);
  EXPECT_TRUE(graphics->dontShowPromptAgain);
}

TEST_F(RacePauseTest, LowSettingsByModeAndTheF12Prompt) {
  struct Case {
    game::typeOfMods mode;
    bool fog;       // fog afterwards
    bool trees;     // the high scenery afterwards
    bool cards;     // the cheap scenery afterwards
  };
  const Case cases[] = {
      {game::typeOfMods::Challenge, false, true, false},
      {game::typeOfMods::Impossible, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Prefs::instance().setInt("GP_Gra", 0);
    RenderSettings::setQualityLevel(2);
    fresh();
    load(0);
    frames(1);
    graphics->currentMode = c.mode;
    race->raceStarted = true;
    LogCapture log;
    Input::instance().setKey("f12", true);  // asks for the prompt at once
    frames(1);
    Input::instance().setKey("f12", false);
    ASSERT_TRUE(shown("UI/FPS_Window"));
    ASSERT_TRUE(manager->gamePaused);
    press("return");  // the prompt's main button: low graphics, hide, resume
    EXPECT_TRUE(graphics->atLowSettings);
    EXPECT_EQ(at<RenderSettings>("Settings")->fog, c.fog);
    EXPECT_EQ(shown("Scenery/Trees"), c.trees);
    EXPECT_EQ(shown("Scenery/Cards"), c.cards);
    EXPECT_EQ(RenderSettings::qualityLevel(), 0);
    EXPECT_EQ(Prefs::instance().getInt("GP_Gra"), 1);
    EXPECT_TRUE(log.contains("Did'nt applied graphic setttings"));
    EXPECT_FALSE(shown("UI/FPS_Window"));
    EXPECT_FALSE(manager->gamePaused);
  }
}

}  // namespace
