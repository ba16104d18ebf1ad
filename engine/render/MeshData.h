// Triangle meshes in memory: the procedural shapes of the scene files and the
// meshes game code builds at run time (skid marks, track pieces).
//
// Winding: triangles are clockwise seen from their front (the side the
// normal points to), as usual in a left-handed world.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct MeshData {
  std::vector<Vector3> vertices;   // m, local positions
  std::vector<Vector3> normals;    // unit, local; one per vertex or empty
  std::vector<Vector3> tangents;   // unit, local; one per vertex or empty (xyz of the tangent)
  std::vector<Vector2> uvs;        // texture coordinates 0..1 (repeat beyond); one per vertex or empty
  std::vector<Color> colors;       // vertex colours with alpha; one per vertex or empty (white)
  std::vector<uint32_t> triangles; // three vertex indices per triangle

  void clear();
  // Whether every per-vertex list is empty or matches `vertices` and every index is in range.
  bool valid() const;
  // Face-weighted smooth normals from the triangles.
  void recalculateNormals();
  // Centre and half size of the box around the vertices.
  void bounds(Vector3& centre, Vector3& halfSize) const;
};

// Which axis a round shape (cylinder, capsule) runs along.
enum class ShapeAxis : int { X = 0, Y = 1, Z = 2 };

namespace meshes {

// A box of `size` (m) centred on the origin.
MeshData box(const Vector3& size);
// A cylinder of `radius` and `height` (m) along `axis`, with `segments` sides (>= 3).
MeshData cylinder(float radius, float height, int segments, ShapeAxis axis = ShapeAxis::Y);
// A UV sphere of `radius` (m), `segments` around (>= 3), `segments / 2` rings.
MeshData sphere(float radius, int segments);
// A capsule of `radius` and total `height` (m) along `axis`.
MeshData capsule(float radius, float height, int segments, ShapeAxis axis = ShapeAxis::Y);
// A wedge of `size` (m): the bottom is size.x by size.z, the slope climbs from
// height 0 at -z to size.y at +z; the origin is the centre of the bottom face.
MeshData ramp(const Vector3& size);
// A flat quad on the xz plane, size.x by size.z, facing up, tiling uvs by metres / uvMetres.
MeshData plane(const Vector2& size, float uvMetres = 0);

}  // namespace meshes

}  // namespace engine
