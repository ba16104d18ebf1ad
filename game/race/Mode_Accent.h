// The level screens' accent of their mode, as the menu gives each mode its
// colour (Racing red, Impossible blue, Challenge green): when the level
// starts, every listed widget's image or text takes the accent of the race
// manager's mode on the same object. The level manager's prefab lists the
// labels it tints (scripts/make-level-ui).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class Mode_Accent : public engine::Component {
 public:
  // --- settings (the scene) ---
  std::vector<engine::Handle<engine::GameObject>> widgets;  // the widgets tinted; each has an Image or a Text
  engine::Color racing = {0.88f, 0.24f, 0.2f, 1};           // the Racing accent
  engine::Color impossible = {0.22f, 0.5f, 0.95f, 1};       // the Impossible accent
  engine::Color challenge = {0.2f, 0.72f, 0.38f, 1};        // the Challenge accent

  // The accent of the race manager's mode (Racing's without a race manager).
  engine::Color accent() const;

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
};

}  // namespace game
