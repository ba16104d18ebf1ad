/*
 * Checks a grid of height samples, copies it into the output, then builds a Bullet heightfield
 * over that copy, scaled and lifted so heights count from the object.
 */
#include "engine/physics/TerrainCollider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

void TerrainCollider::reflect(Reflector& r) {
  reflectCommon(r);
  r.field("columns", columns, Limits::between(2, 4096));
  r.field("rows", rows, Limits::between(2, 4096));
  r.field("cellSize", cellSize, Limits::positive());
  r.field("heights", heights);
}

void TerrainCollider::buildShape(ColliderShape& out, const Vector3& scale, bool) const {
  // The negated test also rejects a NaN cellSize; passing guarantees at least four heights, so lo
  // and hi can be dereferenced.
  if (columns < 2 || rows < 2 || heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows) ||
      !(cellSize > 0)) {
    log_error("TerrainCollider on " + gameObject()->path() + ": needs columns >= 2, rows >= 2, cellSize > 0 and " +
              "rows * columns heights, got " + std::to_string(heights.size()));
    return;
  }
  // Bullet keeps a pointer to the samples, not a copy, so this vector must outlive the shape
  // without reallocating.
  out.heights = heights;
  auto [lo, hi] = std::minmax_element(out.heights.begin(), out.heights.end());
  // Flat ground still gets a thin range: heights all 2 give 2 to 2.001.
  const float minH = *lo, maxH = std::max(*hi, *lo + 1e-3f);
  auto terrain = std::make_unique<Padded<btHeightfieldTerrainShape>>(columns, rows, out.heights.data(), minH, maxH, 1, false);
  // Bullet spaces samples one unit apart, so cellSize goes into the x and z scale.
  terrain->setLocalScaling(btVector3(cellSize * std::fabs(scale.x), std::fabs(scale.y), cellSize * std::fabs(scale.z)));
  // Bullet centres the shape on the middle of its height range; heights are above the object.
  out.offset.setOrigin(btVector3(0, 0.5f * (minH + maxH) * std::fabs(scale.y), 0));
  out.shape = std::move(terrain);
  out.volume = 0;
}

}  // namespace engine
