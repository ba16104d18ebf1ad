#include "game/race/Bike_Manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/bike/BikeControl.h"
#include "game/bike/BikePaint.h"
#include "game/bike/BikeUpgrades.h"
#include "game/bike/RiderFigure.h"
#include "game/camera/BikeCamera.h"
#include "game/common/GameScenes.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Complete_Level.h"
#include "game/race/Graphics_Manger.h"

namespace game {

void Bike_Manager::reflect(engine::Reflector& r) {
  r.field("allBikes", allBikes);
  r.field("currentBikeIndex", currentBikeIndex);
  r.field("currentBike", currentBike);
  r.field("theBC", theBC);
  r.field("theILDS", theILDS);
  r.field("pauseScreen", pauseScreen);
  r.field("pauseScreenAnime", pauseScreenAnime);
  r.field("audioSlider", audioSlider);
  r.field("gamePaused", gamePaused);
  // Buttons call operations without arguments: pausing and resuming are two.
  r.operation("PauseGame", [this] { PauseGame(true); });
  r.operation("ResumeGame", [this] { PauseGame(false); });
  r.operation("DisablePauseScreen", [this] { DisablePauseScreen(); });
  r.operation("Retry", [this] { Retry(); });
  r.operation("NextLevel", [this] { NextLevel(); });
  r.operation("ContinueRace", [this] { ContinueRace(); });
  r.operation("BackToMain", [this] { BackToMain(); });
  r.operation("BackToGarage", [this] { BackToGarage(); });
}

void Bike_Manager::onCreated() {
  theILDS = ILDS::myInstance();
  if (!theILDS) theILDS = world().findObjectOfType<ILDS>();
  if (!theILDS) engine::log_info("Won't be able to update bike because no ILDS was found!");
  else currentBikeIndex = theILDS->settings.bikeIndex;

  for (auto& b : allBikes)
    if (b) b->setActive(false);
  const int count = static_cast<int>(allBikes.size());
  if (currentBikeIndex < 0 || currentBikeIndex >= count || !allBikes[currentBikeIndex]) {
    // The garage only hands out valid indices; a bad one must not leave the level without a bike.
    engine::log_error("Bike_Manager: bike index " + std::to_string(currentBikeIndex) + " is not a bike of this scene (" +
                      std::to_string(count) + " bikes); riding the first bike");
    currentBikeIndex = 0;
  }
  if (!(theILDS && theILDS->settings.anyBike) && currentBikeIndex < kBikeCount &&
      !isBikeOwned(engine::Prefs::instance(), currentBikeIndex)) {
    // Only a bike the store owns is ridden: the last owned one of the catalogue instead.
    int owned = 0;
    for (int i = std::min(count, kBikeCount) - 1; i > 0 && owned == 0; --i)
      if (allBikes[i] && isBikeOwned(engine::Prefs::instance(), i)) owned = i;
    engine::log_error(std::string("Bike_Manager: the ") + kBikeNames[currentBikeIndex] +
                      " is not owned; riding the " + kBikeNames[owned] + ", the last bike owned");
    currentBikeIndex = owned;
  }
  currentBike = count > 0 ? allBikes[currentBikeIndex] : engine::Handle<engine::GameObject>();
  if (currentBike) {
    // Upgrades, paint and outfit go on before the bike's set-up builds its wheels.
    applyGarageChoices(*currentBike, currentBikeIndex);
    currentBike->setActive(true);
  }

  if (BikeCamera* cam = theBC.get()) {
    cam->target = currentBike;
    // The speedometer shown is the chosen bike's own: every widget of it, not only the speed
    // (the scene points the camera at the first bike's, which is hidden now).
    auto widget = [&](const char* path) { return currentBike ? currentBike->find(path) : nullptr; };
    engine::GameObject* speed = widget("Canvas/Speed_Text");
    cam->BikeUI.speedText = speed ? speed->getComponent<engine::Text>() : nullptr;
    if (engine::GameObject* gear = widget("Canvas/Gear_Text")) cam->BikeUI.GearText = gear->getComponent<engine::Text>();
    if (engine::GameObject* needle = widget("Canvas/Tachometer/Needle"))
      cam->BikeUI.tachometerNeedle = needle->getComponent<engine::Image>();
    if (engine::GameObject* bar = widget("Canvas/ShiftBar")) cam->BikeUI.barShiftGUI = bar->getComponent<engine::Image>();
  } else {
    engine::log_error("Bike_Manager on " + gameObject()->path() + ": no chase camera (theBC) to follow the bike");
  }
  DisablePauseScreen();
}

void Bike_Manager::applyGarageChoices(engine::GameObject& bike, int index) {
  engine::Prefs& prefs = engine::Prefs::instance();
  if (BikeControl* control = bike.getComponent<BikeControl>()) {
    // A bike with no upgrade key keeps the tuning it already has.
    if (const char* key = upgradeKey(index)) {
      const UpgradeLevels levels = readUpgrades(prefs, key);
      BikeUpgrades::apply(control->bikeSetting, levels);
    }
  }
  engine::Color paint;
  // When readPaint reports no colour, the bike keeps its present paint.
  if (BikePaint* p = bike.getComponent<BikePaint>())
    if (readPaint(prefs, index, paint)) p->setColor(paint);
  if (RiderFigure* figure = bike.getComponentInChildren<RiderFigure>(true))
    figure->setOutfit(prefs.getInt(keys::kLastRider));
}

void Bike_Manager::onStarted() {
  // "GP_Vol" keeps 1 - volume, so a fresh store plays at full volume. A value
  // the store cannot mean (NaN, outside 0..1) is read as the nearest volume.
  float volume = readVolume(engine::Prefs::instance(), keys::kSoundVolume);
  // NaN or an infinity becomes 1, 1.3 becomes 1 and -0.2 becomes 0.
  volume = std::isfinite(volume) ? engine::mathf::clamp01(volume) : 1.0f;
  engine::AudioSource::setListenerVolume(volume);
  if (engine::Slider* s = audioSlider.get()) {
    // Set silently and before the listener is added, so loading the volume does not write it
    // straight back to the store.
    s->setValueWithoutNotify(volume);
    // The listener captures a handle instead of a raw pointer: if the slider outlives this object,
    // the handle yields null and the call does nothing.
    engine::Handle<Bike_Manager> self(this);
    s->valueChangedListeners.push_back([self](float v) {
      if (Bike_Manager* m = self.get()) m->OnAudioChanged(v);
    });
  }
}

void Bike_Manager::OnAudioChanged(float f) {
  engine::AudioSource::setListenerVolume(f);
  writeVolume(engine::Prefs::instance(), keys::kSoundVolume, f);
}

void Bike_Manager::PauseGame(bool flag) {
  if (!flag && !gamePaused) {
    // Resume pressed again while the panel is leaving: replaying its exit
    // would throw it back on screen for another second.
    world().time().timeScale = 1;
    return;
  }
  gamePaused = flag;
  if (flag) {
    // Paused again while the panel was leaving: the hide belongs to the next resume.
    cancelInvoke("DisablePauseScreen");
    if (pauseScreen) pauseScreen->setActive(true);
    if (pauseScreenAnime) pauseScreenAnime->play("Pause_Screen_Entry");
    // Scale 0 stops whatever runs on game time, including countdowns that subtract deltaTime.
    world().time().timeScale = 0;
  } else {
    if (pauseScreenAnime) pauseScreenAnime->play("Pause_Screen_Exit");
    // The panel goes once its exit has played; the wait is game time.
    invoke("DisablePauseScreen", 1);
    world().time().timeScale = 1;
  }
}

void Bike_Manager::DisablePauseScreen() {
  if (pauseScreen) pauseScreen->setActive(false);
}

// Retry depends on this: a run restarted at time scale 0 would stand still.
void Bike_Manager::resumeIfPaused() {
  if (gamePaused) PauseGame(false);
}

void Bike_Manager::Retry() {
  resumeIfPaused();
  // With no bike, or a bike without Complete_Level, the press only ends the pause.
  if (Complete_Level* cl = currentBike ? currentBike->getComponent<Complete_Level>() : nullptr) cl->Retry();
}

void Bike_Manager::NextLevel() {
  resumeIfPaused();
  if (Complete_Level* cl = currentBike ? currentBike->getComponent<Complete_Level>() : nullptr) cl->NextLevel();
}

void Bike_Manager::ContinueRace() {
  if (Complete_Level* cl = currentBike ? currentBike->getComponent<Complete_Level>() : nullptr) cl->ContinueRace();
  // This component sits on the manager's object, not on the bike, so its timer is restarted even
  // when no bike could continue.
  if (Graphics_Manger* g = gameObject()->getComponent<Graphics_Manger>()) g->ReInitializeFPS_Timer();
}

void Bike_Manager::loadMenu() { world().loadScene(kMenuScene); }

void Bike_Manager::BackToMain() {
  // Everything this object does comes before the load: outside a frame the
  // load replaces the scene at once, this object with it.
  if (theILDS) theILDS->openInGarage = false;
  resumeIfPaused();
  loadMenu();
}

// The flag is set before the load is requested, so the menu's components find it when they start;
// Splash_Manager skips the splash on it. Without a settings holder the menu still loads, but
// nothing tells it to open the garage.
void Bike_Manager::BackToGarage() {
  if (theILDS) theILDS->openInGarage = true;
  else engine::log_error("To open garage , start game from main menu !");
  resumeIfPaused();
  loadMenu();
}

}  // namespace game
