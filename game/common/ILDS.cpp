#include "game/common/ILDS.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"

REDLINE_ENUM_NAMES(game::typeOfGraphicSettings, {"Low", 0}, {"High", 1})

namespace game {

engine::Handle<ILDS> ILDS::_instance;

void gameSettings::reflect(engine::Reflector& r) {
  r.field("graphicSettings", graphicSettings);
  r.field("bikeIndex", bikeIndex);
  r.field("levelChosen", levelChosen);
  r.field("anyBike", anyBike);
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
  for (int b = 0; b < kBikeCount; ++b) painted_[b] = readPaint(engine::Prefs::instance(), b, paint_[b]);
}

void ILDS::setBikePaint(int bike, const engine::Color& c) {
  if (bike < 0 || bike >= 4) return;
  // The copy holds what the store can hold (#RRGGBB), so both read back alike.
  auto byte = [](float v) { return std::lround((std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f) * 255) / 255.0f; };
  paint_[bike] = engine::Color{byte(c.r), byte(c.g), byte(c.b), 1};
  painted_[bike] = true;
  writePaint(engine::Prefs::instance(), bike, c);
}

// On false, out is left untouched, so a caller can fill it with a default colour beforehand.
bool ILDS::bikePaint(int bike, engine::Color& out) const {
  if (bike < 0 || bike >= 4 || !painted_[bike]) return false;
  out = paint_[bike];
  return true;
}

bool ILDS::paintOf(int bike, engine::Color& out) {
  if (const ILDS* h = myInstance()) return h->bikePaint(bike, out);
  return readPaint(engine::Prefs::instance(), bike, out);
}

void ILDS::ApplyGraphicSettings(int /*level*/) { engine::log_info("Did'nt applied graphic setttings"); }

}  // namespace game
