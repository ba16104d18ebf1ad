// On an opponent's bike: paints the rider once at start, in `mainColor` or,
// with `randomizeColor`, in a colour drawn at random (r, g, b in that order,
// each uniform in 0..1, alpha 1). The paint goes on the bike's painted panels
// (its BikePaint) and on every renderer of `colMat`.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class AI_Color_Picker : public engine::Component {
 public:
  // --- settings ---
  bool randomizeColor = false;                                // draw a random colour instead of mainColor
  engine::Color mainColor{1, 1, 1, 1};                        // the rider's colour
  std::vector<engine::Handle<engine::MeshRenderer>> colMat;   // the renderers that carry the colour

  // --- run-time state ---
  engine::Color shownColor{1, 1, 1, 1};  // the colour given at start (read by the name plate and the HUD)

  void reflect(engine::Reflector& r) override;
  void onStarted() override;
};

}  // namespace game
