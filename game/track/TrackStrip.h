// A strip of riding surface laid along a centre line, with a bank angle, a
// width and a tint at each point: banked curves, climbs, kickers and narrow
// planks, without the steps that rolled boxes leave at their joints. The line
// can be broken into runs (a jump's gap, the joint where the track narrows
// onto a plank). At start-up it builds one smooth mesh (for every run the top,
// both side walls down to the base and the two end caps) for the MeshRenderer
// and the MeshCollider on its object.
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
  std::vector<float> widths;            // m across the top at each point, > 0; missing ones are `width`
  std::vector<engine::Color> colors;    // vertex tint at each point; missing ones are white
  std::vector<int> breaks;              // indices of points that start a new run (no surface from the point before)
  std::vector<float> bases;             // m, local height the side walls reach down to at each point; missing ones are baseY
  float width = 8;                      // m, across the top, > 0
  float baseY = 0;                      // m, local height the side walls reach down to
  float uvMetres = 4;                   // m of surface per texture repeat, > 0

  void reflect(engine::Reflector& r) override;
  void onCreated() override;

  // The surface as built from the fields (empty when there are fewer than two
  // points). With `pointOf`, each vertex's entry there is the index of the
  // point it was laid at.
  engine::MeshData build(std::vector<int>* pointOf = nullptr) const;
};

}  // namespace game
