#include "game/menu/ShowMoney.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Text.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"

namespace game {

void ShowMoney::reflect(engine::Reflector& r) {
  r.field("playerPrefName", playerPrefName);
  r.operation("IncreaseCash", [this] { IncreaseCash(); });
}

void ShowMoney::onStarted() { thisTxt = gameObject()->getComponent<engine::Text>(); }

void ShowMoney::onFrame() {
  if (!thisTxt) return;
  const int v = engine::Prefs::instance().getInt(playerPrefName);
  // The text is rebuilt only when the balance changed: no string per frame.
  if (written_ && v == shown_) return;
  shown_ = v;
  // A balance of 0 equals the cache's starting value, so this flag is what lets the first 0 reach
  // the screen.
  written_ = true;
  thisTxt->text = std::to_string(v);
}

void ShowMoney::IncreaseCash() {
  payReward(engine::Prefs::instance(), 10000);
}

}  // namespace game
