// Fuzzes the scene loader: a scene file and one prefab file, loaded the way
// the game loads them, copies each of its top objects (as spawning does), then
// one physics step of the world they make.
//
// An input is the scene's text, optionally followed by a line "---prefab---"
// and the text of the prefab every "fuzz/..." prefab path names; other prefab
// paths read the real files under content/prefabs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/GameComponents.h"

namespace {

const std::string kPrefabMark = "\n---prefab---\n";
std::string g_prefab;  // the prefab text of the current input

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  game::registerGameComponents();
  engine::log_to_stderr(false);
  engine::SceneLoader::setPrefabSource([](const std::string& prefab, std::string& text) {
    if (prefab.rfind("fuzz/", 0) != 0) return false;
    text = g_prefab;
    return true;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string scene = input;
  g_prefab.clear();
  if (size_t mark = input.find(kPrefabMark); mark != std::string::npos) {
    scene = input.substr(0, mark);
    g_prefab = input.substr(mark + kPrefabMark.size());
  }
  engine::World world;
  world.makeCurrent();
  std::string error;
  if (!engine::SceneLoader::loadText(world, "fuzz", scene, "fuzz.json", &error)) return 0;
  for (engine::GameObject* root : world.roots()) world.instantiate(*root);
  world.frame(world.time().fixedDeltaTime);
  return 0;
}
