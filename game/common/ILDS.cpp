/*
 * Keeps one settings object alive across scene loads and reachable through a static handle. An
 * instance created while the handle is empty claims it; a later one destroys its own object, so
 * myInstance keeps giving the values set earlier. Resprays are held in arrays that reflect does
 * not list.
 */
#include "game/common/ILDS.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

REDLINE_ENUM_NAMES(game::typeOfGraphicSettings, {"Low", 0}, {"High", 1})

namespace game {

engine::Handle<ILDS> ILDS::_instance;

void gameSettings::reflect(engine::Reflector& r) {
  r.field("graphicSettings", graphicSettings);
  r.field("bikeIndex", bikeIndex);
  r.field("levelChosen", levelChosen);
}

void ILDS::reflect(engine::Reflector& r) {
  r.field("settings", settings);
  r.field("openInGarage", openInGarage);
  r.field("shownSplashOnce", shownSplashOnce);
}

ILDS* ILDS::myInstance() { return _instance.get(); }

void ILDS::onCreated() {
  world().keepAcrossLoads(gameObject());
  if (_instance && _instance.get() != this) {
    // The copy that comes with a reloaded menu scene goes; the first one stays.
    world().destroy(gameObject());
    return;
  }
  _instance = this;
}

void ILDS::setBikePaint(int bike, const engine::Color& c) {
  if (bike < 0 || bike >= 4) return;
  paint_[bike] = c;
  painted_[bike] = true;
}

// On false, out is left untouched, so a caller can fill it with a default colour beforehand.
bool ILDS::bikePaint(int bike, engine::Color& out) const {
  if (bike < 0 || bike >= 4 || !painted_[bike]) return false;
  out = paint_[bike];
  return true;
}

void ILDS::ApplyGraphicSettings(int /*level*/) { engine::log_info("Did'nt applied graphic setttings"); }

}  // namespace game
