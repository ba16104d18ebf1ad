// The path an opponent rides: its child objects are the nodes, in riding
// order, named "Node_0", "Node_1", ... A node may carry a Node_Speed_Info
// (brake or boost). Racing levels built from a track recipe get their nodes
// from the recipe's racing line (LevelBuilder) unless the scene lists them.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace game {

class AI_Path : public engine::Component {
 public:
  static constexpr float kNodeSphereRadius = 1.5f;  // m, radius of the node marks in the authoring view

  // --- settings ---
  engine::Color lineColor{1, 1, 0, 1};                   // colour of the path lines (and plain node marks) in the authoring view
  std::vector<engine::Handle<engine::GameObject>> nodes;  // the nodes in riding order; node k is named "Node_" + k

  // The authoring walk: rebuilds `nodes` from every object under the path in
  // depth-first order, renames them "Node_0", "Node_1", ... and turns each
  // object of the walk (the path's own included) to face the next one.
  void collectNodes();

  // The authoring drawing: a line from each node to the next, and a wire
  // sphere (three circles) at every node but the first — red for a brake
  // node, green for a boost node, lineColor for a plain one.
  using LineSink = std::function<void(const engine::Vector3&, const engine::Vector3&, const engine::Color&)>;
  void drawPath(const LineSink& line) const;

  void reflect(engine::Reflector& r) override;
};

}  // namespace game
