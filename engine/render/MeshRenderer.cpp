/*
 * Gives a renderer its mesh, built only when mesh() is called, not when a setting changes. mesh()
 * takes a snapshot of the settings, returns the held mesh while the snapshot matches the last one,
 * and otherwise asks a process-wide cache keyed by the settings as text. setMesh() bypasses this
 * by switching the shape to Custom.
 */
#include "engine/render/MeshRenderer.h"

#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::MeshShape, {"Box", 0}, {"Cylinder", 1}, {"Sphere", 2}, {"Capsule", 3}, {"Ramp", 4},
                   {"Plane", 5}, {"Custom", 6})
REDLINE_ENUM_NAMES(engine::ShapeAxis, {"X", 0}, {"Y", 1}, {"Z", 2})

namespace engine {

namespace {

// Shapes with equal settings share one mesh (and so one upload to the GPU).
std::shared_ptr<const MeshData> sharedShape(const std::string& key, const std::function<MeshData()>& build) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<const MeshData>> cache;
  // Held during build() too, so two threads asking for the same key can't both build it; build
  // must therefore not call back into sharedShape.
  std::lock_guard lock(mutex);
  auto& slot = cache[key];
  if (auto m = slot.lock()) return m;
  auto m = std::make_shared<const MeshData>(build());
  // Weak, so the cache doesn't keep a mesh alive: once the last owner lets go, the next request
  // builds it again.
  slot = m;
  return m;
}

}  // namespace

void MeshRenderer::reflect(Reflector& r) {
  r.field("shape", shape);
  r.field("size", size);
  r.field("radius", radius);
  r.field("height", height);
  r.field("axis", axis);
  r.field("segments", segments);
  r.field("center", center);
  r.field("uvMetres", uvMetres);
  r.field("castShadows", castShadows);
  r.field("receiveShadows", receiveShadows);
  r.field("material", material);
}

bool MeshRenderer::ShapeSettings::operator==(const ShapeSettings& o) const {
  return shape == o.shape && size == o.size && radius == o.radius && height == o.height && axis == o.axis &&
         segments == o.segments && center == o.center && uvMetres == o.uvMetres;
}

MeshRenderer::ShapeSettings MeshRenderer::settings() const {
  // Positional, so the order must match ShapeSettings. A new setting that alters the mesh belongs
  // here, in operator== and in the cache key, or changes to it go unnoticed.
  return {shape, size, radius, height, axis, segments, center, uvMetres};
}

std::shared_ptr<const MeshData> MeshRenderer::mesh() {
  if (shape == MeshShape::Custom) return mesh_;
  // Asked every frame: the settings are compared as they are, the cache key is only made for a rebuild.
  const ShapeSettings now = settings();
  if (mesh_ && built_ && now == builtFrom_) return mesh_;
  builtFrom_ = now;
  built_ = true;
  std::ostringstream key;
  key << static_cast<int>(shape) << ' ' << size.x << ' ' << size.y << ' ' << size.z << ' ' << radius << ' '
      << height << ' ' << static_cast<int>(axis) << ' ' << segments << ' ' << center.x << ' ' << center.y << ' '
      << center.z << ' ' << uvMetres;
  const std::string k = key.str();
  MeshShape s = shape;
  Vector3 sz = size, c = center;
  float rad = radius, h = height, uvm = uvMetres;
  ShapeAxis ax = axis;
  int seg = segments;
  mesh_ = sharedShape(k, [=] {
    MeshData m;
    switch (s) {
      case MeshShape::Box: m = meshes::box(sz); break;
      case MeshShape::Cylinder: m = meshes::cylinder(rad, h, seg, ax); break;
      case MeshShape::Sphere: m = meshes::sphere(rad, seg); break;
      case MeshShape::Capsule: m = meshes::capsule(rad, h, seg, ax); break;
      case MeshShape::Ramp: m = meshes::ramp(sz); break;
      case MeshShape::Plane: m = meshes::plane({sz.x, sz.z}, uvm); break;
      case MeshShape::Custom: break;
    }
    // The offset is baked into the vertices, which is why center is part of the key.
    if (c != Vector3::zero())
      for (auto& v : m.vertices) v += c;
    return m;
  });
  return mesh_;
}

void MeshRenderer::setMesh(std::shared_ptr<const MeshData> m) {
  shape = MeshShape::Custom;
  mesh_ = std::move(m);
  // Makes mesh() rebuild if shape later returns to a procedural one, even with the same settings
  // as before; otherwise it would return the mesh set here.
  built_ = false;
}

}  // namespace engine
