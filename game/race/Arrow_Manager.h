// A row of guidance arrows on the track that light up one after another in a
// loop: each stays lit for timeGlow seconds of game time (so a pause freezes
// the row), then the next one takes the glowing material.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Material.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class Arrow_Manager : public engine::Component {
 public:
  // --- fields, in declaration order (scene settings and run-time state) ---
  std::vector<engine::Handle<engine::MeshRenderer>> allArrows;  // the arrows, in lighting order
  int32_t currentArrow = 0;                         // index of the lit arrow
  engine::Handle<engine::MeshRenderer> glowArrow;   // the lit arrow
  float timeGlow = 1.0f;                            // s of game time each arrow stays lit, >= 0
  float tempTimer = 0;                              // s left for the lit arrow (timeGlow at start)
  engine::Material glowingMat;                      // material of the lit arrow
  engine::Material normalMat;                       // material of the others

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
  void onFrame() override;

 private:
  int32_t shownArrow_ = -1;  // the arrow that wears glowingMat now; -1 before the first frame
};

}  // namespace game
