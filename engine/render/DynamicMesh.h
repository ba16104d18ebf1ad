// A mesh that game code rewrites while the game runs (skid marks): vertices,
// normals, tangents, triangles, colours with alpha and texture coordinates.
// Change the lists through edit() so the renderer knows to upload them again.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/MeshData.h"

namespace engine {

class DynamicMesh : public Component {
 public:
  // Settings.
  Material material;            // drawn blended when a vertex colour or the material colour has alpha < 1
  bool worldSpace = false;      // vertices are world positions (the object's pose is ignored)
  bool castShadows = false;     // drawn into the sun's shadow map

  void reflect(Reflector& r) override;

  // Read access for the renderer and tests.
  const MeshData& data() const { return data_; }
  // Write access: counts a change; keep the lists consistent (MeshData::valid).
  MeshData& edit() {
    ++version_;
    return data_;
  }
  uint64_t version() const { return version_; }  // changes since creation

 private:
  MeshData data_;          // the current lists
  uint64_t version_ = 0;   // bumped by edit()
};

}  // namespace engine
