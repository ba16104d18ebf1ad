// Fuzzes the model reader: glTF binaries through tinygltf (built into the
// render library, so its branches are seen) and the conversion to meshes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/ModelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  engine::ModelData model;
  std::string error;
  if (engine::parseModel(bytes, "fuzz.glb", model, error)) {
    // A model that is read is whole: every reference in range, every mesh valid, parents first.
    for (size_t i = 0; i < model.nodes.size(); ++i) {
      const engine::ModelNode& n = model.nodes[i];
      if (n.parent >= static_cast<int>(i) || n.mesh >= static_cast<int>(model.meshes.size())) __builtin_trap();
      for (int c : n.children)
        if (c <= static_cast<int>(i) || c >= static_cast<int>(model.nodes.size())) __builtin_trap();
    }
    for (const engine::ModelMesh& m : model.meshes)
      for (const engine::ModelPrimitive& p : m.primitives)
        if (!p.mesh || !p.mesh->valid() || p.material >= static_cast<int>(model.materials.size())) __builtin_trap();
    if (model.textures.size() != model.textureNames.size()) __builtin_trap();
    (void)model.drawnTriangles();
  } else if (error.rfind("fuzz.glb: ", 0) != 0 || error.find('\n') != std::string::npos) {
    __builtin_trap();
  }
  return 0;
}
