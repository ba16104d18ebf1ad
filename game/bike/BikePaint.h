// The painted panels of a bike (tank, fairing, fenders...): the respray colour
// from the garage is laid on all of them at once. The rest of the bike (frame,
// engine, wheels, lamps) keeps its own colours.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class BikePaint : public engine::Component {
 public:
  // --- settings ---
  std::vector<engine::Handle<engine::MeshRenderer>> paintedParts;  // the renderers that take the respray colour

  // --- operations ---
  // Paints every painted part with the colour's red, green and blue (each part keeps its own alpha).
  void setColor(const engine::Color& colour);
  // The colour of the first painted part (white when the bike lists none).
  engine::Color color() const;

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
