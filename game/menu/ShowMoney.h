// The coin counter: a text that shows the integer under a store key (the coin
// balance by default) and refreshes it every frame, so every writer of the
// balance shows up on the next frame.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Text;
}

namespace game {

class ShowMoney : public engine::Component {
 public:
  // --- settings (the scene) ---
  std::string playerPrefName = "PL_Money";  // store key whose integer is shown

  // --- run-time state ---
  engine::Handle<engine::Text> thisTxt;     // the text on this object (found at start)

  // Pays a reward of 10000 coins to the balance.
  void IncreaseCash();

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  int shown_ = 0;            // value on screen
  bool written_ = false;     // the text was written at least once
};

}  // namespace game
