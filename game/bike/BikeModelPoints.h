// Puts the bike's working points (grips, pegs, brake lamp, exhaust outlet...)
// where its model's attachment points are, when the bike first comes to life,
// so the rider's hands and feet, the lamp and the exhaust smoke follow the
// model rather than numbers in the prefab. The colliders are not moved.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

namespace game {

class BikeModelPoints : public engine::Component {
 public:
  // One object placed on one attachment point.
  struct Point {
    std::string node;                           // the model's attachment point ("PegR")
    engine::Handle<engine::GameObject> target;  // the object put there
    void reflect(engine::Reflector& r);
  };

  // --- settings ---
  std::string model;                          // the bike's model under content/models ("bikes/Enduro")
  engine::Handle<engine::GameObject> origin;  // the object the model's origin sits on (MainBody)
  std::vector<Point> points;                  // what goes where

  void reflect(engine::Reflector& r) override;
  void onCreated() override;
  // Places every target; false (one error line logged) when the model or a point is missing.
  bool place();
};

}  // namespace game
