// A strip of riding surface laid along a centre line, with a bank angle at each
// point: banked curves and the straights that lead into them, without the
// steps that rolled boxes leave at their joints. At start-up it builds one
// smooth mesh (the top, both side walls down to the base and the two end caps)
// for the MeshRenderer and the MeshCollider on its object.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
struct MeshData;
}

namespace game {

class TrackStrip : public engine::Component {
 public:
  std::vector<engine::Vector3> points;  // m, local centre line of the top, in riding order (at least 2)
  std::vector<float> banks;             // deg at each point, + lifts the left edge; missing ones are 0
  float width = 8;                      // m, across the top, > 0
  float baseY = 0;                      // m, local height the side walls reach down to
  float uvMetres = 4;                   // m of surface per texture repeat, > 0

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

  // The surface as built from the fields (empty when there are fewer than two points).
  engine::MeshData build() const;
};

}  // namespace game
