// Scene files: JSON under content/scenes, one per scene name.
//
//   { "objects": [
//       { "name": "Ground", "tag": "Untagged", "layer": 0, "active": true,
//         "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "BoxCollider", "size": [100, 1, 100] } ],
//         "children": [ ... ] },
//       { "name": "Bike", "prefab": "bikes/Enduro", "position": [0, 1, 0],
//         "overrides": { "": { "BikeControl": { "activeControl": true } },
//                        "Wheels/Rear": { "MeshRenderer": { "color": [1, 0, 0] } } } },
//       { "name": "Cone", "model": "props/Cone", "position": [4, 0, 2] } ] }
//
// "model" names a file under content/models (without ".glb"); its nodes
// become children of the object (see ModelSource.h). "bikes/Enduro:Fork"
// takes one node with what hangs from it, its origin on the object.
//
// References are object paths: "/a/b" from the scene root; a plain "a/b" is
// relative to the file it is written in (the scene root, or the prefab's root).
// A broken file fails with one line naming the file, the object and the field,
// and nothing of it is loaded.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/ModelSource.h"

namespace engine {

class World;
class GameObject;

class SceneLoader {
 public:
  // Loads the scene `name` into `world`, replacing everything not kept across loads.
  static bool load(World& world, const std::string& name, std::string* error);
  // Loads from the text of a scene file; `file` names it in error lines.
  static bool loadText(World& world, const std::string& name, const std::string& text, const std::string& file,
                       std::string* error);
  // Loads from JSON already in memory; `file` names it in error lines.
  static bool loadJson(World& world, const std::string& name, const nlohmann::json& scene, const std::string& file,
                       std::string* error);
  // Builds one prefab (by its path under content/prefabs) as a live object in the current scene.
  static GameObject* spawnPrefab(World& world, const std::string& prefab, std::string* error);

  // Where content/ lives: the directory set by setContentDir, else
  // REDLINE_CONTENT_DIR in the environment, else an installed game's
  // <executable dir>/../share/redline-ridge (when it holds scenes/), else the
  // build's source tree.
  static std::string contentDir();
  static void setContentDir(const std::string& dir);
  // Prefab text from memory instead of content/prefabs (tools and tests): the
  // source gives the text of a prefab path and true, or false to read the file.
  // An empty function reads files only.
  static void setPrefabSource(std::function<bool(const std::string& prefab, std::string& text)> source);
  // Who builds the objects of "model" keys; without one a "model" key is an error.
  static void setModelSource(ModelSource source);
  // Whether a model path is one the loader takes ("props/Cone": plain segments, no
  // extension; "bikes/Enduro:Fork": one node of it).
  static bool safeModelPath(const std::string& path);
  // The file of a scene name ("s3(Racing)" -> ".../scenes/s3(Racing).json"); empty for unsafe names.
  static std::string sceneFile(const std::string& name);
  static bool sceneExists(const std::string& name);

 private:
  // Builds the objects of a file from its lists of objects, in order: `listAt(k)`
  // gives list k, null after the last, and may throw. `top`, if set, is the file,
  // checked first. `built`, if set, is told each list whose objects are built:
  // nothing refers to it any more.
  static bool loadObjects(World& world, const std::string& name, const nlohmann::json* top,
                          const std::function<const nlohmann::json*(size_t list)>& listAt, const std::string& file,
                          std::string* error, const std::function<void(size_t list)>& built = nullptr);
};

}  // namespace engine
