#include "game/menu/Menu_Button_Manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/WebLink.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/bike/RiderFigure.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"
#include "game/garage/Garage_Manager_Bikes.h"
#include "game/garage/Garage_Manager_Button.h"
#include "game/menu/Controls_Settings.h"
#include "game/common/Dialogue_Creator.h"
#include "game/menu/Display_Settings.h"
#include "game/menu/Level_Manager.h"
#include "game/menu/Rider_Idles_Garage.h"
#include "game/services/Sprite_Saver.h"

// A new state needs an entry here, in stateName() and in the switch in Back().
REDLINE_ENUM_NAMES(game::states, {"MainMenu", 0}, {"Garage_Bikes", 1}, {"Rider_Selection", 2}, {"Levels", 3},
                   {"Levels2", 4})

namespace game {

namespace {

// Case matters: "True" or "yes" count as false, like any other text.
bool argTrue(const std::string& a) { return a == "true" || a == "1"; }

// Text with no leading number gives 0, and so do infinities and NaN, so "1e99" becomes 0 rather
// than an endless volume. Text after the number is ignored: "0.5x" gives 0.5.
float argFloat(const std::string& a) {
  char* end = nullptr;
  const float v = std::strtof(a.c_str(), &end);
  return end != a.c_str() && std::isfinite(v) ? v : 0.0f;
}

// Tests the object's own active flag, not that of its parents. An empty handle counts as not
// shown.
bool shown(const engine::Handle<engine::GameObject>& o) { return o && o->activeSelf(); }

constexpr float kPrivacyFloatOut = 0.4f;  // s, the privacy panel's float out ("Right_Float", 0.35 s) and a little

}  // namespace

void Menu_Button_Manager::reflect(engine::Reflector& r) {
  r.field("levelPromptScreen", levelPromptScreen);
  r.field("settingsScreen", settingsScreen);
  r.field("garageUI", garageUI);
  r.field("riderSelectionUI", riderSelectionUI);
  r.field("PP_UI", PP_UI);
  r.field("exitScreenUI", exitScreenUI);
  r.field("statsWindow", statsWindow);
  r.field("bonusWindow", bonusWindow);
  r.field("mainMenuUI", mainMenuUI);
  r.field("loadingScreen", loadingScreen);
  r.field("highGraphics", highGraphics);
  r.field("grahicsPP", grahicsPP);
  r.field("graphicLevelTxt", graphicLevelTxt);
  r.field("theIDLS", theIDLS);
  r.field("startMenuAnimator", startMenuAnimator);
  r.field("pp_Screen_Anime", pp_Screen_Anime);
  r.field("pp_VersionText", pp_VersionText);
  r.field("moreGamesURL", moreGamesURL);
  r.field("ppURL", ppURL);
  r.field("m_urlTermServices", m_urlTermServices);
  r.field("currentState", currentState);
  r.field("soundSlider", soundSlider);
  r.field("musicSlider", musicSlider);
  r.field("origY", origY);
  r.field("RidersY", RidersY);
  r.field("mainCam", mainCam);
  r.field("theRIG", theRIG);
  r.field("RiderMat", RiderMat);
  r.field("riderDresses", riderDresses);
  r.field("dressIndex", dressIndex);
  r.field("buyBTN", buyBTN);
  r.field("riderCostText", riderCostText);
  r.field("riderCosts", riderCosts, kCoinLimits);
  r.field("gamesPlayedTxt", gamesPlayedTxt);
  r.field("gamesWonTxt", gamesWonTxt);
  r.field("crashesTxt", crashesTxt);
  r.field("winPercText", winPercText);
  r.field("fbURL", fbURL);
  r.field("ytURL", ytURL);
  r.field("gameURLs", gameURLs);
  r.field("gameIcons", gameIcons);
  r.field("exitAdURL", exitAdURL);
  r.field("gameImageIcon", gameImageIcon);
  r.operation("StartAnimMenuClosing", [this] { StartAnimMenuClosing(); });
  r.operation("StartAnimMenuOpening", [this] { StartAnimMenuOpening(); });
  r.operationArg("ShowRiderSelection", [this](const std::string& a) { ShowRiderSelection(argTrue(a)); });
  r.operationArg("ShowLevelPrompt", [this](const std::string& a) { ShowLevelPrompt(argTrue(a)); });
  r.operation("Back", [this] { Back(); });
  r.operationArg("ShowSettings", [this](const std::string& a) { ShowSettings(argTrue(a)); });
  r.operationArg("ShowStats", [this](const std::string& a) { ShowStats(argTrue(a)); });
  r.operationArg("ShowPP", [this](const std::string& a) { ShowPP(argTrue(a)); });
  r.operationArg("ShowBonusScreen", [this](const std::string& a) { ShowBonusScreen(argTrue(a)); });
  r.operation("Exit", [this] { Exit(); });
  r.operation("ConfirmExit", [this] { ConfirmExit(); });
  r.operation("CancelExit", [this] { CancelExit(); });
  r.operation("OfflineAD", [this] { OfflineAD(); });
  r.operationArg("OnSoundChanged", [this](const std::string& a) { OnSoundChanged(argFloat(a)); });
  r.operationArg("OnMusicChanged", [this](const std::string& a) { OnMusicChanged(argFloat(a)); });
  r.operation("ChangeGraphics", [this] { ChangeGraphics(); });
  r.operation("NextRiderSkin", [this] { NextRiderSkin(); });
  r.operation("PrevRiderSkin", [this] { PrevRiderSkin(); });
  r.operation("BuyRider", [this] { BuyRider(); });
  r.operation("ConfirmBuyRider", [this] { ConfirmBuyRider(); });
  r.operation("Open_PP_URL", [this] { Open_PP_URL(); });
  r.operation("OnBtnClicked_TermsServices", [this] { OnBtnClicked_TermsServices(); });
  r.operation("MoreGames", [this] { MoreGames(); });
  r.operation("OpenFBURL", [this] { OpenFBURL(); });
  r.operation("OpenYTURL", [this] { OpenYTURL(); });
  r.operation("OpenGameURL", [this] { OpenGameURL(); });
  r.operation("LoadImpossible", [this] { LoadImpossible(); });
  r.operation("LoadChallenge", [this] { LoadChallenge(); });
  r.operation("LoadRacing", [this] { LoadRacing(); });
}

void Menu_Button_Manager::onStarted() {
  for (auto* o : {&levelPromptScreen, &settingsScreen, &garageUI, &riderSelectionUI, &PP_UI, &exitScreenUI,
                  &statsWindow, &bonusWindow, &loadingScreen})
    if (*o) (*o)->setActive(false);
  if (mainMenuUI) mainMenuUI->setActive(true);
  world().time().timeScale = 1;
  currentState = states::MainMenu;
  garage_ = gameObject()->getComponent<Garage_Manager_Bikes>();
  levels_ = gameObject()->getComponent<Level_Manager>();
  engine::Prefs& prefs = engine::Prefs::instance();
  // The bonus and its flag change together: paid once, even with two copies starting.
  payOnce(prefs, keys::kFirstBonus, 200);
  theIDLS = ILDS::myInstance();
  if (theIDLS && theIDLS->openInGarage) StartAnimMenuClosing();
  if (prefs.getInt(grahicsPP) != 0) {
    highGraphics = false;
    engine::RenderSettings::setQualityLevel(0);
    if (graphicLevelTxt) graphicLevelTxt->text = "LOW";
  } else {
    highGraphics = true;
    engine::RenderSettings::setQualityLevel(2);
    if (graphicLevelTxt) graphicLevelTxt->text = "HIGH";
  }
  if (theIDLS) theIDLS->ApplyGraphicSettings(engine::RenderSettings::qualityLevel());
  const float sound = readVolume(prefs, keys::kSoundVolume);
  engine::AudioSource::setListenerVolume(sound);
  if (soundSlider) {
    soundSlider->setValueWithoutNotify(sound);
    soundSlider->valueChangedListeners.push_back([this](float v) { OnSoundChanged(v); });
  }
  // The music bus plays at the saved music volume.
  engine::AudioSource::setBusVolume(engine::AudioBus::Music, readVolume(prefs, keys::kMusicVolume));
  if (musicSlider) {
    musicSlider->setValueWithoutNotify(readVolume(prefs, keys::kMusicVolume));
    musicSlider->valueChangedListeners.push_back([this](float v) { OnMusicChanged(v); });
  }
  dressIndex = prefs.getInt(keys::kLastRider);
  if (dressIndex < 0 || dressIndex >= static_cast<int>(riderDresses.size())) {
    if (!riderDresses.empty())
      engine::log_error("menu: stored outfit " + std::to_string(dressIndex) + " does not exist; showing outfit 0");
    dressIndex = 0;
  }
  applyDress();
  if (buyBTN) buyBTN->setActive(false);
}

// Gives each rider in RiderMat the same outfit, so they change together. An index outside
// riderDresses leaves the riders as they are.
void Menu_Button_Manager::applyDress() {
  if (dressIndex < 0 || dressIndex >= static_cast<int>(riderDresses.size())) return;
  for (const auto& f : RiderMat)
    if (f) f->setOutfit(dressIndex);
}

// Moves the camera part of the way to the target yaw on each call, along the shorter arc. It is
// meant to be called every frame and slows down as it nears the target.
void Menu_Button_Manager::easeCameraYaw(float target) {
  if (!mainCam) return;
  engine::Transform& t = mainCam->transform();
  engine::Vector3 e = t.localEulerAngles();
  float d = target - e.y;
  // Brings the difference into 0..360, then into -180..180. From 10 to 350 degrees the raw
  // difference is 340, which becomes -20, so the camera turns back through 0 instead of nearly all
  // the way round.
  d -= 360.0f * std::floor(d / 360.0f);
  if (d > 180) d -= 360;
  // At 60 frames per second the factor is about 0.17, so a gap of 20 degrees closes by about 3.3.
  // The clamp makes frames of 0.1 s or longer land exactly on the target instead of overshooting.
  e.y += d * std::clamp(10.0f * time().deltaTime, 0.0f, 1.0f);
  t.setLocalEulerAngles(e);
}

void Menu_Button_Manager::setCameraPitch(float pitch) {
  if (!mainCam) return;
  engine::Transform& t = mainCam->transform();
  engine::Vector3 e = t.localEulerAngles();
  e.x = pitch;
  t.setLocalEulerAngles(e);
}

// Escape is handled first, so the state it leaves behind already steers the camera in the same
// frame.
void Menu_Button_Manager::onFrame() {
  if (engine::Input::instance().getKeyDown("escape")) Back();
  if (currentState == states::Rider_Selection) {
    easeCameraYaw(RidersY);
    // Outfit 0 is never offered for sale, so its ownership is not looked up.
    if (dressIndex == 0) {
      if (buyBTN) buyBTN->setActive(false);
    } else if (dressIndex <= 4) {
      // Ownership is read again each frame, so the button follows both a purchase and a change of
      // outfit without being told.
      const bool owned = isRiderOwned(engine::Prefs::instance(), dressIndex);
      if (buyBTN) buyBTN->setActive(!owned);
      // An outfit beyond the end of riderCosts costs 0; BuyRider() and ConfirmBuyRider() use the
      // same fallback, so the price shown is the price charged.
      const int cost = dressIndex < static_cast<int>(riderCosts.size()) ? riderCosts[dressIndex] : 0;
      // The text is rebuilt only when the price differs from the one last written. shownCost_
      // starts at -1, so a first price of 0 is still written.
      if (riderCostText && cost != shownCost_) {
        riderCostText->text = std::to_string(cost);
        shownCost_ = cost;
      }
    }
  } else if (currentState == states::Garage_Bikes) {
    easeCameraYaw(origY);
  }
}

// --- navigation ---

void Menu_Button_Manager::StartAnimMenuClosing() {
  // Leaves the main menu for the garage. Both the player's button and onStarted() can come through
  // here, so the state is set here and not by the caller.
  if (startMenuAnimator) startMenuAnimator->play("main_Menu_End");
  if (mainMenuUI) mainMenuUI->setActive(false);
  if (garage_) garage_->startRot = true;
  if (garageUI) garageUI->setActive(true);
  currentState = states::Garage_Bikes;
}

// Only brings the main menu's visuals back. Back() hides the garage, stops startRot and sets the
// state around this call.
void Menu_Button_Manager::StartAnimMenuOpening() {
  if (startMenuAnimator) startMenuAnimator->play("main_Menu_Start");
  if (mainMenuUI) mainMenuUI->setActive(true);
}

void Menu_Button_Manager::ShowRiderSelection(bool flag) {
  if (flag && garage_ && garage_->currentBikeLocked) {
    // A bike not owned is not ridden: NEXT offers it for sale instead.
    if (auto* g = gameObject()->getComponent<Garage_Manager_Button>()) g->OfferPurchase();
    return;
  }
  if (garageUI) garageUI->setActive(!flag);
  if (riderSelectionUI) riderSelectionUI->setActive(flag);
  if (garage_) garage_->startRot = !flag;
  if (flag) {
    currentState = states::Rider_Selection;
    const int bike = garage_ ? garage_->currentBikeIndex : 0;
    if (theIDLS) theIDLS->settings.bikeIndex = bike;
    engine::Prefs::instance().setInt(keys::kLastBike, bike);
  } else {
    currentState = states::Garage_Bikes;
  }
}

void Menu_Button_Manager::ShowLevelPrompt(bool flag) {
  // Applied for both values of flag, so a caller that returns to rider selection must set its own
  // pitch after this call, as Back() does.
  setCameraPitch(-90);
  if (levelPromptScreen) levelPromptScreen->setActive(flag);
  if (flag) {
    currentState = states::Levels;
    if (riderSelectionUI) riderSelectionUI->setActive(false);
    // Opening the mode prompt settles the outfit; onStarted() reads this index back.
    engine::Prefs::instance().setInt(keys::kLastRider, dressIndex);
  } else {
    currentState = states::Rider_Selection;
    if (riderSelectionUI) riderSelectionUI->setActive(true);
  }
}

void Menu_Button_Manager::Back() {
  if (loading_) return;
  // Esc while the control list listens for a key belongs to the list.
  if (auto* c = gameObject()->getComponentInChildren<Controls_Settings>(); c && c->takesEscape()) return;
  // A side window or the dialogue on top closes first: Esc goes back one screen.
  if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get(); d && d->shown()) {
    d->HideDialogue();
    return;
  }
  if (shown(exitScreenUI)) return CancelExit();
  // The display window stands on the settings window.
  if (auto* ds = gameObject()->getComponent<Display_Settings>(); ds && ds->shown()) return ds->ShowDisplay(false);
  if (shown(settingsScreen)) return ShowSettings(false);
  if (shown(statsWindow)) return ShowStats(false);
  if (shown(bonusWindow)) return ShowBonusScreen(false);
  if (privacyOpen()) return ShowPP(false);
  switch (currentState) {
    case states::MainMenu: Exit(); break;
    case states::Garage_Bikes:
      if (garage_) garage_->startRot = false;
      if (garageUI) garageUI->setActive(false);
      StartAnimMenuOpening();
      currentState = states::MainMenu;
      break;
    case states::Rider_Selection: ShowRiderSelection(false); break;
    case states::Levels:
      ShowLevelPrompt(false);
      setCameraPitch(14.5f);
      break;
    case states::Levels2:
      if (levels_) levels_->ShowLevels(false);
      break;
  }
}

// --- windows ---

void Menu_Button_Manager::ShowSettings(bool flag) {
  if (settingsScreen) settingsScreen->setActive(flag);
}

std::string Menu_Button_Manager::winPercentText(int played, int won) {
  // Avoids dividing by zero when no race has been played.
  if (played == 0) return "-";
  char buf[32];
  // The factor 100.0 makes the division floating point: 1 win in 3 races gives "33.33%", where
  // integers would lose the decimals. Even the largest int inputs fit the 32 characters.
  std::snprintf(buf, sizeof buf, "%.2f%%", 100.0 * won / played);
  return buf;
}

void Menu_Button_Manager::ShowStats(bool flag) {
  if (statsWindow) statsWindow->setActive(flag);
  // The numbers are read on opening only, so they show the store as it was at that moment.
  if (!flag) return;
  const engine::Prefs& prefs = engine::Prefs::instance();
  const int p = prefs.getInt(keys::kStatRaces), w = prefs.getInt(keys::kStatWon), c = prefs.getInt(keys::kStatCrashes);
  if (gamesPlayedTxt) gamesPlayedTxt->text = std::to_string(p);
  if (gamesWonTxt) gamesWonTxt->text = std::to_string(w);
  if (crashesTxt) crashesTxt->text = std::to_string(c);
  if (winPercText) winPercText->text = winPercentText(p, w);
}

void Menu_Button_Manager::ShowPP(bool flag) {
  if (flag) {
    cancelInvoke("HidePrivacyPanel");
    if (PP_UI) PP_UI->setActive(true);
    if (pp_Screen_Anime) pp_Screen_Anime->play("Left_Float");
    if (pp_VersionText) pp_VersionText->text = std::string("v") + REDLINE_VERSION;
  } else if (pp_Screen_Anime) {
    pp_Screen_Anime->play("Right_Float");
    // Once it has floated out it goes: an active panel off the screen is still a widget.
    invoke("HidePrivacyPanel", kPrivacyFloatOut, [this] {
      if (PP_UI && pp_Screen_Anime && pp_Screen_Anime->isInState("Right_Float")) PP_UI->setActive(false);
    });
  } else if (PP_UI) {
    PP_UI->setActive(false);
  }
}

void Menu_Button_Manager::ShowBonusScreen(bool flag) {
  if (bonusWindow) bonusWindow->setActive(flag);
  if (!flag || !gameImageIcon) return;
  const int i = engine::Prefs::instance().getInt(keys::kPromotedGameIndex);
  // An index outside gameIcons keeps whatever icon the image already has.
  if (i >= 0 && i < static_cast<int>(gameIcons.size())) gameImageIcon->sprite = gameIcons[i];
}

// Only asks the question; the quit request comes from ConfirmExit().
void Menu_Button_Manager::Exit() {
  if (exitScreenUI) exitScreenUI->setActive(true);
}
void Menu_Button_Manager::ConfirmExit() {
  engine::log_info("menu: exit confirmed");
  world().requestQuit();
}
void Menu_Button_Manager::CancelExit() {
  if (exitScreenUI) exitScreenUI->setActive(false);
}
void Menu_Button_Manager::OfflineAD() {
  // A downloaded ad on the exit window takes the player to its own page.
  const Sprite_Saver* saver = Sprite_Saver::instance();
  engine::WebLink::open(saver && !saver->currentLink.empty() ? saver->currentLink : exitAdURL);
  if (exitScreenUI) exitScreenUI->setActive(false);
}

// --- settings ---

void Menu_Button_Manager::OnSoundChanged(float f) {
  // Takes effect at once and is stored on each slider change, so there is no separate save step.
  engine::AudioSource::setListenerVolume(f);
  writeVolume(engine::Prefs::instance(), keys::kSoundVolume, f);
}

void Menu_Button_Manager::OnMusicChanged(float f) {
  engine::AudioSource::setBusVolume(engine::AudioBus::Music, f);
  writeVolume(engine::Prefs::instance(), keys::kMusicVolume, f);
}

// Flips the choice and applies it in the same order as onStarted(): quality level first, then the
// settings holder, which is given the resulting level.
void Menu_Button_Manager::ChangeGraphics() {
  highGraphics = !highGraphics;
  int stored = 0;
  if (!highGraphics) {
    if (graphicLevelTxt) graphicLevelTxt->text = "LOW";
    engine::RenderSettings::setQualityLevel(0);
    stored = 1;
  } else {
    if (graphicLevelTxt) graphicLevelTxt->text = "HIGH";
    engine::RenderSettings::setQualityLevel(2);
  }
  if (theIDLS) theIDLS->ApplyGraphicSettings(engine::RenderSettings::qualityLevel());
  engine::Prefs::instance().setInt(grahicsPP, stored);
}

// --- rider outfits ---

void Menu_Button_Manager::NextRiderSkin() {
  const int n = static_cast<int>(riderDresses.size());
  if (n == 0) return;
  // Wraps at the end: with 5 outfits, 4 is followed by 0. The new index is only shown here; it is
  // stored when the mode prompt opens.
  dressIndex = dressIndex + 1 >= n ? 0 : dressIndex + 1;
  applyDress();
  if (theRIG) theRIG->ForceResetAnimation();
}

void Menu_Button_Manager::PrevRiderSkin() {
  const int n = static_cast<int>(riderDresses.size());
  if (n == 0) return;
  // Wraps at the start: with 5 outfits, 0 is followed by 4.
  dressIndex = dressIndex - 1 < 0 ? n - 1 : dressIndex - 1;
  applyDress();
  if (theRIG) theRIG->ForceResetAnimation();
}

void Menu_Button_Manager::BuyRider() {
  const int cost = dressIndex >= 0 && dressIndex < static_cast<int>(riderCosts.size()) ? riderCosts[dressIndex] : 0;
  // A balance equal to the price is enough. With too few coins nothing is deducted and the player
  // gets a dialogue instead, if one exists in the scene.
  if (engine::Prefs::instance().getInt(keys::kMoney) >= cost) {
    ConfirmBuyRider();
  } else if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get()) {
    d->CreateDialogue("Can't Buy", "Sorry, you don't have enough money to make the purchase!", "", "OK", true);
  }
}

void Menu_Button_Manager::ConfirmBuyRider() {
  const int cost = dressIndex >= 0 && dressIndex < static_cast<int>(riderCosts.size()) ? riderCosts[dressIndex] : 0;
  const char* key = riderOwnedKey(dressIndex);
  if (!key) return;  // outfit 0 is always owned
  // The coins and the owned flag change together (or neither does).
  const Purchase result = buyItem(engine::Prefs::instance(), key, cost);
  if (result == Purchase::NotEnoughCoins) {
    if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get())
      d->CreateDialogue("Can't Buy", "Sorry, you don't have enough money to make the purchase!", "", "OK", true);
  }
  if (buyBTN && isRiderOwned(engine::Prefs::instance(), dressIndex)) buyBTN->setActive(false);
}

// --- links ---

void Menu_Button_Manager::Open_PP_URL() { engine::WebLink::open(ppURL); }
void Menu_Button_Manager::OnBtnClicked_TermsServices() { engine::WebLink::open(m_urlTermServices); }
void Menu_Button_Manager::MoreGames() { engine::WebLink::open(moreGamesURL); }

void Menu_Button_Manager::OpenFBURL() {
  payReward(engine::Prefs::instance(), 1000);
  engine::WebLink::open(fbURL);
}

void Menu_Button_Manager::OpenYTURL() {
  payReward(engine::Prefs::instance(), 1000);
  engine::WebLink::open(ytURL);
}

void Menu_Button_Manager::OpenGameURL() {
  engine::Prefs& prefs = engine::Prefs::instance();
  const int n = static_cast<int>(gameURLs.size());
  // The reward and the move to the next promoted game change together.
  int i = 0;
  prefs.transaction("reward for a promoted game", [&] {
    i = prefs.getInt(keys::kPromotedGameIndex);
    prefs.addInt(keys::kMoney, 5000);
    if (i < n - 1) prefs.setInt(keys::kPromotedGameIndex, i + 1);
    return true;
  });
  ShowBonusScreen(false);
  if (i >= 0 && i < n) engine::WebLink::open(gameURLs[i]);
}

// --- scene loads ---

engine::Sequence Menu_Button_Manager::loadAfterFrame(std::string scene) {
  // One frame with the loading screen drawn, then the load.
  co_await engine::next_frame();
  // The scene name is a by-value string, so the coroutine keeps its own copy across the wait; a
  // reference could dangle by the time this line runs.
  world().loadScene(scene);
}

// Shared path of the three mode buttons. The flag is set before anything else happens, so a second
// press during the waiting frame cannot start another load. Without a loading screen there is
// nothing to draw first and the load is requested directly.
void Menu_Button_Manager::loadMode(const char* scene) {
  if (loading_) return;
  loading_ = true;
  if (loadingScreen) {
    loadingScreen->setActive(true);
    startSequence(loadAfterFrame(scene));
  } else {
    world().loadScene(scene);
  }
}

void Menu_Button_Manager::LoadImpossible() { loadMode(kImpossibleScene); }
void Menu_Button_Manager::LoadChallenge() { loadMode(kChallengeScene); }
void Menu_Button_Manager::LoadRacing() { loadMode(kRacingScene); }

const char* Menu_Button_Manager::stateName(states s) {
  switch (s) {
    case states::MainMenu: return "MainMenu";
    case states::Garage_Bikes: return "Garage_Bikes";
    case states::Rider_Selection: return "Rider_Selection";
    case states::Levels: return "Levels";
    case states::Levels2: return "Levels2";
  }
  // Reached only by a number outside the enum, which is possible because the telemetry casts a
  // stored int back to states.
  return "?";
}

bool Menu_Button_Manager::privacyOpen() const {
  // The panel stays active when it floats out; it is open while it floats in.
  if (!shown(PP_UI)) return false;
  // Without an animator, the active flag alone decides.
  return !pp_Screen_Anime || !pp_Screen_Anime->isInState("Right_Float");
}

const char* Menu_Button_Manager::openWindow() const {
  if (loading_) return "loading";
  if (Dialogue_Creator* d = Dialogue_Creator::_dialogueInstance.get(); d && d->shown()) return "dialogue";
  if (shown(exitScreenUI)) return "exit";
  if (auto* ds = gameObject()->getComponent<Display_Settings>(); ds && ds->shown()) return "display";
  if (shown(settingsScreen)) return "settings";
  if (shown(statsWindow)) return "stats";
  if (shown(bonusWindow)) return "bonus";
  if (privacyOpen()) return "privacy";
  return "";
}

bool Menu_Button_Manager::confirmDialogue(int what) {
  if (what != Dialogue_Creator::kConfirmRiderPurchase) return false;
  ConfirmBuyRider();
  return true;
}

}  // namespace game
