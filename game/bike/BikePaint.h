// The painted panels of a bike (tank, fairing, fenders...): the respray colour
// from the garage is laid on all of them at once. The panels are the
// renderers listed in `paintedParts` and every renderer of the bike whose
// material is named `paintMaterial` (the bike models' "paint"). The rest of
// the bike (frame, engine, wheels, lamps) keeps its own colours.
#pragma once

#include <string>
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
  std::vector<engine::Handle<engine::MeshRenderer>> paintedParts;  // renderers that take the respray colour
  std::string paintMaterial = "paint";  // renderers of the bike with a material of this name take it too ("" = none)

  // --- operations ---
  // Paints every painted part with the colour's red, green and blue (each part keeps its own alpha).
  void setColor(const engine::Color& colour);
  // The colour of the first painted part (white when the bike has none).
  engine::Color color() const;
  // Every renderer that takes the respray colour.
  std::vector<engine::MeshRenderer*> parts() const;

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

 private:
  // Finds the renderers of the bike whose material is `paintMaterial`, once.
  void gather() const;
  // Every painted renderer: the listed ones, then the ones found by material name.
  template <class F>
  void forEachPart(F f) const;
  mutable std::vector<engine::Handle<engine::MeshRenderer>> named_;  // found by material name
  mutable bool gathered_ = false;                                    // the bike's renderers were looked through
};

}  // namespace game
