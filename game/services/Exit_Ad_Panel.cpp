/*
 * Opens and closes the exit window, pairing each change with a monitoring call, and passes ad
 * clicks on to Exit_Ads. Unset handles are skipped.
 */
#include "game/services/Exit_Ad_Panel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "game/services/Exit_Ads.h"
#include "game/services/RaceMonitoring.h"
#include "game/services/Sprite_Saver.h"

namespace game {

void Exit_Ad_Panel::reflect(engine::Reflector& r) {
  r.field("window", window);
  r.field("adImage", adImage);
  r.field("exitAds", exitAds);
  r.operation("Show", [this] { Show(); });
  r.operation("Hide", [this] { Hide(); });
  r.operation("ClickAd", [this] { ClickAd(); });
}

void Exit_Ad_Panel::Show() {
  if (window) window->setActive(true);
  MonitoringController::StartView("ExitWindow");
  Sprite_Saver* saver = Sprite_Saver::instance();
  if (!saver) return;
  // Has to run before currentSprite is read on the next line, since the image takes its texture
  // from there.
  saver->getExitSprite();
  if (adImage) adImage->sprite = saver->currentSprite.texture;
}

void Exit_Ad_Panel::Hide() {
  // Tested before the window is deactivated; hiding an already hidden window therefore ends no
  // view.
  if (window && window->activeSelf()) MonitoringController::EndView("ExitWindow");
  if (window) window->setActive(false);
}

void Exit_Ad_Panel::ClickAd() {
  RaceMonitoring::LogButtonClick("ExitAd", "ExitWindow");
  if (exitAds) exitAds->ClickExitAd();
}

}  // namespace game
