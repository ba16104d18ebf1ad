// The boot scene's start: after TIME_LOAD_HOMESCENE seconds of game time it
// loads the menu scene, which replaces the boot scene when it is ready.
#pragma once

#include "engine/core/Component.h"

namespace game {

class Init : public engine::Component {
 public:
  static constexpr float TIME_LOAD_HOMESCENE = 2.0f;  // s of game time the boot scene shows

  void reflect(engine::Reflector& r) override;
  void onStarted() override;

 private:
  engine::Sequence loadHome();
};

}  // namespace game
