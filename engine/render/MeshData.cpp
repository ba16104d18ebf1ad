/*
 * Checks and measures triangle meshes and builds the procedural shapes. Flat-sided shapes are put
 * together from quad and tri, which give each face its own vertices and therefore hard edges.
 * Round shapes start as a lathe surface about y, get their normals from the calling function, and
 * cylinder and capsule are finally turned onto the wanted axis. The helpers append to the lists in
 * step, so every per-vertex list must keep the same length as the vertices.
 */
#include "engine/render/MeshData.h"

#include <cmath>

namespace engine {

// Vector clear keeps the capacity, so a mesh that is refilled often need not allocate again.
void MeshData::clear() {
  vertices.clear();
  normals.clear();
  tangents.clear();
  uvs.clear();
  colors.clear();
  triangles.clear();
}

bool MeshData::valid() const {
  size_t n = vertices.size();
  auto ok = [n](size_t m) { return m == 0 || m == n; };
  if (!ok(normals.size()) || !ok(tangents.size()) || !ok(uvs.size()) || !ok(colors.size())) return false;
  if (triangles.size() % 3 != 0) return false;
  for (uint32_t i : triangles)
    if (i >= n) return false;
  return true;
}

// Replaces any existing normals. The cross product is left unnormalised while summing: its length
// is twice the triangle's area, so large faces pull a shared vertex's normal more than small ones.
void MeshData::recalculateNormals() {
  normals.assign(vertices.size(), Vector3::zero());
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    // Triangles with an index out of range are skipped, so this can run on a mesh that valid would
    // reject.
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    Vector3 n = Vector3::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) n = n.normalized();
}

void MeshData::bounds(Vector3& centre, Vector3& halfSize) const {
  if (vertices.empty()) {
    centre = halfSize = Vector3::zero();
    return;
  }
  // Starting from a real vertex rather than zero keeps the origin out of the box: x values 2 and 6
  // give centre 4 and half size 2.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const auto& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  centre = (lo + hi) * 0.5f;
  halfSize = (hi - lo) * 0.5f;
}

namespace meshes {

namespace {

// Appends a quad a-b-c-d (clockwise seen from the front) with one normal.
void quad(MeshData& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Vector2 uvScale = {1, 1}) {
  // Indices are offset by the vertices already present, so faces can be appended one after
  // another.
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  // For clockwise corners in a left-handed world this cross product points to the front; reversing
  // the corner order would flip both normal and winding.
  Vector3 n = Vector3::cross(b - a, c - a).normalized();
  Vector3 t = (b - a).normalized();
  for (const Vector3& v : {a, b, c, d}) {
    m.vertices.push_back(v);
    m.normals.push_back(n);
    m.tangents.push_back(t);
  }
  // u grows from a to b, the direction of the tangent, and v grows from d to a. Callers pick the
  // first corner to decide how the texture lies.
  m.uvs.push_back({0, uvScale.y});
  m.uvs.push_back({uvScale.x, uvScale.y});
  m.uvs.push_back({uvScale.x, 0});
  m.uvs.push_back({0, 0});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles.push_back(base + i);
}

// One triangle with its own flat normal; corners must be clockwise seen from the front, as for
// quad.
void tri(MeshData& m, const Vector3& a, const Vector3& b, const Vector3& c) {
  uint32_t base = static_cast<uint32_t>(m.vertices.size());
  Vector3 n = Vector3::cross(b - a, c - a).normalized();
  Vector3 t = (b - a).normalized();
  for (const Vector3& v : {a, b, c}) {
    m.vertices.push_back(v);
    m.normals.push_back(n);
    m.tangents.push_back(t);
  }
  m.uvs.push_back({0, 0});
  m.uvs.push_back({1, 0});
  m.uvs.push_back({0.5f, 1});
  for (uint32_t i : {0u, 1u, 2u}) m.triangles.push_back(base + i);
}

// Maps a shape built along y onto `axis`.
Vector3 toAxis(const Vector3& v, ShapeAxis axis) {
  // Both cases are true rotations, not mirrorings, so clockwise triangles stay clockwise. Merely
  // swapping two coordinates would turn the shape inside out.
  switch (axis) {
    case ShapeAxis::X: return {v.y, -v.x, v.z};
    case ShapeAxis::Z: return {v.x, -v.z, v.y};
    case ShapeAxis::Y: break;
  }
  return v;
}

// Positions, normals and tangents must turn together or the lighting would no longer fit the
// shape.
void orient(MeshData& m, ShapeAxis axis) {
  if (axis == ShapeAxis::Y) return;
  for (auto& v : m.vertices) v = toAxis(v, axis);
  for (auto& n : m.normals) n = toAxis(n, axis);
  for (auto& t : m.tangents) t = toAxis(t, axis);
}

// A surface of revolution about y: rings of (radius, y) from bottom to top.
MeshData lathe(const std::vector<Vector2>& profile, int segments) {
  // No normals are written here: the caller must add one per vertex. The profile must run from
  // bottom to top, or the triangles face inwards.
  MeshData m;
  segments = std::max(segments, 3);
  int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    // The <= doubles the first vertex of a ring at its end, so u can reach 1 at the seam instead
    // of jumping back to 0.
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      float c = std::cos(a), sn = std::sin(a);
      m.vertices.push_back({profile[r].x * c, profile[r].y, profile[r].x * sn});
      m.uvs.push_back({static_cast<float>(s) / segments, rings > 1 ? static_cast<float>(r) / (rings - 1) : 0});
      m.tangents.push_back({-sn, 0, c});
    }
  }
  int stride = segments + 1;
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a and b lie on the lower ring, c and d above them. With 8 segments the stride is 9, so r =
      // 1, s = 0 gives a = 9, b = 10, c = 18, d = 19.
      uint32_t a = r * stride + s, b = a + 1, c = a + stride, d = c + 1;
      // Angle grows from +x towards +z: seen from outside this runs right to left, so a, c, d is clockwise.
      m.triangles.insert(m.triangles.end(), {a, c, d, a, d, b});
    }
  return m;
}

}  // namespace

MeshData box(const Vector3& size) {
  MeshData m;
  float x = size.x / 2, y = size.y / 2, z = size.z / 2;
  // Each face listed clockwise as seen from outside.
  quad(m, {-x, y, -z}, {-x, y, z}, {x, y, z}, {x, y, -z}, {size.x, size.z});     // top
  quad(m, {-x, -y, z}, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {size.x, size.z}); // bottom
  // On the four side faces u follows the horizontal edge and v goes up, one repeat per metre: a
  // front 2 m wide and 1 m high has uvs up to (2, 1).
  quad(m, {x, y, z}, {-x, y, z}, {-x, -y, z}, {x, -y, z}, {size.x, size.y});     // front (+z)
  quad(m, {-x, y, -z}, {x, y, -z}, {x, -y, -z}, {-x, -y, -z}, {size.x, size.y}); // back (-z)
  quad(m, {x, y, -z}, {x, y, z}, {x, -y, z}, {x, -y, -z}, {size.z, size.y});     // right (+x)
  quad(m, {-x, y, z}, {-x, y, -z}, {-x, -y, -z}, {-x, -y, z}, {size.z, size.y}); // left (-x)
  return m;
}

MeshData cylinder(float radius, float height, int segments, ShapeAxis axis) {
  // The caps use this count as well as lathe, so it is clamped before either.
  segments = std::max(segments, 3);
  float h = height / 2;
  MeshData m = lathe({{radius, -h}, {radius, h}}, segments);
  // Must run before the caps are added, while the mesh holds only side vertices; these normals
  // point straight out from the y axis.
  for (auto& v : m.vertices) m.normals.push_back(Vector3(v.x, 0, v.z).normalized());
  // Caps as fans.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? h : -h;
    Vector3 n = cap ? Vector3::up() : Vector3::down();
    // Caps get their own centre and rim vertices, since the side's rim normals point sideways.
    // With 8 segments that is 18 side vertices and 10 per cap, 38 in all.
    uint32_t centre = static_cast<uint32_t>(m.vertices.size());
    m.vertices.push_back({0, y, 0});
    m.normals.push_back(n);
    m.tangents.push_back(Vector3::right());
    m.uvs.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      m.vertices.push_back({radius * std::cos(a), y, radius * std::sin(a)});
      m.normals.push_back(n);
      m.tangents.push_back(Vector3::right());
      m.uvs.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a = centre + 1 + s, b = a + 1;
      // Seen from above the angle runs counter-clockwise, so centre, b, a is clockwise.
      if (cap) m.triangles.insert(m.triangles.end(), {centre, b, a});
      else m.triangles.insert(m.triangles.end(), {centre, a, b});
    }
  }
  orient(m, axis);
  return m;
}

MeshData sphere(float radius, int segments) {
  segments = std::max(segments, 3);
  int rings = std::max(segments / 2, 2);
  std::vector<Vector2> profile;
  // Steps the latitude from the south pole to the north pole. 16 segments give 8 bands and 9
  // profile points.
  for (int r = 0; r <= rings; ++r) {
    float a = -kPi / 2 + kPi * r / rings;
    profile.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  MeshData m = lathe(profile, segments);
  // The sphere is centred on the origin, so a vertex's direction is also its normal.
  for (auto& v : m.vertices) m.normals.push_back(v.normalized());
  return m;
}

MeshData capsule(float radius, float height, int segments, ShapeAxis axis) {
  segments = std::max(segments, 3);
  int half = std::max(segments / 4, 2);
  // Half the length of the straight part: height 2 and radius 0.5 give 0.5. A height below twice
  // the radius gives 0, and the shape becomes a sphere that keeps its radius.
  float body = std::max(height / 2 - radius, 0.0f);
  std::vector<Vector2> profile;
  // Remembers for each ring the centre of its hemisphere, which the normals below need.
  std::vector<float> centreY;
  for (int r = 0; r <= half; ++r) {
    float a = -kPi / 2 + (kPi / 2) * r / half;
    profile.push_back({radius * std::cos(a), -body + radius * std::sin(a)});
    centreY.push_back(-body);
  }
  // The upper half starts with its own equator ring; the band between the two equators forms the
  // straight side.
  for (int r = 0; r <= half; ++r) {
    float a = (kPi / 2) * r / half;
    profile.push_back({radius * std::cos(a), body + radius * std::sin(a)});
    centreY.push_back(body);
  }
  MeshData m = lathe(profile, segments);
  int stride = segments + 1;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const Vector3& v = m.vertices[i];
    // lathe writes stride vertices per ring, so i / stride is the ring: with 8 segments, vertex 20
    // is on ring 2. Measuring from that ring's centre makes the normals level along the straight
    // side.
    m.normals.push_back(Vector3(v.x, v.y - centreY[i / stride], v.z).normalized());
  }
  orient(m, axis);
  return m;
}

MeshData ramp(const Vector3& size) {
  MeshData m;
  // y is the full height, unlike x and z, because the origin sits on the bottom face.
  float x = size.x / 2, y = size.y, z = size.z / 2;
  quad(m, {-x, 0, -z}, {-x, y, z}, {x, y, z}, {x, 0, -z}, {size.x, size.z});   // slope
  quad(m, {-x, 0, z}, {-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {size.x, size.z});   // bottom
  quad(m, {-x, y, z}, {-x, 0, z}, {x, 0, z}, {x, y, z}, {size.x, size.y});     // back wall (+z)
  tri(m, {x, 0, -z}, {x, y, z}, {x, 0, z});                                     // right side
  tri(m, {-x, 0, -z}, {-x, 0, z}, {-x, y, z});                                  // left side
  return m;
}

MeshData plane(const Vector2& size, float uvMetres) {
  MeshData m;
  float x = size.x / 2, z = size.y / 2;
  // size.y is the depth along z. A 10 by 20 m plane with uvMetres 5 repeats 2 by 4 times; zero or
  // less stretches the texture once over the whole plane.
  Vector2 uv = uvMetres > 0 ? Vector2{size.x / uvMetres, size.y / uvMetres} : Vector2{1, 1};
  // Starting at the -x, +z corner puts u along +x and v along +z, each counting its own side's repeats.
  quad(m, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, {-x, 0, -z}, uv);
  return m;
}

}  // namespace meshes

}  // namespace engine
