// Models in scene files: an object with "model": "bikes/Enduro" gains the
// nodes of content/models/bikes/Enduro.glb as children. The core reads no
// model format itself; the module that does (render) sets the source, which
// turns a model path into the objects to build.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;

// One object of a model, in parent-before-child order.
struct ModelPiece {
  std::string name;                                    // object name (the model's node name)
  int parent = -1;                                     // index of the parent piece; -1 = child of the object naming the model
  Vector3 position;                                    // m, local to the parent
  Quaternion rotation = Quaternion::identity();        // local to the parent
  Vector3 scale = Vector3::one();                      // factor, local
  std::vector<std::unique_ptr<Component>> components;  // made with their registered type, not yet attached
};

// Fills `pieces` for the model at `path` (under content/models, without ".glb";
// "file:Node" for one node and its children, the node's own pose left out),
// or gives false and a one-line `error` that names the file.
using ModelSource = std::function<bool(const std::string& path, std::vector<ModelPiece>& pieces, std::string& error)>;

}  // namespace engine
