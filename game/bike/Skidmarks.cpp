#include "game/bike/Skidmarks.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/DynamicMesh.h"
#include "game/bike/WheelSkidmarks.h"

namespace game {

using engine::Vector3;

void Skidmarks::reflect(engine::Reflector& r) {
  r.field("maxMarks", maxMarks, engine::Limits::between(1, 1 << 20));
  r.field("markWidth", markWidth, engine::Limits::nonNegative());
  r.field("groundOffset", groundOffset);
  r.field("minDistance", minDistance);
  r.field("indexShift", indexShift);
  r.field("numMarks", numMarks, engine::Limits::nonNegative(2.0e9));
  r.field("updated", updated);
  r.field("skidmake", skidmake);
}

void Skidmarks::onCreated() {
  skidmarks.assign(static_cast<size_t>(std::max(maxMarks, 1)), markSection{});
  maxMarks = static_cast<int32_t>(skidmarks.size());
  touched_.reserve(skidmarks.size());
  isTouched_.assign(skidmarks.size(), 0);
  engine::DynamicMesh* m = gameObject()->getComponent<engine::DynamicMesh>();
  if (!m) {
    m = gameObject()->addComponent<engine::DynamicMesh>();
    m->material.color = engine::Color::white();
  }
  mesh_ = m;
}

void Skidmarks::onStarted() {
  // The vertices are world positions: the object stands at the origin so that they show where they were laid.
  if (transform().position().sqrMagnitude() >= 1e-10f) transform().setPosition(Vector3::zero());
}

int32_t Skidmarks::AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity, int32_t lastIndex) {
  intensity = std::min(intensity, 1.0f);
  if (intensity < 0 || skidmarks.empty()) return -1;
  const int32_t cap = static_cast<int32_t>(skidmarks.size());
  const int32_t slot = numMarks % cap;
  markSection& cur = skidmarks[static_cast<size_t>(slot)];
  cur.pos = pos + normal * groundOffset;
  cur.normal = normal;
  cur.intensity = intensity;
  cur.lastIndex = lastIndex;
  cur.nextIndex = -1;
  touch(slot);
  if (lastIndex != -1) {
    markSection& last = skidmarks[static_cast<size_t>(((lastIndex % cap) + cap) % cap)];
    last.nextIndex = numMarks;
    Vector3 across = Vector3::cross(cur.pos - last.pos, normal);
    across = across.magnitude() > 1e-5f ? across.normalized() : Vector3::zero();
    const Vector3 half = across * (markWidth * 0.5f);
    cur.posl = cur.pos + half;
    cur.posr = cur.pos - half;
    cur.tangent = {across.x, across.y, across.z, 1};
    // A track's first point takes its successor's edges: the first quad has no length.
    if (last.lastIndex == -1) {
      last.tangent = cur.tangent;
      last.posl = cur.posl;
      last.posr = cur.posr;
    }
  }
  // With this section laid, the one after the oldest no longer draws from it:
  // the oldest section left in the buffer is no predecessor (see writeQuad).
  const int32_t expired = numMarks + 1 - cap;
  if (expired >= 0) {
    const markSection& gone = skidmarks[static_cast<size_t>(expired % cap)];
    if (gone.nextIndex > expired) touch(gone.nextIndex % cap);
  }
  updated = true;
  return numMarks++;
}

void Skidmarks::touch(int32_t slot) {
  uint8_t& t = isTouched_[static_cast<size_t>(slot)];
  if (t) return;
  t = 1;
  touched_.push_back(slot);
}

void Skidmarks::onLateFrame() {
  if (!skidmake) attachWheels();
  if (!updated) return;
  updated = false;
  writeTouched();
}

void Skidmarks::attachWheels() {
  // Every bike present now, the player's and the opponents', gets a track per wheel; later ones get none.
  for (engine::WheelCollider* w : world().findObjectsOfType<engine::WheelCollider>())
    if (!w->gameObject()->getComponent<WheelSkidmarks>()) w->gameObject()->addComponent<WheelSkidmarks>();
  skidmake = true;
}

void Skidmarks::rebuildMesh() {
  const int32_t used = std::min(numMarks, static_cast<int32_t>(skidmarks.size()));
  for (int32_t i = 0; i < used; ++i) touch(i);
  updated = false;
  writeTouched();
}

void Skidmarks::writeTouched() {
  engine::DynamicMesh* m = mesh_.get();
  if (!m) return;
  engine::MeshData& d = m->edit();
  const size_t used = static_cast<size_t>(std::min(numMarks, static_cast<int32_t>(skidmarks.size())));
  if (d.vertices.size() != 4 * used) {
    // Grows by the slots taken since: capacity for the whole buffer comes with the first quads.
    for (auto* list : {&d.vertices, &d.normals, &d.tangents}) {
      list->reserve(4 * skidmarks.size());
      list->resize(4 * used);
    }
    d.colors.reserve(4 * skidmarks.size());
    d.colors.resize(4 * used);
    d.uvs.reserve(4 * skidmarks.size());
    d.uvs.resize(4 * used);
    d.triangles.reserve(6 * skidmarks.size());
    d.triangles.resize(6 * used);
  }
  for (int32_t slot : touched_) {
    isTouched_[static_cast<size_t>(slot)] = 0;
    if (static_cast<size_t>(slot) < used) writeQuad(d, slot);
  }
  touched_.clear();
}

void Skidmarks::writeQuad(engine::MeshData& d, int32_t slot) const {
  const int32_t cap = static_cast<int32_t>(skidmarks.size());
  const markSection& cur = skidmarks[static_cast<size_t>(slot)];
  const size_t v = 4 * static_cast<size_t>(slot), t = 6 * static_cast<size_t>(slot);
  const auto b = static_cast<uint32_t>(v);
  // A section draws the quad from its predecessor while that one is still in the buffer, and not its oldest.
  if (cur.lastIndex == -1 || cur.lastIndex <= numMarks - cap) {
    for (size_t k = 0; k < 4; ++k) {
      d.vertices[v + k] = cur.pos;
      d.colors[v + k] = engine::Color{0, 0, 0, 0};
    }
    for (size_t k = 0; k < 6; ++k) d.triangles[t + k] = b;
    return;
  }
  const markSection& last = skidmarks[static_cast<size_t>(((cur.lastIndex % cap) + cap) % cap)];
  d.vertices[v] = last.posl;
  d.vertices[v + 1] = last.posr;
  d.vertices[v + 2] = cur.posl;
  d.vertices[v + 3] = cur.posr;
  d.normals[v] = d.normals[v + 1] = last.normal;
  d.normals[v + 2] = d.normals[v + 3] = cur.normal;
  const Vector3 lt{last.tangent[0], last.tangent[1], last.tangent[2]};
  const Vector3 ct{cur.tangent[0], cur.tangent[1], cur.tangent[2]};
  d.tangents[v] = d.tangents[v + 1] = lt;
  d.tangents[v + 2] = d.tangents[v + 3] = ct;
  d.colors[v] = d.colors[v + 1] = engine::Color{0, 0, 0, last.intensity};
  d.colors[v + 2] = d.colors[v + 3] = engine::Color{0, 0, 0, cur.intensity};
  d.uvs[v] = {0, 0};
  d.uvs[v + 1] = {1, 0};
  d.uvs[v + 2] = {0, 1};
  d.uvs[v + 3] = {1, 1};
  d.triangles[t] = b;
  d.triangles[t + 1] = b + 2;
  d.triangles[t + 2] = b + 1;
  d.triangles[t + 3] = b + 2;
  d.triangles[t + 4] = b + 3;
  d.triangles[t + 5] = b + 1;
}

}  // namespace game
