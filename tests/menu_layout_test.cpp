// Every screen of the front end, and the level scenes' own (intro, HUD,
// pause, banner, finish and fail), laid out at the desktop sizes a player is
// likely to have (1280x720, 1920x1080 and the narrower 1024x768): nothing
// leaves the screen or its mask, no text is larger than its box, and no two
// widgets overlap unless one holds the other (engine/ui/LayoutCheck). The
// checker itself is tried on small hand-made canvases first.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/GameComponents.h"
#include "game/ai/AI_NamePlate.h"
#include "game/common/PrefsKeys.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/garage/Garage_Manager_Button.h"
#include "game/common/Dialogue_Creator.h"
#include "game/menu/Level_Manager.h"
#include "game/menu/Menu_Button_Manager.h"
#include "game/race/Race_Manager.h"

namespace {

using namespace engine;

struct Size {
  int width, height;  // px
  int uiScale;        // percent, the display settings' UI scale
};
constexpr Size kSizes[] = {{1280, 720, 100}, {1920, 1080, 100}, {1024, 768, 100}, {1024, 768, 80}};

// All faults of every canvas of a world.
std::vector<std::string> faultsOf(World& world) {
  std::vector<std::string> out;
  for (Canvas* c : canvasesInOrder(world))
    for (std::string& f : checkLayout(*c)) out.push_back(std::move(f));
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += "\n  " + x;
  return s;
}

TEST(LayoutCheck, FindsOverlapsClippingAndTextLargerThanItsBox) {
  game::registerGameComponents();
  Canvas::setScreenSize(1280, 720);
  struct Case {
    const char* what;
    const char* widgets;  // children of the canvas
    const char* fault;    // a part of the one fault expected, "" = none
  } cases[] = {
      {"apart", R"([{"name": "A", "components": [{"type": "RectTransform", "anchoredPosition": [-200, 0], "sizeDelta": [100, 50]}, {"type": "Image"}]},
                   {"name": "B", "components": [{"type": "RectTransform", "anchoredPosition": [200, 0], "sizeDelta": [100, 50]}, {"type": "Image"}]}])",
       ""},
      {"overlapping siblings", R"([{"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"}]},
                   {"name": "B", "components": [{"type": "RectTransform", "anchoredPosition": [60, 0], "sizeDelta": [100, 50]}, {"type": "Image"}]}])",
       "UI/B (650,335)-(750,385) overlaps UI/A"},
      {"a child inside its parent", R"([{"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [300, 200]}, {"type": "Image"}],
                   "children": [{"name": "Label", "components": [{"type": "RectTransform", "sizeDelta": [200, 40]}, {"type": "Text", "text": "PLAY"}]}]}])",
       ""},
      {"off the screen", R"([{"name": "A", "components": [{"type": "RectTransform", "anchoredPosition": [600, 0], "sizeDelta": [100, 50]}, {"type": "Image"}]}])",
       "UI/A (1190,335)-(1290,385) leaves the screen"},
      {"text wider than its box", R"([{"name": "T", "components": [{"type": "RectTransform", "sizeDelta": [60, 40]}, {"type": "Text", "text": "STATISTICS", "fontSize": 28}]}])",
       "text \"STATISTICS\" needs"},
      {"wrapped text taller than its box", R"([{"name": "T", "components": [{"type": "RectTransform", "sizeDelta": [120, 40]}, {"type": "Text", "text": "one two three four five", "fontSize": 24, "wrap": true}]}])",
       "needs"},
      {"covered by a window", R"([{"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"}]},
                   {"name": "Dim", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image", "color": [0, 0, 0, 0.5]}]},
                   {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]}, {"type": "Image"}]}])",
       ""},
      {"cut by a mask", R"([{"name": "M", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "RectMask"}],
                   "children": [{"name": "A", "components": [{"type": "RectTransform", "anchoredPosition": [80, 0], "sizeDelta": [100, 50]}, {"type": "Image"}]}]}])",
       "UI/M/A (670,335)-(770,385) is cut by its mask"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    const std::string scene = std::string(R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": )") +
                              c.widgets + "}]}";
    std::string err;
    ASSERT_TRUE(SceneLoader::loadJson(world, "layout", nlohmann::json::parse(scene), "layout", &err)) << err;
    const std::vector<std::string> f = faultsOf(world);
    if (!*c.fault) {
      EXPECT_TRUE(f.empty()) << joined(f);
    } else {
      ASSERT_EQ(f.size(), 1u) << joined(f);
      EXPECT_NE(f[0].find(c.fault), std::string::npos) << f[0];
    }
  }
}

class MenuLayoutTest : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    char pattern[] = "/tmp/rr-layout-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(Prefs::instance().open(dir_ + "/prefs.sqlite"));
    Input::instance().reset();
    Canvas::setScreenSize(GetParam().width, GetParam().height);
    Canvas::setUiScale(GetParam().uiScale / 100.0f);
  }
  void TearDown() override {
    world_.reset();
    Prefs::instance().close();
    Canvas::setScreenSize(1280, 720);
    Canvas::setUiScale(1);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void load(const std::string& scene) {
    world_ = std::make_unique<World>();
    std::string err;
    ASSERT_TRUE(world_->loadScene(scene, &err)) << err;
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      Input::instance().beginFrame();
      world_->frame(1.0f / 60);
    }
  }
  void click(const std::string& name) {
    std::string why;
    ASSERT_TRUE(world_->system<UiPointerRouter>().clickButtonNamed(name, why)) << why;
    frames(1);
  }
  // The screen as it stands after its motions have run, checked.
  void check(const std::string& screen, int settle = 60) {
    frames(settle);
    const std::vector<std::string> f = faultsOf(*world_);
    EXPECT_TRUE(f.empty()) << screen << " at " << GetParam().width << "x" << GetParam().height << ", UI "
                           << GetParam().uiScale << " %:" << joined(f);
  }
  GameObject* at(const std::string& path) {
    GameObject* o = world_->findByPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  template <class T>
  T* find() {
    return world_->findObjectOfType<T>();
  }

  std::string dir_;
  std::unique_ptr<World> world_;
};

TEST_P(MenuLayoutTest, EveryMenuScreenFits) {
  Prefs& p = Prefs::instance();
  p.setInt(game::keys::kProgressImpossible, 15);
  p.setInt(game::starKeyImpossible(3), 3);
  p.setInt(game::keys::kProgressChallenge, 3);
  p.setInt(game::keys::kProgressRacing, 10);
  p.setInt(game::starKeyRace(9), 1);
  p.setInt(game::keys::kBikeOwnedKtm, 1);
  load("Boot");
  check("boot card");
  load("Menu");
  check("splash");
  frames(100);
  click("TapButton");
  check("main menu");
  auto* menu = find<game::Menu_Button_Manager>();
  for (const auto& [window, open, close] :
       {std::tuple{"settings", "SettingsButton", "CloseSettingsButton"},
        std::tuple{"statistics", "StatsButton", "CloseStatsButton"},
        std::tuple{"free coins", "BonusButton", "CloseBonusButton"},
        std::tuple{"privacy", "PrivacyButton", "ClosePrivacyButton"},
        std::tuple{"exit", "ExitButton", "CancelExitButton"}}) {
    click(open);
    check(window);
    click(close);
  }
  click("SettingsButton");
  click("DisplayButton");
  check("display");
  click("CloseDisplayButton");
  click("CloseSettingsButton");
  click("PlayButton");
  auto* garage = find<game::Garage_Manager_Bikes>();
  for (int bike = 0; bike < 4; ++bike) {
    check(std::string("garage, ") + game::Garage_Manager_Bikes::kBikeNames[garage->currentBikeIndex]);
    if (garage->currentBikeIndex == 2) {
      click("CustomizeButton");
      check("respray");
      click("ResprayDoneButton");
    }
    click("NextBikeButton");
  }
  // The buy question of a bike not owned, and a message.
  click("NextBikeButton");  // the Scooty
  click("GarageNextButton");
  check("buy dialogue");
  click("DialogueYesButton");
  check("message dialogue");
  click("DialogueNoButton");
  click("PrevBikeButton");  // the Enduro, owned
  find<game::Garage_Manager_Button>()->AskClearUpgrades();
  check("clear-upgrades question");
  click("DialogueNoButton");
  click("GarageNextButton");
  check("rider selection");
  click("NextRiderButton");
  check("rider selection, an outfit for sale");
  click("RiderNextButton");
  check("mode prompt");
  auto* levels = find<game::Level_Manager>();
  for (const char* mode : {"RacingModeButton", "ImpossibleModeButton", "ChallengeModeButton"}) {
    click(mode);
    check(std::string("levels of ") + mode);
    levels->currentLevel = 0;
    check(std::string("first levels of ") + mode);
    levels->currentLevel = levels->totalLevels - 1;
    check(std::string("last levels of ") + mode);
    click("LevelsBackButton");
  }
  ASSERT_EQ(menu->currentState, game::states::Levels);
  menu->loadingScreen->setActive(true);
  check("loading screen");
}

// The screens of each mode's level scene, with the texts they can show at
// their longest: the fail screen with every cause (the longest opponent's
// name of the scene for BEATEN BY), the finish screen's panels for a level
// and for the last level with the doubled reward. Each scene wears its mode's
// accent (the menu's palette: Impossible blue, Challenge green, Racing red).
TEST_P(MenuLayoutTest, EveryLevelScreenFits) {
  const struct {
    const char* scene;
    float accentR, accentB;  // the mode's accent, red and blue
  } scenes[] = {{"s1(Water)", 0.22f, 0.95f}, {"s2(Canyon)", 0.2f, 0.38f}, {"s3(Racing)", 0.88f, 0.2f}};
  for (const auto& [scene, accentR, accentB] : scenes) {
    SCOPED_TRACE(scene);
    load(scene);
    for (const char* label : {"/LevelManager/LevelUI/GameUI/TopBar/LevelLabel", "/LevelManager/IntroCam/IntroLabels/Band/ChallengeNumber"}) {
      GameObject* o = world_->findByPath(label);
      ASSERT_NE(o, nullptr) << label;
      const Color c = o->getComponent<Text>()->color;
      EXPECT_FLOAT_EQ(c.r, accentR) << label;
      EXPECT_FLOAT_EQ(c.b, accentB) << label;
    }
    check("intro or countdown");
    auto* rm = find<game::Race_Manager>();
    ASSERT_NE(rm, nullptr);
    std::string longest = "Rider";
    for (auto* plate : world_->findObjectsOfType<game::AI_NamePlate>()) {
      const std::string name = game::AI_NamePlate::nameOf(*plate->gameObject());
      if (name.size() > longest.size()) longest = name;
    }
    // The level's own way into the race: the intro, the countdown and "Go!" over the HUD.
    for (int i = 0; i < 15 * 60 && std::string(rm->screenShown()) != "race"; ++i) frames(1);
    ASSERT_STREQ(rm->screenShown(), "race");
    // The opponent's name plate follows the rider over the screen, over whatever is there.
    for (auto* plate : world_->findObjectsOfType<game::AI_NamePlate>()) plate->setEnabled(false);
    if (GameObject* plate = world_->findByPath("/LevelManager/LevelUI/OpponentPlate")) plate->setActive(false);
    check("HUD with Go!", 1);
    check("HUD");
    click("PauseButton");
    check("pause");
    click("ResumeButton");
    frames(30);
    rm->FinishRaceAndShowWinningEffect(true);
    check("banner");
    rm->ShowFinishScreen(false, 0);
    check("finish");
    GameObject* finish = at("/LevelManager/LevelUI/FinishScreen");
    ASSERT_NE(finish, nullptr);
    finish->setActive(false);
    rm->ShowFinishScreen(true, 0);
    if (GameObject* doubled = at("/LevelManager/LevelUI/FinishScreen/Card/DoubleX")) doubled->setActive(true);
    check("finish of the last level, reward doubled");
    finish->setActive(false);
    for (const std::string& cause : std::vector<std::string>{"TIME UP", "OUT OF LIVES", "OFF THE TRACK", "BEATEN BY " + longest}) {
      rm->SetFailCause(cause);
      rm->ShowFailScreen();
      check("fail: " + cause);
    }
    at("/LevelManager/LevelUI/FailScreen")->setActive(false);
    at("/LevelManager/LevelUI/FPS_Window")->setActive(true);
    check("slow-game question");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuLayoutTest, ::testing::ValuesIn(kSizes), [](const auto& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_ui" +
         std::to_string(info.param.uiScale);
});

}  // namespace
