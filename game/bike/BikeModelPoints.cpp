#include "game/bike/BikeModelPoints.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/render/ModelLibrary.h"

namespace game {

void BikeModelPoints::Point::reflect(engine::Reflector& r) {
  r.field("node", node);
  r.field("target", target);
}

void BikeModelPoints::reflect(engine::Reflector& r) {
  r.field("model", model);
  r.field("origin", origin);
  r.field("points", points);
}

void BikeModelPoints::onCreated() { place(); }

bool BikeModelPoints::place() {
  std::string error;
  auto data = engine::ModelLibrary::get(model, error);
  if (!data) {
    engine::log_error("BikeModelPoints on " + gameObject()->path() + ": " + error);
    return false;
  }
  engine::GameObject* base = origin ? origin.get() : gameObject();
  bool all = true;
  for (const Point& p : points) {
    const int node = data->findNode(p.node);
    if (node < 0 || !p.target) {
      engine::log_error("BikeModelPoints on " + gameObject()->path() + ": " + engine::ModelLibrary::fileOf(model) +
                (node < 0 ? " has no attachment point '" + p.node + "'" : ": nothing to put on '" + p.node + "'"));
      all = false;
      continue;
    }
    p.target->transform().setPosition(base->transform().transformPoint(data->modelPosition(node)));
  }
  return all;
}

}  // namespace game
