// Keeps its object alive across scene loads. A scene loaded twice that holds
// one leaves two: it does not look for copies.
#pragma once

#include "engine/core/Component.h"

namespace game {

class PersistentObject : public engine::Component {
 public:
  void onCreated() override;
};

}  // namespace game
