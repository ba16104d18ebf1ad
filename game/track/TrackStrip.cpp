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
  r.field("width", width);
  r.field("baseY", baseY);
  r.field("uvMetres", uvMetres);
}

namespace {

// Adds the quad a-b-c-d (clockwise seen from its front) as two triangles.
void quad(engine::MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  for (uint32_t i : {a, b, c, a, c, d}) m.triangles.push_back(i);
}

uint32_t vertex(engine::MeshData& m, const Vector3& p, const Vector2& uv) {
  m.vertices.push_back(p);
  m.uvs.push_back(uv);
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

}  // namespace

engine::MeshData TrackStrip::build() const {
  engine::MeshData m;
  const size_t n = points.size();
  if (n < 2 || !(width > 0)) return m;
  const float half = width / 2;
  const float repeat = uvMetres > 0 ? uvMetres : 1.0f;

  // Each point's left and right top edge.
  std::vector<Vector3> left(n), right(n);
  std::vector<float> along(n, 0);  // m of centre line from the first point
  for (size_t i = 0; i < n; ++i) {
    Vector3 forward = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
    forward.y = 0;
    if (forward.sqrMagnitude() < 1e-10f) forward = Vector3::forward();
    const Vector3 side = Vector3::cross(Vector3::up(), forward.normalized()).normalized();  // to the right
    const float bank = (i < banks.size() ? banks[i] : 0.0f) * engine::kDeg2Rad;
    const Vector3 across = side * std::cos(bank) - Vector3::up() * std::sin(bank);  // left to right along the top
    left[i] = points[i] - across * half;
    right[i] = points[i] + across * half;
    if (i > 0) along[i] = along[i - 1] + Vector3::distance(points[i], points[i - 1]);
  }
  auto base = [&](const Vector3& p) { return Vector3{p.x, baseY, p.z}; };

  // The top: u across, v along.
  std::vector<uint32_t> topL(n), topR(n);
  for (size_t i = 0; i < n; ++i) {
    topL[i] = vertex(m, left[i], {0, along[i] / repeat});
    topR[i] = vertex(m, right[i], {width / repeat, along[i] / repeat});
  }
  for (size_t i = 0; i + 1 < n; ++i) quad(m, topL[i + 1], topR[i + 1], topR[i], topL[i]);

  // Side walls, facing out: v is the height, so the texture stands upright.
  std::vector<uint32_t> wallL(n), lowL(n), wallR(n), lowR(n);
  for (size_t i = 0; i < n; ++i) {
    const float u = along[i] / repeat;
    wallL[i] = vertex(m, left[i], {u, (left[i].y - baseY) / repeat});
    lowL[i] = vertex(m, base(left[i]), {u, 0});
    wallR[i] = vertex(m, right[i], {u, (right[i].y - baseY) / repeat});
    lowR[i] = vertex(m, base(right[i]), {u, 0});
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    quad(m, wallL[i], wallL[i + 1], lowL[i + 1], lowL[i]);
    quad(m, wallR[i + 1], wallR[i], lowR[i], lowR[i + 1]);
  }

  // End caps: the first faces back along the line, the last forward.
  auto cap = [&](size_t i, bool start) {
    const uint32_t l = vertex(m, left[i], {0, (left[i].y - baseY) / repeat});
    const uint32_t r = vertex(m, right[i], {width / repeat, (right[i].y - baseY) / repeat});
    const uint32_t lr = vertex(m, base(right[i]), {width / repeat, 0});
    const uint32_t ll = vertex(m, base(left[i]), {0, 0});
    if (start) quad(m, l, r, lr, ll);
    else quad(m, r, l, ll, lr);
  };
  cap(0, true);
  cap(n - 1, false);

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
