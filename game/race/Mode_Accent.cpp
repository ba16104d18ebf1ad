#include "game/race/Mode_Accent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/race/Race_Manager.h"

namespace game {

void Mode_Accent::reflect(engine::Reflector& r) {
  r.field("widgets", widgets);
  r.field("racing", racing);
  r.field("impossible", impossible);
  r.field("challenge", challenge);
}

engine::Color Mode_Accent::accent() const {
  const Race_Manager* rm = gameObject()->getComponent<Race_Manager>();
  if (!rm) return racing;
  switch (rm->currentMode) {
    case gameMode::Impossible: return impossible;
    case gameMode::Challenge: return challenge;
    default: return racing;
  }
}

void Mode_Accent::onStarted() {
  const engine::Color c = accent();
  for (const auto& w : widgets) {
    engine::GameObject* o = w.get();
    engine::Graphic* g = o ? o->getComponent<engine::Graphic>() : nullptr;
    if (!g) {
      engine::log_error("Mode_Accent on " + gameObject()->path() + ": a listed widget has no image or text");
      continue;
    }
    g->color = c;
  }
}

}  // namespace game
