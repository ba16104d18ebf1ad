// The front end on the real menu scene: first-start bonus, bike and outfit
// purchase, upgrades and their prices, the carousel's locks and stars from
// the store, the dialogue's two forms, Esc going back one screen, the garage
// rider's idles; and the
// pieces under it: the link rule, wrapped lines, focus moves.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/WebLink.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointerRouter.h"
#include "game/GameComponents.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/garage/Garage_Manager_Button.h"
#include "game/menu/Controls_Settings.h"
#include "game/common/Dialogue_Creator.h"
#include "game/menu/Display_Settings.h"
#include "engine/platform/DisplaySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/input/KeyBindings.h"
#include "game/menu/Level_Manager.h"
#include "game/menu/Menu_Button_Manager.h"
#include "game/menu/Rider_Idles_Garage.h"
#include "game/bike/RiderFigure.h"
#include "engine/anim/Animator.h"

namespace {

using namespace engine;
using game::Garage_Manager_Bikes;
using game::Garage_Manager_Button;
using game::Level_Manager;
using game::Menu_Button_Manager;
using game::states;

// Each test gets its own temporary directory and store, while the store object, the input and the
// key bindings are singletons shared by the whole process. No world is built in SetUp: a test
// calls startMenu itself, so it can first fill the store with the progress or money the menu
// should find.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::registerGameComponents();
    // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rr-menu-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(Prefs::instance().open(dir_ + "/prefs.sqlite"));
    Input::instance().reset();
  }
  void TearDown() override {
    // The world goes first, so a component that touches the store while it is destroyed still
    // finds it open. The directory is removed last, once the store in it is closed.
    world_.reset();
    Prefs::instance().close();
    // With an error code remove_all reports failure instead of throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A fresh world on the menu scene, run to its first frames.
  void startMenu() {
    // Calling this again acts as a restart: the world is replaced, but the store stays open with
    // its contents. Pointers a test took from the old world dangle from here on, which is why
    // menu_, garage_ and levels_ are looked up anew below.
    world_ = std::make_unique<World>();
    std::string err;
    ASSERT_TRUE(world_->loadScene("Menu", &err)) << err;
    frames(2);
    menu_ = world_->findObjectOfType<Menu_Button_Manager>();
    ASSERT_NE(menu_, nullptr);
    garage_ = world_->findObjectOfType<Garage_Manager_Bikes>();
    levels_ = world_->findObjectOfType<Level_Manager>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Input is advanced before the world on each step, so the components see the key state of
      // this frame.
      Input::instance().beginFrame();
      world_->frame(1.0f / 60);
    }
  }
  // The button is found by its name and pressed through the router, which gives the reason in why
  // when it refuses. The frame afterwards lets the menu act on the click before the test looks at
  // it.
  void click(const std::string& name) {
    std::string why;
    ASSERT_TRUE(world_->system<UiPointerRouter>().clickButtonNamed(name, why)) << why;
    frames(1);
  }
  // frames() does not call pressShortcuts, so it is called here, between advancing the input and
  // running the world. The second frame passes with the key up, so a further press of the same key
  // counts as a new one; the Esc test relies on that.
  void key(const std::string& name) {
    Input::instance().setPhysicalKey(name, true);
    Input::instance().beginFrame();
    world_->system<UiPointerRouter>().pressShortcuts(Input::instance());
    world_->frame(1.0f / 60);
    Input::instance().setPhysicalKey(name, false);
    frames(1);
  }
  int money() const { return Prefs::instance().getInt(game::keys::kMoney); }
  // The path has to name an existing object with a Text, since neither lookup is checked. The
  // result refers into the component, so it must not be kept past the next startMenu.
  const std::string& text(const std::string& path) const {
    return world_->findByPath(path)->getComponent<Text>()->text;
  }
  bool dialogueShown() const { return world_->findByPath("MenuManager/MenuUI/Other/Dialogue")->activeSelf(); }
  // The splash dismissed and the garage open.
  void toGarage() {
    // Works from either kind of start. With the splash up it runs 100 frames, about 1.7 seconds at
    // 60 a second, before the tap; without it the play button is pressed at once.
    if (world_->findByPath("MenuManager/MenuUI/Splash")->activeSelf()) {
      frames(100);  // the logo's swing
      click("TapButton");
    }
    click("PlayButton");
    ASSERT_EQ(menu_->currentState, states::Garage_Bikes);
  }

  std::string dir_;
  std::unique_ptr<World> world_;
  Menu_Button_Manager* menu_ = nullptr;
  Garage_Manager_Bikes* garage_ = nullptr;
  Level_Manager* levels_ = nullptr;
};

TEST_F(MenuTest, FirstStartPaysTheBonusOnceAndTheScootyIsRefusedUntilItsPriceIsThere) {
  startMenu();
  EXPECT_EQ(money(), 200);
  // The world is new but the store is the same, so the bonus must be remembered in the store.
  startMenu();  // a later start of the menu pays nothing
  EXPECT_EQ(money(), 200);
  toGarage();
  click("NextBikeButton");
  ASSERT_EQ(garage_->currentBikeIndex, 1);
  EXPECT_TRUE(garage_->currentBikeLocked);
  EXPECT_EQ(text("MenuManager/MenuUI/Other/GarageUI/OtherButtons/BuyBike/Price"), "20000");
  click("BuyBike");
  EXPECT_TRUE(dialogueShown());
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/Title"), "Can't Buy");
  EXPECT_EQ(money(), 200);
  EXPECT_FALSE(game::isBikeOwned(Prefs::instance(), 1));
  click("DialogueNoButton");
  EXPECT_FALSE(dialogueShown());

  // The price is 20000, so 150 must be left over; a purchase that just emptied the purse would
  // show here.
  Prefs::instance().setInt(game::keys::kMoney, 20150);
  click("BuyBike");
  EXPECT_EQ(money(), 150);
  EXPECT_EQ(Prefs::instance().getInt(game::keys::kBikeOwnedScooty), 1);
  EXPECT_FALSE(world_->findByPath("MenuManager/MenuUI/Other/GarageUI/OtherButtons/BuyBike")->activeSelf());
  // Still bought after a restart, and the respray is offered for it.
  startMenu();
  toGarage();
  click("NextBikeButton");
  EXPECT_FALSE(garage_->currentBikeLocked);
  EXPECT_TRUE(world_->findByPath("MenuManager/MenuUI/Other/GarageUI/OtherButtons/CustomizeButton")->activeSelf());
}

TEST_F(MenuTest, UpgradesRaiseTheirLevelAndPriceAndStopAtTheLimit) {
  startMenu();
  toGarage();
  const std::string row = "MenuManager/MenuUI/Other/GarageUI/OtherButtons/Upgrades/EngineRow/";
  EXPECT_EQ(text(row + "Price"), "500");
  click("UpgradeEngineButton");  // 200 coins: refused
  EXPECT_TRUE(dialogueShown());
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/Title"), "Can't Buy");
  click("DialogueNoButton");
  Prefs::instance().setInt(game::keys::kMoney, 500);
  click("UpgradeEngineButton");
  EXPECT_EQ(money(), 0);
  EXPECT_EQ(Prefs::instance().getString(game::keys::kUpgradesEnduro), "001");
  EXPECT_EQ(text(row + "Price"), "1000");
  EXPECT_FLOAT_EQ(world_->findByPath(row + "BarBack/Fill")->getComponent<Image>()->fillAmount, 1.0f / 3);
  // At level 3 the limit message comes first, even without the coins.
  Prefs::instance().setString(game::keys::kUpgradesEnduro, "003");
  garage_->GetCurrentBikeStats();
  click("UpgradeEngineButton");
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/Title"), "Limit Reached!");
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/Message"),
            "Sorry , Engine have already been upgraded to its max limit.");
  // A bike not owned upgrades nothing and says nothing.
  click("DialogueNoButton");
  click("NextBikeButton");
  Prefs::instance().setInt(game::keys::kMoney, 5000);
  click("UpgradeBrakesButton");
  EXPECT_FALSE(dialogueShown());
  EXPECT_EQ(money(), 5000);
  EXPECT_EQ(Prefs::instance().getString(game::keys::kUpgradesScooty), "000");
}

TEST(GarageCatalogue, UpgradePricesByBikeAndLevel) {
  World world;
  // The base prices come with the component itself, so no scene, store or frame is needed.
  auto* g = world.createObject("Garage")->addComponent<Garage_Manager_Bikes>();
  // Price of the next step, (level + 1) x base: the catalogue's table.
  const int expected[4][4] = {{500, 1000, 1500, 2000}, {700, 1400, 2100, 2800}, {1000, 2000, 3000, 4000},
                              {1000, 2000, 3000, 4000}};
  // For bike 1 at level 2 the price is (2 + 1) x 700 = 2100. Level 3 is priced as well, at four
  // times the base: upgradeCost knows nothing of the limit, which is enforced where the upgrade is
  // bought.
  for (int bike = 0; bike < 4; ++bike)
    for (int level = 0; level <= 3; ++level)
      EXPECT_EQ(Garage_Manager_Bikes::upgradeCost(level, g->baseUpgradeCost(bike)), expected[bike][level])
          << "bike " << bike << " level " << level;
  // An index just past the four bikes gives 0.
  EXPECT_EQ(g->baseUpgradeCost(4), 0);
}

TEST_F(MenuTest, RaisingOneLevelChangesOnlyItsDigit) {
  startMenu();
  const struct {
    const char* before;
    int part;  // 0 handling, 1 brakes, 2 engine
    const char* after;
  } cases[] = {{"120", 2, "121"}, {"120", 0, "220"}, {"120", 1, "130"}, {"333", 2, "333"}, {"", 1, "010"}};
  // Digits are raised one by one, never carried: 120 with handling raised is 220, and 333 stays
  // 333 since a part at 3 does not go on. An empty string counts as three zeros, so raising the
  // brakes gives 010.
  for (const auto& c : cases) {
    Prefs::instance().setString(game::keys::kUpgradesEnduro, c.before);
    garage_->currentBikeIndex = 0;
    // Index 0 is the bike whose digits are under the key written above. They must be read again in
    // each round, or the raise would start from the previous case's levels.
    garage_->GetCurrentBikeStats();
    if (c.part == 2) garage_->IncreaseEngineLevelByOne();
    else if (c.part == 1) garage_->IncreaseBrakesLevelByOne();
    else garage_->IncreaseHandlingLevelByOne();
    EXPECT_EQ(Prefs::instance().getString(game::keys::kUpgradesEnduro), c.after) << c.before << " part " << c.part;
  }
}

TEST_F(MenuTest, CarouselLocksAndStarsFollowTheStore) {
  Prefs& p = Prefs::instance();
  p.setInt(game::keys::kProgressImpossible, 5);  // Impossible levels 0..4 finished
  // Level 4 is the last one finished at progress 5, so this is the highest index whose stars may
  // show.
  p.setInt(game::starKeyImpossible(4), 2);
  p.setInt(game::starKeyImpossible(6), 3);       // beyond the progress: not shown
  p.setInt(game::keys::kProgressRacing, 1);
  p.setInt(game::starKeyRace(0), 1);             // any Racing stars show as three
  startMenu();
  // Counts the star images that are enabled, so the result runs from 0 to 3.
  auto starsOf = [&](int level) {
    const auto& info = levels_->allLevels[level];
    return int(info.star1->enabled()) + int(info.star2->enabled()) + int(info.star3->enabled());
  };
  // ApplyImpossible fills the carousel with the mode's progress and stars; ShowLevels then brings
  // its screen up.
  levels_->ApplyImpossible();
  levels_->ShowLevels(true);
  frames(1);
  EXPECT_EQ(menu_->currentState, states::Levels2);
  EXPECT_EQ(starsOf(4), 2);
  EXPECT_EQ(starsOf(6), 0);
  // Level 0 is finished but has no stars stored, so none show: in this mode the number comes from
  // the store and does not follow from the progress.
  EXPECT_EQ(starsOf(0), 0);
  // A level is locked when its index is above the progress. At progress 5 the levels 0 to 4 are
  // finished, 5 is the next to play and still open, and 6 is the first locked one.
  for (int k = 0; k <= 5; ++k) EXPECT_FALSE(Level_Manager::lockedAt(5, k)) << k;
  EXPECT_TRUE(Level_Manager::lockedAt(5, 6));
  // The centre button is the only one that takes a click, and only unlocked.
  levels_->currentLevel = 6;
  frames(1);
  EXPECT_TRUE(levels_->allLevels[6].isLocked);
  EXPECT_TRUE(levels_->allLevels[6].lockIMG->enabled());
  EXPECT_FALSE(levels_->allLevels[6].buttonImage->gameObject()->getComponent<Button>()->interactable);
  // The two refusals have different causes: level 6 is in the centre but locked, while level 5 is
  // open but no longer in the centre.
  EXPECT_FALSE(levels_->allLevels[5].buttonImage->gameObject()->getComponent<Button>()->interactable);
  // The modes share the same entries in allLevels, so applying another mode has to repaint them:
  // level 0 goes from no stars to three.
  levels_->ApplyRacing();
  EXPECT_EQ(starsOf(0), 3);
  EXPECT_EQ(starsOf(1), 0);  // the next level to play never shows stars
  // Racing progress is 1, so level 1 is open and level 2 is the first locked one.
  levels_->currentLevel = 1;
  frames(1);
  EXPECT_FALSE(levels_->allLevels[1].isLocked);
  EXPECT_TRUE(levels_->allLevels[2].isLocked);
}

TEST_F(MenuTest, ChoosingALevelStoresItAndLoadsItsModeScene) {
  startMenu();
  levels_->ApplyChallenge();
  // ChooseLevel is called directly, so the lock on the carousel's button plays no part, even
  // though nothing has been finished in this new store.
  levels_->ChooseLevel(3);
  // The level index travels to the next scene in the settings holder, while the mode applied
  // before decides which scene is loaded.
  EXPECT_EQ(game::ILDS::myInstance()->settings.levelChosen, 3);
  frames(3);  // one frame with the loading screen, then the load
  EXPECT_EQ(world_->sceneName(), "s2(Canyon)");
}

TEST_F(MenuTest, OutfitsCostTheirPriceAndStayBought) {
  startMenu();
  toGarage();
  click("GarageNextButton");
  ASSERT_EQ(menu_->currentState, states::Rider_Selection);
  EXPECT_FALSE(world_->findByPath("MenuManager/MenuUI/Other/RiderSelectionUI/BuyRiderButton")->activeSelf());
  // Indexed by outfit. Outfit 0 is not for sale, so its entry is never compared and only keeps the
  // others in place.
  const int prices[] = {0, 2000, 5000, 10000, 20000};
  for (int outfit = 1; outfit <= 4; ++outfit) {
    click("NextRiderButton");
    ASSERT_EQ(menu_->dressIndex, outfit);
    EXPECT_TRUE(world_->findByPath("MenuManager/MenuUI/Other/RiderSelectionUI/BuyRiderButton")->activeSelf());
    EXPECT_EQ(text("MenuManager/MenuUI/Other/RiderSelectionUI/BuyRiderButton/Price"), std::to_string(prices[outfit]));
  }
  // Outfit 4 with too few coins: the dialogue, nothing taken.
  click("BuyRiderButton");
  EXPECT_TRUE(dialogueShown());
  EXPECT_EQ(money(), 200);
  click("DialogueNoButton");
  click("NextRiderButton");  // wraps to outfit 0
  EXPECT_EQ(menu_->dressIndex, 0);
  click("NextRiderButton");
  Prefs::instance().setInt(game::keys::kMoney, 2000);
  click("BuyRiderButton");  // exactly the price
  EXPECT_EQ(money(), 0);
  EXPECT_EQ(Prefs::instance().getInt(game::keys::kRiderOwned1), 1);
  EXPECT_FALSE(world_->findByPath("MenuManager/MenuUI/Other/RiderSelectionUI/BuyRiderButton")->activeSelf());
  // Leaving the rider screen stores the outfit shown, and the next start of the menu opens on it.
  click("RiderNextButton");
  EXPECT_EQ(Prefs::instance().getInt(game::keys::kLastRider), 1);
  startMenu();
  EXPECT_EQ(menu_->dressIndex, 1);
}

TEST_F(MenuTest, DialogueOneAndTwoButtonForms) {
  startMenu();
  auto* d = game::Dialogue_Creator::_dialogueInstance.get();
  ASSERT_NE(d, nullptr);
  GameObject* yes = world_->findByPath("MenuManager/MenuUI/Other/Dialogue/Panel/DialogueYesButton");
  // Copied before the first dialogue is made, so the later checks compare with the starting
  // positions even if the creator's own fields were to change.
  const Vector3 yesAt = d->initBTNPosYes, noAt = d->initBTNPos;
  d->CreateDialogue("Buy?", "Buy the Scooty?", "BUY", "NO");
  EXPECT_TRUE(yes->activeSelf());
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/DialogueYesButton/Label"), "BUY");
  // The last argument asks for the form with one button: Yes is hidden and its text is not used,
  // and No moves to the place for a single button.
  d->CreateDialogue("Can't Buy", "Not enough", "IGNORED", "OK", true);
  EXPECT_FALSE(yes->activeSelf());
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/DialogueYesButton/Label"), "BUY");  // kept
  EXPECT_EQ(text("MenuManager/MenuUI/Other/Dialogue/Panel/DialogueNoButton/Label"), "OK");
  EXPECT_FLOAT_EQ(d->noBTN->gameObject()->getComponent<RectTransform>()->anchoredPosition.x, d->oneBTNPos.x);
  d->HideDialogue();
  // Going back to two buttons has to undo both changes of the short form: Yes is shown again, and
  // No returns from the single place to its own.
  d->CreateDialogue("Again", "Two buttons", "YES", "NO");
  EXPECT_TRUE(yes->activeSelf());
  EXPECT_FLOAT_EQ(d->noBTN->gameObject()->getComponent<RectTransform>()->anchoredPosition.x, noAt.x);
  EXPECT_FLOAT_EQ(yes->getComponent<RectTransform>()->anchoredPosition.x, yesAt.x);
  // Yes with no option set confirms nothing and the window stays.
  d->options = 0;
  d->Dialogue_Yes();
  EXPECT_TRUE(dialogueShown());
  // Option 1 confirms the garage purchase when the balance holds the price.
  Prefs::instance().setInt(game::keys::kMoney, 50000);
  // The dialogue is given only the option number, and the bike bought is the garage's current one.
  // The index and its stats must therefore be set before Yes is pressed.
  garage_->currentBikeIndex = 2;
  garage_->GetCurrentBikeStats();
  d->options = 1;
  d->Dialogue_Yes();
  EXPECT_FALSE(dialogueShown());
  EXPECT_EQ(money(), 0);
  EXPECT_EQ(Prefs::instance().getInt(game::keys::kBikeOwnedKtm), 1);
}

TEST_F(MenuTest, DisplaySettingsStepThroughTheirChoicesAreStoredAndHandedOnAtOnce) {
  DisplaySettings::set({});
  startMenu();
  if (world_->findByPath("MenuManager/MenuUI/Splash")->activeSelf()) {
    frames(100);
    click("TapButton");
  }
  click("SettingsButton");
  click("DisplayButton");
  EXPECT_STREQ(menu_->openWindow(), "display");
  const std::string panel = "MenuManager/MenuUI/Other/DisplayWindow/Panel/";
  EXPECT_EQ(text(panel + "SizeButton/Value"), "1280 x 720");
  const uint64_t before = DisplaySettings::version();
  click("ModeButton");
  click("SizeButton");
  click("SizeButton");
  click("VsyncButton");
  click("FrameCapButton");
  click("FrameCapButton");
  click("UiScaleButton");
  click("ShadowsButton");
  RenderSettings::setQualityLevel(2);
  EXPECT_TRUE(RenderSettings::bloomAllowed());
  EXPECT_TRUE(RenderSettings::antialiasEnabled());
  click("BloomButton");
  click("AntialiasButton");
  const DisplaySettings& d = DisplaySettings::current();
  EXPECT_TRUE(d.fullscreen);
  EXPECT_EQ(d.width, 1600);
  EXPECT_EQ(d.height, 900);
  EXPECT_FALSE(d.vsync);
  EXPECT_EQ(d.frameCap, 60);
  EXPECT_FLOAT_EQ(d.uiScale, 0.9f);
  EXPECT_FALSE(d.shadows);
  EXPECT_FALSE(d.bloom);
  EXPECT_FALSE(d.antialias);
  EXPECT_EQ(DisplaySettings::version(), before + 10);  // each click is a change the window applies
  // The game's own parts take effect at once: the UI is drawn smaller, the sun casts no shadow.
  EXPECT_FLOAT_EQ(Canvas::uiScale(), 0.9f);
  EXPECT_FALSE(RenderSettings::shadowsAllowed());
  EXPECT_FALSE(RenderSettings::bloomAllowed());
  EXPECT_FALSE(RenderSettings::antialiasAllowed());
  EXPECT_EQ(text(panel + "BloomButton/Value"), "OFF");
  EXPECT_EQ(text(panel + "AntialiasButton/Value"), "OFF");
  EXPECT_EQ(text(panel + "ModeButton/Value"), "FULLSCREEN");
  EXPECT_EQ(text(panel + "SizeButton/Value"), "1600 x 900");
  EXPECT_EQ(text(panel + "VsyncButton/Value"), "OFF");
  EXPECT_EQ(text(panel + "FrameCapButton/Value"), "60 FPS");
  Prefs& p = Prefs::instance();
  EXPECT_EQ(p.getInt(game::keys::kDisplayFullscreen), 1);
  EXPECT_EQ(p.getString(game::keys::kDisplaySize), "1600x900");
  EXPECT_EQ(p.getInt(game::keys::kDisplayNoVsync), 1);
  EXPECT_EQ(p.getInt(game::keys::kDisplayFrameCap), 60);
  EXPECT_EQ(p.getInt(game::keys::kDisplayUiScale), 90);
  EXPECT_EQ(p.getInt(game::keys::kDisplayNoShadows), 1);
  EXPECT_EQ(p.getInt(game::keys::kDisplayNoBloom), 1);
  EXPECT_EQ(p.getInt(game::keys::kDisplayNoAntialias), 1);
  EXPECT_TRUE(game::readDisplay(p) == d);  // what a restart reads
  // Esc closes the display window first, then the settings.
  key("escape");
  EXPECT_STREQ(menu_->openWindow(), "settings");
  key("escape");
  EXPECT_STREQ(menu_->openWindow(), "");
  // The last size steps round to the first; a stored value the game cannot mean reads as the default.
  for (int i = 0; i < 2; ++i) world_->findObjectOfType<game::Display_Settings>()->CycleSize();  // 1920, then 1024
  EXPECT_EQ(DisplaySettings::current().width, 1024);
  const struct {
    const char* size;
    int cap;
    int width;     // read back
    int frameCap;  // read back
    bool error;    // one error line
  } cases[] = {{"1920x1080", 144, 1920, 144, false}, {"big", 30, 1280, 30, true}, {"100x100", 0, 1280, 0, true},
               {"1280x720x3", -5, 1280, 0, true}};
  p.setInt(game::keys::kDisplayUiScale, 80);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    p.setString(game::keys::kDisplaySize, c.size);
    p.setInt(game::keys::kDisplayFrameCap, c.cap);
    LogCapture log;
    const DisplaySettings r = game::readDisplay(p);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.frameCap, c.frameCap);
    EXPECT_EQ(log.lines().size(), c.error ? (c.cap < 0 ? 2u : 1u) : 0u);
    EXPECT_FLOAT_EQ(r.uiScale, 0.8f);
  }
  p.setInt(game::keys::kDisplayUiScale, 130);  // larger than the layout is made for
  LogCapture log;
  EXPECT_FLOAT_EQ(game::readDisplay(p).uiScale, 1.0f);
  EXPECT_TRUE(log.contains("display: UI scale 130 % is not 50 to 100 %; 100 %"));
  DisplaySettings::set({});
  game::Display_Settings::applyInGame({});
}

TEST_F(MenuTest, EscapeGoesBackOneScreenAndOpensTheExitWindowFromTheMainMenu) {
  startMenu();
  toGarage();
  click("GarageNextButton");
  click("RiderNextButton");
  click("RacingModeButton");
  ASSERT_EQ(menu_->currentState, states::Levels2);
  // The reverse of the way in: each Esc leaves exactly one screen, from the levels of a mode
  // through the mode choice, the rider and the garage to the main menu.
  const states expected[] = {states::Levels, states::Rider_Selection, states::Garage_Bikes, states::MainMenu};
  for (states s : expected) {
    key("escape");
    EXPECT_EQ(menu_->currentState, s);
  }
  // openWindow gives a C string that is empty when nothing is open, so it is compared by its text
  // and not as a pointer.
  EXPECT_STREQ(menu_->openWindow(), "");
  key("escape");
  EXPECT_STREQ(menu_->openWindow(), "exit");
  key("escape");  // and closes it again
  EXPECT_STREQ(menu_->openWindow(), "");
  // Esc on the main menu only opens and closes the exit window; it does not ask the world to quit
  // by itself.
  EXPECT_FALSE(world_->quitRequested());
}

TEST_F(MenuTest, StatisticsSocialLinksAndPromotedGames) {
  // The counts are stored before the menu starts, so it finds them as it would after earlier
  // races.
  Prefs::instance().setInt(game::keys::kStatRaces, 4);
  Prefs::instance().setInt(game::keys::kStatWon, 3);
  startMenu();
  // Without races there is no percentage to work out, so a dash is shown instead of a division by
  // zero; 3 won of 4 gives 75.00%.
  EXPECT_EQ(Menu_Button_Manager::winPercentText(0, 0), "-");
  EXPECT_EQ(Menu_Button_Manager::winPercentText(4, 3), "75.00%");
  menu_->ShowStats(true);
  EXPECT_EQ(text("MenuManager/MenuUI/Other/StatsWindow/Panel/PercentValue"), "75.00%");
  LogCapture log;
  menu_->OpenFBURL();
  menu_->OpenFBURL();
  // The 200 of the bonus plus 2000 for the first visit; the second visit pays nothing.
  EXPECT_EQ(money(), 2200);
  for (int visit = 0; visit < 4; ++visit) menu_->OpenGameURL();
  EXPECT_EQ(money(), 22200);
  EXPECT_EQ(Prefs::instance().getInt(game::keys::kPromotedGameIndex), 2);  // stays on the last game
  // Headless, links are logged, not opened.
  int links = 0;
  // rfind from position 0 matches only at the start of the text, and each match adds 1. Two social
  // visits and four game visits make 6, so a visit that pays nothing still follows its link.
  for (const auto& l : log.lines()) links += l.text.rfind("link: https://", 0) == 0;
  EXPECT_EQ(links, 6);
}

// Where each bone of the figure is, where it ends and a point in front of it (so a turn
// about the bone itself shows too), rider frame.
std::vector<Vector3> jointsAndTips(const game::RiderFigure& f) {
  std::vector<Vector3> out;
  const game::RiderFigure::Pose& p = f.pose();
  for (int b = 0; b < game::RiderFigure::kBoneCount; ++b) {
    out.push_back(p.position[b]);
    out.push_back(p.position[b] + p.rotation[b] * Vector3(0, game::RiderFigure::boneLength(b), 0));
    out.push_back(p.position[b] + p.rotation[b] * Vector3(0, 0.5f * game::RiderFigure::boneLength(b), 0.15f));
  }
  return out;
}
float farthest(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  float d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, Vector3::distance(a[i], b[i]));
  return d;
}

TEST_F(MenuTest, TheGarageRiderPicksOneIdlePerRestAndEachIdleHasItsOwnSmoothMotion) {
  startMenu();
  auto* idles = world_->findObjectOfType<game::Rider_Idles_Garage>();
  ASSERT_NE(idles, nullptr);
  auto* anim = world_->findByPath("GarageRider/Figure")->getComponent<Animator>();
  auto* figure = world_->findByPath("GarageRider/Figure")->getComponent<game::RiderFigure>();
  ASSERT_TRUE(anim && figure);
  const std::vector<Vector3> stand = jointsAndTips(*figure);

  // One pick for a rest, however long it lasts; the next rest picks again.
  ASSERT_TRUE(anim->isInState("No_Animation"));
  frames(30);
  EXPECT_EQ(idles->picks(), 1);
  int frame = 0;
  while (anim->isInState("No_Animation") && frame++ < 600) frames(1);
  ASSERT_FALSE(anim->isInState("No_Animation"));
  while (!anim->isInState("No_Animation") && frame++ < 900) frames(1);
  ASSERT_TRUE(anim->isInState("No_Animation"));
  frames(20);
  EXPECT_EQ(idles->picks(), 2);

  // Each of the six values plays its own idle, which moves the figure well away from standing,
  // differs from the others, never jumps between frames (in, through and out of the idle) and
  // ends standing again.
  idles->setEnabled(false);
  std::vector<std::string> names;
  std::vector<std::vector<Vector3>> peaks;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    anim->play("No_Animation");
    anim->setInteger("RiderAnimation", k);
    std::vector<Vector3> last = jointsAndTips(*figure);
    float jump = 0;
    auto step = [&] {
      frames(1);
      const std::vector<Vector3> now = jointsAndTips(*figure);
      jump = std::max(jump, farthest(now, last));
      last = now;
    };
    for (int i = 0; i < 600 && anim->isInState("No_Animation"); ++i) step();
    const std::string name = anim->currentStateName();
    ASSERT_NE(name, "No_Animation");
    for (const std::string& n : names) EXPECT_NE(name, n);
    names.push_back(name);
    float length = 0;
    for (const auto& s : anim->states)
      if (s.name == name) length = s.length;
    while (anim->stateTime() < 0.4f * length) step();
    peaks.push_back(jointsAndTips(*figure));
    EXPECT_GT(farthest(peaks.back(), stand), 0.1f) << name << " hardly moves";
    for (int j = 0; j < k; ++j) EXPECT_GT(farthest(peaks.back(), peaks[j]), 0.08f) << name << " looks like " << names[j];
    for (int i = 0; i < 900 && !anim->isInState("No_Animation"); ++i) step();
    ASSERT_TRUE(anim->isInState("No_Animation"));
    for (int i = 0; i < 30; ++i) step();
    EXPECT_LT(jump, 0.08f) << name << " jumps";
    EXPECT_LT(farthest(jointsAndTips(*figure), stand), 1e-3f) << name << " does not end standing";
  }
}

TEST_F(MenuTest, ThePrivacyPanelFloatsOnScreenEachTimeItOpensAndOffWhenClosed) {
  startMenu();
  frames(100);
  click("TapButton");
  GameObject* panel = world_->findByPath("MenuManager/MenuUI/Other/PrivacyPanel/Panel");
  auto onScreen = [&] {
    UiRect r;
    if (!panel->activeInHierarchy() || !rectOf(*panel, r)) return false;
    for (int i = 0; i < 4; ++i) {
      const Vector2 c = r.corner(i);
      if (c.x < 0 || c.x > 1280 || c.y < 0 || c.y > 720) return false;
    }
    return true;
  };
  // Opened by its button or the keyboard, closed by its button or Esc, and opened again after
  // a visit to the garage: each time it has floated fully in (or out) after 0.35 s.
  const struct {
    const char* what;
    std::function<void()> act;
    bool open;
  } steps[] = {
      {"opened", [&] { click("PrivacyButton"); }, true},
      {"closed", [&] { click("ClosePrivacyButton"); }, false},
      {"opened again", [&] { click("PrivacyButton"); }, true},
      {"Esc", [&] { key("escape"); }, false},
      {"after the garage", [&] { click("PlayButton"); frames(40); key("escape"); frames(40); click("PrivacyButton"); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    frames(25);
    EXPECT_EQ(onScreen(), s.open);
    EXPECT_EQ(std::string(menu_->openWindow()), s.open ? "privacy" : "");
  }
}

TEST(WebLink, OnlyHttpAndHttpsAddressesAreOpenedAsOneArgument) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.org/page", true}, {"http://example.org", true}, {"HTTPS://EXAMPLE.ORG", true},
      {"file:///etc/passwd", false},      {"javascript:alert(1)", false}, {"ftp://example.org", false},
      {"https://", false},                {"https://a b", false},         {"https://x\n--help", false},
      {"-https://x", false},              {"", false},
  };
  // The scheme is matched in either case. An address also needs something after the slashes, may
  // hold no space or line break, and may not begin with a dash, which the opener could take for an
  // option.
  for (const auto& c : cases) EXPECT_EQ(WebLink::isOpenable(c.url), c.ok) << c.url;
  // The address is one argument of the opener: nothing in it is read by a shell.
  const std::string tricky = "https://example.org/?a=1;rm -rf ~&b=$(id)";
  // openerCommand only builds the argument list, so the address can be checked here without
  // starting a browser.
  const auto cmd = WebLink::openerCommand(tricky);
  ASSERT_EQ(cmd.size(), 2u);
  EXPECT_EQ(cmd[0], "xdg-open");
  EXPECT_EQ(cmd[1], tricky);
  LogCapture log;
  // open applies the same rule itself: it returns false and leaves one line in the log.
  EXPECT_FALSE(WebLink::open("file:///etc/passwd"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].text.find("not opened"), std::string::npos);
}

TEST(TextLines, WrapBetweenWordsAndKeepLongWordsWhole) {
  auto width = [](const std::string& s) { return 10.0f * s.size(); };  // 10 px a character
  // At 120 pixels 12 characters fit. "Sorry, you" takes 100, and with the next word it would take
  // 160, so the line breaks there; the space at the break is dropped.
  EXPECT_EQ(layoutLines("Sorry, you don't have enough", 120, width),
            (std::vector<std::string>{"Sorry, you", "don't have", "enough"}));
  // A width of 0 turns wrapping off, but a line break in the text still counts.
  EXPECT_EQ(layoutLines("a\nb c", 0, width), (std::vector<std::string>{"a", "b c"}));
  // 50 pixels hold 5 characters. The second word needs 210, and it gets a line of its own and runs
  // over the width instead of being cut.
  EXPECT_EQ(layoutLines("tiny incomprehensibilities", 50, width),
            (std::vector<std::string>{"tiny", "incomprehensibilities"}));
}

TEST(Focus, ArrowsGoToTheNearestButtonThatWayAndStayAtTheEdge) {
  World world;
  GameObject* a = world.createObject("A");
  GameObject* b = world.createObject("B");
  GameObject* c = world.createObject("C");
  // B and C are equally far from A, 200 one way and 10 the other, and each lies a little towards
  // the other's side. Distance alone could not choose between them, so the direction has to
  // decide.
  const std::vector<UiPointerRouter::Focusable> all = {{a, {100, 100}}, {b, {300, 110}}, {c, {110, 300}}};
  EXPECT_EQ(UiPointerRouter::nearestToward(all, nullptr, {1, 0}), a);  // the first press lands on the first
  EXPECT_EQ(UiPointerRouter::nearestToward(all, a, {1, 0}), b);
  EXPECT_EQ(UiPointerRouter::nearestToward(all, a, {0, 1}), c);
  // With nothing on that side the current button is returned, not null, so the focus is not lost
  // at the edge.
  EXPECT_EQ(UiPointerRouter::nearestToward(all, a, {-1, 0}), a);
  EXPECT_EQ(UiPointerRouter::nearestToward(all, c, {0, -1}), a);
}

TEST_F(MenuTest, TabAndEnterPressTheFocusedButton) {
  startMenu();
  frames(100);
  click("TapButton");
  auto& router = world_->system<UiPointerRouter>();
  // The first Tab puts the focus on the play button, down moves it to the settings button, and
  // return presses whichever has it.
  key("tab");
  ASSERT_NE(router.focused(), nullptr);
  EXPECT_EQ(router.focused()->name(), "PlayButton");
  key("down");
  EXPECT_EQ(router.focused()->name(), "SettingsButton");
  key("return");
  EXPECT_STREQ(menu_->openWindow(), "settings");
}

}  // namespace

namespace {

TEST(KeyBindings, ARemappedActionAnswersToItsNewKeyOnly) {
  using engine::KeyBindings;
  using engine::RideAction;
  // The bindings belong to the process and not to a world, so they are reset at both ends: the
  // test starts from known keys and leaves none of its own to later tests.
  KeyBindings& kb = KeyBindings::instance();
  kb.resetToDefaults();
  // Set to an action other than the expected one, so the check below shows that bindKey really
  // filled it in.
  RideAction taken = RideAction::Throttle;
  EXPECT_FALSE(kb.bindKey(RideAction::HandBrake, "left shift", &taken));  // the nitro's
  EXPECT_EQ(taken, RideAction::Nitro);
  EXPECT_EQ(kb.key(RideAction::HandBrake), "space");
  ASSERT_TRUE(kb.bindKey(RideAction::HandBrake, "j"));
  // A remapped key answers with the name of its action's default key: j now gives space.
  EXPECT_EQ(kb.namesForKey("j"), std::vector<std::string>{"space"});
  EXPECT_TRUE(kb.namesForKey("space").empty());             // the old key no longer brakes
  ASSERT_TRUE(kb.bindKey(RideAction::Throttle, "w"));
  // Unlike space above, up keeps its own name after the throttle has moved to w.
  EXPECT_EQ(kb.namesForKey("up"), std::vector<std::string>{"up"});  // arrows still work the menus
  EXPECT_EQ(kb.namesForKey("escape"), std::vector<std::string>{"escape"});
  kb.resetToDefaults();
  EXPECT_EQ(kb.namesForKey("space"), std::vector<std::string>{"space"});
}

TEST_F(MenuTest, RemappingListensRefusesATakenKeyAndSurvivesARestart) {
  // A new store does not clear bindings held in memory, so they are reset before the menu starts.
  engine::KeyBindings::instance().resetToDefaults();
  startMenu();
  auto* controls = world_->findObjectOfType<game::Controls_Settings>();
  ASSERT_NE(controls, nullptr);
  const std::string list = "MenuManager/MenuUI/Other/SettingsScreen/Panel/Controls/";
  frames(100);
  click("TapButton");
  menu_->ShowSettings(true);
  frames(1);
  click("KeyButton4");  // hand brake
  // The number in the button's name is the index of the action listened for; -1 means that none
  // is.
  EXPECT_EQ(controls->listeningFor, 4);
  EXPECT_NE(text(list + "Prompt").find("Press a key for Hand brake"), std::string::npos);
  // The nitro's key is refused with a message.
  Input::instance().setPhysicalKey("left shift", true);
  frames(1);
  Input::instance().setPhysicalKey("left shift", false);
  frames(1);
  EXPECT_EQ(engine::KeyBindings::instance().key(engine::RideAction::HandBrake), "space");
  EXPECT_NE(text(list + "Prompt").find("already used for Nitro"), std::string::npos);
  // A free key is taken and stored.
  click("KeyButton4");
  Input::instance().setPhysicalKey("j", true);
  frames(1);
  Input::instance().setPhysicalKey("j", false);
  frames(1);
  EXPECT_EQ(engine::KeyBindings::instance().key(engine::RideAction::HandBrake), "j");
  EXPECT_EQ(text(list + "List/Row4/KeyButton4/Key"), "j");
  // Esc while listening keeps the key and leaves the settings open.
  click("KeyButton5");
  // key() also sends Esc through the router's shortcuts, which could close the open window, so
  // this shows that listening takes the key first.
  key("escape");
  EXPECT_EQ(controls->listeningFor, -1);
  EXPECT_STREQ(menu_->openWindow(), "settings");
  // A restart reads the stored binding; the reset brings the defaults back.
  engine::KeyBindings::instance().resetToDefaults();
  game::Controls_Settings::loadBindings(Prefs::instance());
  EXPECT_EQ(engine::KeyBindings::instance().key(engine::RideAction::HandBrake), "j");
  startMenu();
  EXPECT_EQ(text(list + "List/Row4/KeyButton4/Key"), "j");
  // ResetControls also changes what is stored: loading again afterwards gives space, where the
  // reset in memory alone gave j back.
  world_->findObjectOfType<game::Controls_Settings>()->ResetControls();
  game::Controls_Settings::loadBindings(Prefs::instance());
  EXPECT_EQ(engine::KeyBindings::instance().key(engine::RideAction::HandBrake), "space");
}

}  // namespace

namespace {

TEST_F(MenuTest, LevelOneOfEachModeStartsWithTheChosenBike) {
  const char* scenes[] = {"s1(Water)", "s2(Canyon)", "s3(Racing)"};  // by the carousel's mode number
  for (int mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(scenes[mode]);
    Prefs::instance().setInt(game::keys::kLastBike, 1);  // the garage opens on the Scooty, bought
    Prefs::instance().setInt(game::keys::kBikeOwnedScooty, 1);
    startMenu();
    if (world_->findByPath("MenuManager/MenuUI/Splash")->activeSelf()) {
      frames(100);
      click("TapButton");
    }
    click("PlayButton");
    ASSERT_EQ(garage_->currentBikeIndex, 1);
    click("GarageNextButton");
    EXPECT_EQ(game::ILDS::myInstance()->settings.bikeIndex, 1);
    click("RiderNextButton");
    if (mode == 0) levels_->ApplyImpossible();
    else if (mode == 1) levels_->ApplyChallenge();
    else levels_->ApplyRacing();
    levels_->ShowLevels(true);
    frames(1);
    click("Level_1");
    frames(3);
    ASSERT_EQ(world_->sceneName(), scenes[mode]);
    GameObject* scooty = world_->find("Scooty");
    ASSERT_NE(scooty, nullptr);
    EXPECT_TRUE(scooty->activeInHierarchy());
    GameObject* enduro = world_->findByPath("Enduro");
    ASSERT_NE(enduro, nullptr);
    EXPECT_FALSE(enduro->activeInHierarchy());
  }
}

// The whole road as a player takes it, from the boot scene, by clicks.
TEST(MenuRoad, BootMenuGarageCarouselLevelAndBackShowsTheStarsAndUnlocksLevelTwo) {
  char pattern[] = "/tmp/rr-road-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    std::ofstream in(dir + "/road.json");
    in << R"([
 {"t": 3.8, "click": "TapButton"}, {"t": 4.1, "click": "PlayButton"},
 {"t": 4.6, "click": "GarageNextButton"}, {"t": 4.9, "click": "RiderNextButton"},
 {"t": 5.2, "click": "RacingModeButton"}, {"t": 5.5, "click": "Level_1"},
 {"t": 9.2, "axis": "Vertical", "value": 1}, {"t": 26, "axis": "Vertical", "value": 0},
 {"t": 28, "click": "MenuButton"}, {"t": 29, "click": "PlayButton"},
 {"t": 29.5, "click": "GarageNextButton"}, {"t": 30, "click": "RiderNextButton"},
 {"t": 30.5, "click": "RacingModeButton"}])";
  }
  const std::string cmd = std::string(REDLINE_BINARY) + " --headless --seconds 32 --input " + dir +
                          "/road.json --report " + dir + "/r.json --data-dir " + dir + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream rep(dir + "/r.json");
  const nlohmann::json r = nlohmann::json::parse(rep);
  std::vector<std::string> loads;
  for (const auto& l : r["sceneLoads"]) {
    loads.push_back(l["scene"]);
    EXPECT_TRUE(l["ok"].get<bool>());
  }
  EXPECT_EQ(loads, (std::vector<std::string>{"Boot", "Menu", "s3(Racing)", "Menu"}));
  EXPECT_EQ(r["prefs"]["LE_Ra"], 1);
  EXPECT_EQ(r["prefs"]["ST_Race0"], 3);
  EXPECT_EQ(r["prefs"]["PL_Money"], 700);  // the bonus once, and the race's 500 (a time bonus of one second)
  const auto& samples = r["menu"]["samples"];
  EXPECT_EQ(samples.back()["state"], "Levels2");
  EXPECT_FALSE(samples.back()["splash"].get<bool>());  // no second splash in one run
  int painted = 0;
  for (const auto& l : r["log"]) painted += l == "Applying stars on racing levels , completed levels are 1";
  EXPECT_EQ(painted, 1);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
