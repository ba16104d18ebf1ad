#include "engine/render/ModelLibrary.h"

#include <fstream>
#include <map>
#include <mutex>

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

std::mutex g_mutex;
std::map<std::string, std::shared_ptr<const ModelData>> g_models;  // by model path

bool readFile(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  if (static_cast<uint64_t>(size) > ModelData::kMaxFileBytes) return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(out.data(), size);
  return !in.bad() && in.gcount() == size;
}

}  // namespace

std::string ModelLibrary::fileOf(const std::string& path) { return SceneLoader::contentDir() + "/models/" + path + ".glb"; }

std::shared_ptr<const ModelData> ModelLibrary::get(const std::string& path, std::string& error) {
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_models.find(path); it != g_models.end()) return it->second;
  }
  const std::string file = fileOf(path);
  if (!SceneLoader::safeModelPath(path)) {
    error = "refused model path \"" + path + "\": plain names under models/, no extension";
    return nullptr;
  }
  std::string bytes;
  if (!readFile(file, bytes)) {
    error = file + ": cannot read the model file";
    return nullptr;
  }
  auto model = std::make_shared<ModelData>();
  if (!parseModel(bytes, file, *model, error)) return nullptr;
  // The pictures live in the texture store under the names the materials use.
  for (size_t i = 0; i < model->textures.size(); ++i) TextureStore::instance().put(model->textureNames[i], model->textures[i]);
  model->textures.clear();
  model->textures.shrink_to_fit();
  std::lock_guard lock(g_mutex);
  return g_models.emplace(path, std::move(model)).first->second;
}

bool ModelLibrary::pieces(const std::string& path, std::vector<ModelPiece>& out, std::string& error) {
  const size_t colon = path.find(':');
  const std::string file = path.substr(0, colon);
  std::shared_ptr<const ModelData> model = get(file, error);
  if (!model) return false;
  // The nodes to build: all, or one with what hangs from it (nodes come parents first).
  std::vector<int> piece(model->nodes.size(), -1);  // node -> its piece
  int top = -1;                                      // the one node asked for
  if (colon != std::string::npos) {
    top = model->findNode(path.substr(colon + 1));
    if (top < 0) {
      error = fileOf(file) + ": no node named '" + path.substr(colon + 1) + "'";
      return false;
    }
  }
  out.clear();
  for (size_t i = 0; i < model->nodes.size(); ++i) {
    const ModelNode& nd = model->nodes[i];
    const bool isTop = static_cast<int>(i) == top;
    if (top >= 0 && !isTop && (nd.parent < 0 || piece[nd.parent] < 0)) continue;
    piece[i] = static_cast<int>(out.size());
    ModelPiece& p = out.emplace_back();
    p.name = nd.name;
    p.parent = isTop || nd.parent < 0 ? -1 : piece[nd.parent];
    if (!isTop) {
      p.position = nd.position;
      p.rotation = nd.rotation;
      p.scale = nd.scale;
    }
    if (nd.mesh < 0) continue;
    for (const ModelPrimitive& prim : model->meshes[nd.mesh].primitives) {
      auto r = std::make_unique<MeshRenderer>();
      Component::initType<MeshRenderer>(*r);
      r->setMesh(prim.mesh);
      if (prim.material >= 0) r->material = model->materials[prim.material];
      p.components.push_back(std::move(r));
    }
  }
  return true;
}

GameObject* ModelLibrary::instantiate(World& world, GameObject* parent, const std::string& path, const std::string& name,
                                      std::string& error) {
  std::vector<ModelPiece> list;
  if (!pieces(path, list, error)) return nullptr;
  GameObject* top = world.createObject(name, parent);
  if (parent) top->setLayer(parent->layer());
  std::vector<GameObject*> made;
  made.reserve(list.size());
  for (ModelPiece& p : list) {
    GameObject* o = p.parent >= 0 ? world.createObject(p.name, made[static_cast<size_t>(p.parent)]) : nullptr;
    if (!o) {
      // A root of the model: under the top object (a single node taken is the top object itself).
      o = path.find(':') != std::string::npos && made.empty() ? top : world.createObject(p.name, top);
    }
    o->setLayer(top->layer());
    if (o != top) {
      o->transform().setLocalPosition(p.position);
      o->transform().setLocalRotation(p.rotation);
      o->transform().setLocalScale(p.scale);
    }
    for (auto& c : p.components) o->addComponent(std::move(c));
    made.push_back(o);
  }
  return top;
}

void ModelLibrary::clear() {
  std::lock_guard lock(g_mutex);
  g_models.clear();
}

}  // namespace engine
