// Models read from glTF 2.0 binary files (.glb): the node hierarchy with names
// and poses, meshes of one or more primitives, metallic-roughness materials
// and the PNG or JPEG pictures embedded in the file. Everything is converted
// to the engine's left-handed frame (glTF's x is mirrored; front faces wind
// clockwise) and its colours to display values, so a model draws as any other
// mesh does. Reading needs no GPU.
//
// Refused, with one line naming the file: anything that is not a .glb, data
// outside its buffers, indices past the vertices, non-triangle primitives,
// sparse accessors, data in other files, required extensions, a node reached
// twice (cycles), and sizes beyond the limits below. Skins, animations,
// cameras, lights and morph targets are read past and not used.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/MeshData.h"
#include "engine/render/TextureImage.h"

namespace engine {

struct ModelPrimitive {
  std::shared_ptr<const MeshData> mesh;  // triangles in the node's frame
  int material = -1;                     // index into ModelData::materials; -1 = the default material
};

struct ModelMesh {
  std::string name;                       // the file's mesh name (may be empty)
  std::vector<ModelPrimitive> primitives; // drawn together at the node's pose
};

struct ModelNode {
  std::string name;                              // node name ("node N" when the file gives none)
  int parent = -1;                               // index into ModelData::nodes; -1 for a root
  std::vector<int> children;                     // indices into ModelData::nodes, in file order
  Vector3 position;                              // m, local to the parent
  Quaternion rotation = Quaternion::identity();  // local to the parent
  Vector3 scale = Vector3::one();                // factor, local
  int mesh = -1;                                 // index into ModelData::meshes; -1 = none
};

struct ModelData {
  // What one file may hold; beyond any model the game ships.
  static constexpr size_t kMaxNodes = 4096;          // nodes
  static constexpr size_t kMaxTriangles = 2000000;   // triangles over all meshes
  static constexpr size_t kMaxVertices = 4000000;    // vertices over all meshes
  static constexpr size_t kMaxTexturePixels = 4096 * 4096;  // px per picture
  static constexpr size_t kMaxFileBytes = 256u << 20;       // bytes

  std::vector<ModelNode> nodes;        // every node of the shown scene, parents before children
  std::vector<int> roots;              // nodes without a parent, in file order
  std::vector<ModelMesh> meshes;       // the meshes nodes use
  std::vector<Material> materials;     // textures named by `textureNames`
  std::vector<std::string> textureNames;   // the name each picture goes by in the texture store
  std::vector<TextureImage> textures;      // the pictures, as decoded

  // The first node of that name, or -1.
  int findNode(const std::string& name) const;
  // Triangles over all meshes, each mesh counted once per node that draws it.
  size_t drawnTriangles() const;
  // Position of node `i` in the model's frame (its parents' poses applied).
  Vector3 modelPosition(int i) const;
};

// Reads the bytes of a .glb. `file` names it in the error line (`error` then
// starts with it) and makes the texture names ("<file>#<n>").
bool parseModel(const std::string& bytes, const std::string& file, ModelData& out, std::string& error);

}  // namespace engine
