#include "game/track/TrackStrip.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

void TrackStrip::reflect(engine::Reflector& r) {
  r.field("points", points);
  r.field("banks", banks);
  r.field("widths", widths);
  r.field("colors", colors);
  r.field("breaks", breaks);
  r.field("bases", bases);
  r.field("width", width);
  r.field("baseY", baseY);
  r.field("uvMetres", uvMetres);
}

namespace {

// Adds the quad a-b-c-d (clockwise seen from its front) as two triangles.
void quad(engine::MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  for (uint32_t i : {a, b, c, a, c, d}) m.triangles.push_back(i);
}

uint32_t vertex(engine::MeshData& m, const Vector3& p, const Vector2& uv, std::vector<int>* pointOf, size_t point) {
  m.vertices.push_back(p);
  m.uvs.push_back(uv);
  if (pointOf) pointOf->push_back(static_cast<int>(point));
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

}  // namespace

engine::MeshData TrackStrip::build(std::vector<int>* pointOf) const {
  if (pointOf) pointOf->clear();
  engine::MeshData m;
  const size_t n = points.size();
  if (n < 2 || !(width > 0)) return m;
  const float repeat = uvMetres > 0 ? uvMetres : 1.0f;

  // The runs: [first, last] point ranges of at least two points.
  std::vector<size_t> starts{0};
  std::vector<int> sorted = breaks;
  std::sort(sorted.begin(), sorted.end());
  for (int b : sorted)
    if (b > 0 && static_cast<size_t>(b) < n && static_cast<size_t>(b) != starts.back()) starts.push_back(static_cast<size_t>(b));
  starts.push_back(n);

  for (size_t r = 0; r + 1 < starts.size(); ++r) {
    const size_t first = starts[r], count = starts[r + 1] - first;
    if (count < 2) continue;
    // Each point's left and right top edge.
    std::vector<Vector3> left(count), right(count);
    std::vector<float> along(count, 0);  // m of centre line from the run's first point
    std::vector<float> half(count);      // m, half the width
    std::vector<engine::Color> tint(count, engine::Color::white());
    for (size_t k = 0; k < count; ++k) {
      const size_t i = first + k;
      Vector3 forward = points[first + std::min(k + 1, count - 1)] - points[first + (k > 0 ? k - 1 : 0)];
      forward.y = 0;
      if (forward.sqrMagnitude() < 1e-10f) forward = Vector3::forward();
      const Vector3 side = Vector3::cross(Vector3::up(), forward.normalized()).normalized();  // to the right
      const float bank = (i < banks.size() ? banks[i] : 0.0f) * engine::kDeg2Rad;
      const Vector3 across = side * std::cos(bank) - Vector3::up() * std::sin(bank);  // left to right along the top
      half[k] = (i < widths.size() && widths[i] > 0 ? widths[i] : width) / 2;
      if (i < colors.size()) tint[k] = colors[i];
      left[k] = points[i] - across * half[k];
      right[k] = points[i] + across * half[k];
      if (k > 0) along[k] = along[k - 1] + Vector3::distance(points[i], points[i - 1]);
    }
    const size_t firstVertex = m.vertices.size();
    auto floorOf = [&](size_t k) { return first + k < bases.size() ? bases[first + k] : baseY; };
    auto base = [&](const Vector3& p, size_t k) { return Vector3{p.x, floorOf(k), p.z}; };

    // The top: u across, v along.
    std::vector<uint32_t> topL(count), topR(count);
    for (size_t k = 0; k < count; ++k) {
      topL[k] = vertex(m, left[k], {0, along[k] / repeat}, pointOf, first + k);
      topR[k] = vertex(m, right[k], {2 * half[k] / repeat, along[k] / repeat}, pointOf, first + k);
    }
    for (size_t k = 0; k + 1 < count; ++k) quad(m, topL[k + 1], topR[k + 1], topR[k], topL[k]);

    // Side walls, facing out: v is the height, so the texture stands upright.
    std::vector<uint32_t> wallL(count), lowL(count), wallR(count), lowR(count);
    for (size_t k = 0; k < count; ++k) {
      const float u = along[k] / repeat;
      wallL[k] = vertex(m, left[k], {u, (left[k].y - floorOf(k)) / repeat}, pointOf, first + k);
      lowL[k] = vertex(m, base(left[k], k), {u, 0}, pointOf, first + k);
      wallR[k] = vertex(m, right[k], {u, (right[k].y - floorOf(k)) / repeat}, pointOf, first + k);
      lowR[k] = vertex(m, base(right[k], k), {u, 0}, pointOf, first + k);
    }
    for (size_t k = 0; k + 1 < count; ++k) {
      quad(m, wallL[k], wallL[k + 1], lowL[k + 1], lowL[k]);
      quad(m, wallR[k + 1], wallR[k], lowR[k], lowR[k + 1]);
    }

    // End caps: the first faces back along the line, the last forward.
    auto cap = [&](size_t k, bool start) {
      const float w = 2 * half[k] / repeat;
      const uint32_t l = vertex(m, left[k], {0, (left[k].y - floorOf(k)) / repeat}, pointOf, first + k);
      const uint32_t rr = vertex(m, right[k], {w, (right[k].y - floorOf(k)) / repeat}, pointOf, first + k);
      const uint32_t lr = vertex(m, base(right[k], k), {w, 0}, pointOf, first + k);
      const uint32_t ll = vertex(m, base(left[k], k), {0, 0}, pointOf, first + k);
      if (start) quad(m, l, rr, lr, ll);
      else quad(m, rr, l, ll, lr);
    };
    cap(0, true);
    cap(count - 1, false);

    // Tints: every vertex takes its point's colour (caps their end's).
    if (!colors.empty()) {
      m.colors.resize(m.vertices.size(), engine::Color::white());
      size_t v = firstVertex;
      for (size_t k = 0; k < count; ++k)
        for (int j = 0; j < 2; ++j) m.colors[v++] = tint[k];  // the top's left and right
      for (size_t k = 0; k < count; ++k)
        for (int j = 0; j < 4; ++j) m.colors[v++] = tint[k];  // the walls' four
      for (int j = 0; j < 4; ++j) m.colors[v++] = tint[0];
      for (int j = 0; j < 4; ++j) m.colors[v++] = tint[count - 1];
    }
  }

  m.recalculateNormals();
  return m;
}

void TrackStrip::onCreated() {
  if (points.size() < 2 || !(width > 0)) {
    engine::log_error("TrackStrip on " + gameObject()->path() + ": needs at least two points and a width above 0");
    // Nothing to stand on: the empty collider stays out of the world.
    if (auto* collider = gameObject()->getComponent<engine::MeshCollider>()) collider->setEnabled(false);
    return;
  }
  auto mesh = std::make_shared<engine::MeshData>(build());
  if (auto* renderer = gameObject()->getComponent<engine::MeshRenderer>()) renderer->setMesh(mesh);
  if (auto* collider = gameObject()->getComponent<engine::MeshCollider>()) {
    collider->vertices = mesh->vertices;
    collider->triangles.assign(mesh->triangles.begin(), mesh->triangles.end());
    collider->shapeChanged();
  }
}

}  // namespace game
