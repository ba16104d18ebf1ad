// On each garage bike: which of its parts carry the paint that the garage's
// respray sets. The first part's material colour is the bike's paint.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class MeshRenderer;
}

namespace game {

struct bikeStats {
  engine::Handle<engine::MeshRenderer> mainColorMat;                // the part whose colour is the paint
  std::vector<engine::Handle<engine::MeshRenderer>> paintedParts;   // other parts painted the same
  void reflect(engine::Reflector& r);
};

class Garage_Manager_BikeStats : public engine::Component {
 public:
  // --- settings (the scene) ---
  bikeStats Info;  // the paint's parts

  // The paint colour (white when the bike names no painted part).
  engine::Color paint() const;
  // Paints every part of the paint with `c`.
  void setPaint(const engine::Color& c);

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
