// The models of content/models, read once per file and shared: a scene's
// "model" key and game code ask here. Frame thread only (textures go to the
// texture store).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ModelSource.h"
#include "engine/render/ModelData.h"

namespace engine {

class GameObject;
class World;

class ModelLibrary {
 public:
  // The model at `path` ("props/Cone" for content/models/props/Cone.glb), read
  // on first use; null with a one-line `error` naming the file when it is
  // missing or broken (a failed file is read again the next time).
  static std::shared_ptr<const ModelData> get(const std::string& path, std::string& error);
  // The file a model path names.
  static std::string fileOf(const std::string& path);
  // The objects of a model for the scene loader: one per node, with a
  // MeshRenderer per primitive (the material copied, so each instance can be
  // repainted). "file:Node" gives that node (at the origin) and what hangs from it.
  static bool pieces(const std::string& path, std::vector<ModelPiece>& out, std::string& error);
  // Builds a model (or "file:Node") as live objects under `parent` at run time:
  // the top object is named `name` and sits at the parent's origin. Null, with
  // a one-line `error`, when the model cannot be read.
  static GameObject* instantiate(World& world, GameObject* parent, const std::string& path, const std::string& name,
                                 std::string& error);
  // Forgets every model read (tests that rewrite files).
  static void clear();
};

}  // namespace engine
