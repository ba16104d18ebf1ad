/*
 * Turns the object tree under a path into its ordered node list, and draws that list for
 * authoring. collectNodes discards the old list, flattens the tree with an explicit stack, then
 * renames and turns the objects themselves; drawPath only reads the result and hands each line
 * segment to the caller's sink.
 */
#include "game/ai/AI_Path.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/ai/Node_Speed_Info.h"

namespace game {

using engine::Color;
using engine::Vector3;

void AI_Path::reflect(engine::Reflector& r) {
  r.field("lineColor", lineColor);
  r.field("nodes", nodes);
}

void AI_Path::collectNodes() {
  std::vector<engine::GameObject*> walk;
  std::vector<engine::GameObject*> open{gameObject()};
  while (!open.empty()) {
    engine::GameObject* o = open.back();
    open.pop_back();
    walk.push_back(o);
    const auto& kids = o->children();
    // Pushed in reverse so that the first child is popped first: children A (holding A1) and B
    // come out as A, A1, B.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) open.push_back(*it);
  }
  nodes.clear();
  // Entry 0 of the walk is the path's own object, so walk[1] becomes Node_0.
  for (size_t i = 1; i < walk.size(); ++i) {
    walk[i]->setName("Node_" + std::to_string(i - 1));
    nodes.emplace_back(walk[i]);
  }
  for (size_t i = 0; i + 1 < walk.size(); ++i) {
    const Vector3 at = walk[i]->transform().position();
    const Vector3 to = walk[i + 1]->transform().position();
    // Two objects at one spot give no direction to face, so the first keeps its rotation.
    if ((to - at).magnitude() > 1e-4f) walk[i]->transform().lookAt(to);
  }
}

void AI_Path::drawPath(const LineSink& line) const {
  static const Color kBrake{1, 0, 0, 1};
  static const Color kBoost{0, 1, 0, 1};
  constexpr int kSegments = 12;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i]) continue;
    const Vector3 p = nodes[i]->transform().position();
    if (i + 1 < nodes.size() && nodes[i + 1]) line(p, nodes[i + 1]->transform().position(), lineColor);
    if (i == 0) continue;
    Color c = lineColor;
    if (const auto* info = nodes[i]->getComponent<Node_Speed_Info>())
      c = info->operation == Node_Speed_Info::typeOfSpeed::Decrease ? kBrake : kBoost;
    // A wire sphere: one circle in each of the three planes.
    for (int axis = 0; axis < 3; ++axis) {
      auto at = [&](int k) {
        const float a = 2 * 3.14159265f * static_cast<float>(k) / kSegments;
        const float u = kNodeSphereRadius * std::cos(a), v = kNodeSphereRadius * std::sin(a);
        if (axis == 0) return p + Vector3{u, v, 0};
        if (axis == 1) return p + Vector3{u, 0, v};
        return p + Vector3{0, u, v};
      };
      // Steps of 30 degrees; at(12) comes back to at(0) and closes the circle.
      for (int k = 0; k < kSegments; ++k) line(at(k), at(k + 1), c);
    }
  }
}

}  // namespace game
