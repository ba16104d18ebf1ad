/*
 * Decides at start whether the splash runs, from two flags on the shared settings holder, and
 * swaps the menu for the splash by switching objects on and off. A timed sequence then reveals the
 * text and button and starts the audio. RemoveSplash swaps back and sets the flag that makes a
 * later start skip the splash.
 */
#include "game/menu/Splash_Manager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "game/common/ILDS.h"
#include "game/services/MonitoringController.h"

namespace game {

void Splash_Manager::reflect(engine::Reflector& r) {
  r.field("textTTB", textTTB);
  r.field("buttonTTB", buttonTTB);
  r.field("logoSwingTime", logoSwingTime, engine::Limits::nonNegative());
  r.field("mmAudio", mmAudio);
  r.field("splashOBJ", splashOBJ);
  r.field("otherOBJ", otherOBJ);
  r.field("theILDS", theILDS);
  r.operation("RemoveSplash", [this] { RemoveSplash(); });
}

void Splash_Manager::onStarted() {
  // Done before the early returns, so the text is off even when no splash runs.
  if (textTTB) textTTB->setActive(false);
  theILDS = ILDS::myInstance();
  if (!theILDS) {
    engine::log_error("splash: the menu scene has no settings holder; no splash");
    return;
  }
  if (theILDS->openInGarage || theILDS->shownSplashOnce) return;
  if (otherOBJ) otherOBJ->setActive(false);
  if (splashOBJ) splashOBJ->setActive(true);
  if (buttonTTB) buttonTTB->setActive(false);
  startSequence(logoSequence());
}

engine::Sequence Splash_Manager::logoSequence() {
  co_await engine::wait(logoSwingTime);
  if (textTTB) textTTB->setActive(true);
  if (buttonTTB) buttonTTB->setActive(true);
  if (mmAudio) mmAudio->play();
  MonitoringController::EndAppStartUp();
}

void Splash_Manager::RemoveSplash() {
  if (otherOBJ) otherOBJ->setActive(true);
  if (splashOBJ) splashOBJ->setActive(false);
  // Set on dismissal, not on showing: a splash that was never dismissed does not count as shown.
  if (theILDS) theILDS->shownSplashOnce = true;
}

bool Splash_Manager::showing() const { return splashOBJ && splashOBJ->activeInHierarchy(); }

}  // namespace game
