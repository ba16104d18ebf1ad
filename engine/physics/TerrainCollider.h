// Heightfield terrain: a grid of heights centred on the object (static only).
#pragma once

#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class TerrainCollider : public Collider {
 public:
  int columns = 2;              // samples along x, >= 2
  int rows = 2;                 // samples along z, >= 2
  float cellSize = 1;           // m between samples
  std::vector<float> heights;   // m above the object, rows * columns, row-major (z outer, x inner)
  void reflect(Reflector& r) override;

 protected:
  Shape shape() const override { return Shape::Heightfield; }
  void buildShape(ColliderShape& out, const Vector3& scale, bool forDynamicBody) const override;
};

}  // namespace engine
