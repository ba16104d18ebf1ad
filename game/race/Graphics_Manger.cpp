/*
 * Keeps a running average of the real frame time and compares it with a limit while a race runs.
 * onFrame drives the watch, which pauses the game and shows the prompt; the prompt's buttons lead
 * to HideFPS_Window or ConfirmLowSettings, and each sets a flag that stops further automatic
 * prompts. timer delays the watch after a start, a dismissal or a continue.
 */
#include "game/race/Graphics_Manger.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/render/RenderSettings.h"
#include "game/common/ILDS.h"
#include "game/common/PrefsKeys.h"
#include "game/race/Bike_Manager.h"
#include "game/race/Race_Manager.h"

REDLINE_ENUM_NAMES(game::typeOfMods, {"Impossible", 0}, {"Challenge", 1})

namespace game {

void Graphics_Manger::reflect(engine::Reflector& r) {
  r.field("theILDS", theILDS);
  r.field("highGraphicsObjs", highGraphicsObjs);
  r.field("lowGraphicsObjs", lowGraphicsObjs);
  r.field("currentMode", currentMode);
  r.field("deltaTime", deltaTime);
  r.field("atLowSettings", atLowSettings);
  r.field("FPS_WarningWindow", FPS_WarningWindow);
  r.field("startTimer", startTimer);
  r.field("timer", timer);
  r.field("dontShowPromptAgain", dontShowPromptAgain);
  r.field("theRM", theRM);
  r.operation("FPS_Graphics_Switch", [this] { FPS_Graphics_Switch(); });
  r.operation("HideFPS_Window", [this] { HideFPS_Window(); });
  r.operation("ConfirmLowSettings", [this] { ConfirmLowSettings(); });
  r.operation("ReInitializeFPS_Timer", [this] { ReInitializeFPS_Timer(); });
}

void Graphics_Manger::onStarted() {
  theILDS = ILDS::myInstance();
  if (!theILDS) theILDS = world().findObjectOfType<ILDS>();
  dontShowPromptAgain = engine::Prefs::instance().getInt(keys::kHideLowFpsPrompt) == 1;
  if (!theILDS) engine::log_info("Could'nt update graphics as ILDS was not found!");
  if (FPS_WarningWindow) FPS_WarningWindow->setActive(false);
  timer = startTimer;
  theRM = gameObject()->getComponent<Race_Manager>();
  theBM_ = gameObject()->getComponent<Bike_Manager>();
  // With either one absent, FPS_Graphics_Switch still averages but returns before it can prompt.
  if (!theRM || !theBM_)
    engine::log_error("Graphics_Manger on " + gameObject()->path() +
                      ": needs a Race_Manager and a Bike_Manager on its object; the frame-rate watch is off");
}

void Graphics_Manger::onFrame() { FPS_Graphics_Switch(); }

void Graphics_Manger::FPS_Graphics_Switch() {
  const engine::Time& t = time();
  // Moves a tenth of the way to the newest frame, so one hitch does not prompt: from 0.02 s, a
  // 0.12 s frame gives 0.03 s, about 33 frames per second. Unscaled time keeps slow motion from
  // distorting the rate.
  deltaTime += (t.unscaledDeltaTime - deltaTime) * kAverageFactor;
  if (!theRM || !theBM_ || !theRM->raceStarted) return;
  // Once the prompt is up the game is paused: nothing more to watch until it goes.
  if (theBM_->gamePaused || (FPS_WarningWindow && FPS_WarningWindow->activeInHierarchy())) return;
  // The watch starts startTimer s into a race (and after a continue or a
  // dismissal), so the first frames of a level do not count. F12 asks for the
  // prompt at once.
  if (timer > 0) timer = std::max(0.0f, timer - t.unscaledDeltaTime);
  const bool forced = engine::Input::instance().getKeyDown("f12");
  // The first test avoids dividing by zero. The limit of 17 per second is an average of about
  // 0.059 s.
  const bool slow = deltaTime > 0 && 1.0f / deltaTime <= kLowFramesPerSecond;
  // F12 skips the delay, the player's refusal and the low-settings flag, but not the checks above
  // for a running, unpaused race.
  if (!forced && (!slow || timer > 0 || dontShowPromptAgain || atLowSettings)) return;
  engine::log_info("FPS too low , need to apply low graphics !");
  theBM_->PauseGame(true);
  if (FPS_WarningWindow) FPS_WarningWindow->setActive(true);
}

void Graphics_Manger::HideFPS_Window() {
  dontShowPromptAgain = true;
  // The member covers this scene; the stored 1 is what onStarted reads in later ones.
  engine::Prefs::instance().setInt(keys::kHideLowFpsPrompt, 1);
  timer = startTimer;
  if (FPS_WarningWindow) FPS_WarningWindow->setActive(false);
}

void Graphics_Manger::ConfirmLowSettings() {
  switch (currentMode) {
    case typeOfMods::Challenge:
      atLowSettings = true;
      // Fog goes off in every RenderSettings found, since a scene may hold more than one.
      for (engine::RenderSettings* rs : world().findObjectsOfType<engine::RenderSettings>()) rs->fog = false;
      break;
    case typeOfMods::Impossible:
      atLowSettings = true;
      for (auto& o : highGraphicsObjs)
        if (o) o->setActive(false);
      for (auto& o : lowGraphicsObjs)
        if (o) o->setActive(true);
      break;
  }
  // The quality level and the stored choice apply to both modes; only the scenery or fog step
  // differs.
  engine::RenderSettings::setQualityLevel(0);
  if (theILDS) theILDS->ApplyGraphicSettings(0);
  engine::Prefs::instance().setInt(keys::kGraphicsLow, 1);
}

// ContinueRace calls this, so the frames around the bike's return fall within the delay.
void Graphics_Manger::ReInitializeFPS_Timer() { timer = startTimer; }

}  // namespace game
