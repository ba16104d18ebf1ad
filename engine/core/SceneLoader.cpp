#include "engine/core/SceneLoader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/ExecutablePath.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"
#include "engine/core/ScenePieces.h"
#include "engine/core/World.h"

namespace engine {

using namespace std::string_view_literals;

namespace {

std::string g_contentDir;
std::function<bool(const std::string&, std::string&)> g_prefabSource;
ModelSource g_modelSource;

// One failure of a scene file, formatted as a single line.
struct SceneError {
  std::string file;    // the scene or prefab file
  std::string object;  // object path inside the file
  std::string field;   // field path, may be empty
  std::string what;    // what was expected
  std::string line() const {
    std::string s = file + ": ";
    if (!object.empty()) s += "object " + quoteText(object, '\'') + ": ";
    if (!field.empty()) s += "field " + quoteText(field, '\'') + ": ";
    return s + what;
  }
};

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // One read into a string of the file's size (a scene can be megabytes).
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(out.data(), size);
  out.resize(static_cast<size_t>(in.gcount()));
  return !in.bad();
}

// Far above any real level: a file (its prefabs included) that makes more
// objects than this is refused, so nested prefabs cannot fan out without end.
constexpr size_t kMaxObjects = 20000;
// Nesting of children in a hierarchy; real levels stay below 20.
constexpr int kMaxNesting = kMaxJsonNesting;

bool safePrefabPath(const std::string& p) {
  if (p.empty() || p.size() > 200 || p.front() == '/') return false;
  std::string seg;
  std::stringstream ss(p);
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == "." || seg == "..") return false;
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '(' || c == ')')) return false;
  }
  return true;
}

bool isComment(const std::string& key) { return !key.empty() && key[0] == '$'; }

// What is wrong with a scene file's text around its objects, if anything.
std::optional<SceneError> topFault(const nlohmann::json& j, const std::string& file) {
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
    return SceneError{file, "", "objects", "expected {\"objects\": [...]}"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "objects" && !isComment(it.key())) return SceneError{file, "", it.key(), "unknown key"};
  return std::nullopt;
}

// The keys of an object that set its own state (the loader reads them with applyObjectKeys).
bool isObjectKey(std::string_view key) {
  return key == "tag"sv || key == "layer"sv || key == "active"sv || key == "position"sv || key == "rotation"sv ||
         key == "scale"sv;
}

// A string member of a JSON object, or "" when absent or not a string.
std::string stringMember(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Overrides are merged into the prefab's JSON before it is built; each
// overridden key notes the file it came from, so an error in an overridden
// value names the scene file that holds it rather than the prefab.
constexpr const char* kOverriddenIn = "$overriddenIn";
void markOverride(nlohmann::json& node, const std::string& key, const std::string& file) {
  node[kOverriddenIn][key] = file;
}
// Marks every leaf of an override patch, so that fields of a nested record the
// patch leaves alone still count as written in the prefab.
void markOverrideLeaves(nlohmann::json& node, const std::string& prefix, const nlohmann::json& patch,
                        const std::string& file) {
  if (!patch.is_object()) {
    markOverride(node, prefix, file);
    return;
  }
  for (auto it = patch.begin(); it != patch.end(); ++it) markOverrideLeaves(node, prefix + "." + it.key(), it.value(), file);
}
// The file a field (path "a.b[2].c") of `node` was written in.
std::string sourceOf(const nlohmann::json& node, const std::string& field, const std::string& file) {
  auto it = node.find(kOverriddenIn);
  if (it == node.end() || !it->is_object()) return file;
  for (auto m = it->begin(); m != it->end(); ++m) {
    const std::string& k = m.key();
    bool under = field == k || (field.size() > k.size() && field.compare(0, k.size(), k) == 0 &&
                                (field[k.size()] == '.' || field[k.size()] == '['));
    if (under && m.value().is_string()) return m.value().get<std::string>();
  }
  return file;
}

// Deep merge for override patches: objects merge, everything else replaces.
void mergeInto(nlohmann::json& dst, const nlohmann::json& patch) {
  if (!patch.is_object() || !dst.is_object()) {
    dst = patch;
    return;
  }
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    if (it.value().is_object() && dst.contains(it.key()) && dst[it.key()].is_object()) mergeInto(dst[it.key()], it.value());
    else dst[it.key()] = it.value();
  }
}

}  // namespace

// Builds the objects of one file without making them live (no hooks run).
class SceneBuilder {
 public:
  SceneBuilder(World& world) : world_(world) {}

  struct PendingRef {
    Reflector::Fixup fixup;   // the reference and how to assign it
    GameObject* base;         // relative paths start here (null: scene root)
    const std::string* file;  // the file the reference is written in (its relative base), for errors; in files_
    std::string objectPath;   // for errors
    std::string component;    // component type, for errors
  };

  GameObject* build(const nlohmann::json& j, GameObject* parent, const std::string& file, GameObject* base,
                    const std::string& parentPath, int depth, int level = 0) {
    // The object's path before its name is known, for errors.
    auto tentative = [&] { return parentPath.empty() ? std::string("?") : parentPath + "/?"; };
    if (!j.is_object()) throw SceneError{file, tentative(), "", "expected an object {...}"};
    if (level > kMaxNesting)
      throw SceneError{file, tentative(), "children", "objects nested deeper than " + std::to_string(kMaxNesting) + " levels"};
    // One pass over the members: those read here, and the first one no object has.
    const nlohmann::json *nameJ = nullptr, *componentsJ = nullptr, *childrenJ = nullptr, *modelJ = nullptr;
    const std::string* unknown = nullptr;
    bool prefab = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string_view k = it.key();
      if (k == "name"sv) nameJ = &it.value();
      else if (k == "components"sv) componentsJ = &it.value();
      else if (k == "children"sv) childrenJ = &it.value();
      else if (k == "model"sv) modelJ = &it.value();
      else if (k == "prefab"sv) prefab = true;
      else if (!unknown && !isObjectKey(k) && !isComment(it.key())) unknown = &it.key();
    }
    std::string name = "GameObject";
    if (nameJ) {
      if (!nameJ->is_string()) throw SceneError{file, tentative(), "name", "expected a string"};
      name = nameJ->get_ref<const std::string&>();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    if (prefab) return buildPrefabInstance(j, parent, file, path, parentPath, depth, level);
    if (unknown) throw SceneError{file, path, *unknown, "unknown key"};

    if (staged_.size() >= kMaxObjects)
      throw SceneError{topFile_, "", "", "makes more than " + std::to_string(kMaxObjects) +
                                             " objects (prefabs included); the last one tried was " + quoteText(path, '\'') + " in " + file};
    GameObject* o = world_.newObject(name, parent, false);
    staged_.push_back(o);
    if (!parent) roots_.push_back(o);
    applyObjectKeys(*o, j, file, path);
    checkWorldPlacement(*o, j, file, path);
    GameObject* myBase = base ? base : nullptr;

    if (componentsJ) {
      if (!componentsJ->is_array()) throw SceneError{file, path, "components", "expected a list"};
      o->components_.reserve(componentsJ->size());
      for (size_t i = 0; i < componentsJ->size(); ++i) addComponent(*o, (*componentsJ)[i], file, path, i, myBase);
    }
    if (modelJ) addModel(*o, *modelJ, sourceOf(j, "model", file), path);
    if (childrenJ) {
      if (!childrenJ->is_array()) throw SceneError{file, path, "children", "expected a list"};
      for (const auto& c : *childrenJ) build(c, o, file, myBase, path, depth, level + 1);
    }
    return o;
  }

  GameObject* buildPrefabInstance(const nlohmann::json& j, GameObject* parent, const std::string& file,
                                  const std::string& path, const std::string& parentPath, int depth, int level) {
    static const std::unordered_set<std::string> keys = {"name", "tag", "layer", "active", "position",
                                                          "rotation", "scale", "prefab", "overrides", "components"};
    if (j.contains("model")) throw SceneError{file, path, "model", "a prefab instance takes its model from the prefab"};
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!keys.count(it.key()) && !isComment(it.key())) throw SceneError{file, path, it.key(), "unknown key"};
    if (depth > 16) throw SceneError{file, path, "prefab", "prefabs nested too deeply"};
    if (!j["prefab"].is_string() || !safePrefabPath(j["prefab"].get<std::string>()))
      throw SceneError{file, path, "prefab", "expected a prefab path like \"bikes/Enduro\""};
    std::string prefab = j["prefab"].get<std::string>();
    std::string pfile = SceneLoader::contentDir() + "/prefabs/" + prefab + ".json";
    nlohmann::json pj = parseFile(prefab, pfile, file, path);
    if (j.contains("overrides")) applyOverrides(pj, j["overrides"], file, path, pfile);
    if (j.contains("components")) addInstanceComponents(pj, j["components"], file, path);
    // Instance keys replace the prefab root's.
    for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
      if (j.contains(k)) {
        pj[k] = j[k];
        markOverride(pj, k, file);
      }
    // The prefab's own relative references start at its root.
    return buildRootedAt(pj, parent, pfile, parentPath, depth + 1, level);
  }

  GameObject* buildRootedAt(const nlohmann::json& pj, GameObject* parent, const std::string& pfile,
                            const std::string& parentPath, int depth, int level) {
    // Build with a base that is set once the root object exists.
    size_t refStart = refs_.size();
    GameObject* o = build(pj, parent, pfile, nullptr, parentPath, depth, level);
    for (size_t i = refStart; i < refs_.size(); ++i)
      if (!refs_[i].base && *refs_[i].file == pfile) refs_[i].base = o;
    return o;
  }

  void applyOverrides(nlohmann::json& pj, const nlohmann::json& ov, const std::string& file, const std::string& path,
                      const std::string& pfile) {
    if (!ov.is_object()) throw SceneError{file, path, "overrides", "expected {\"child/path\": {\"Component\": {...}}}"};
    for (auto it = ov.begin(); it != ov.end(); ++it) {
      nlohmann::json* node = &pj;
      std::stringstream ss(it.key());
      std::string seg;
      std::string nestedRest;  // path below a nested prefab instance, handed on to its own overrides
      bool nested = false;     // the path reached a nested prefab instance
      while (std::getline(ss, seg, '/')) {
        if (seg.empty()) continue;
        if (node != &pj && node->contains("prefab")) {
          nested = true;
          nestedRest = seg;
          while (std::getline(ss, seg, '/'))
            if (!seg.empty()) nestedRest += "/" + seg;
          break;
        }
        nlohmann::json* next = nullptr;
        if (node->contains("children") && (*node)["children"].is_array())
          for (auto& c : (*node)["children"])
            if (stringMember(c, "name") == seg) { next = &c; break; }
        if (!next) throw SceneError{file, path, "overrides." + it.key(), "no child " + quoteText(seg, '\'') + " in " + pfile};
        node = next;
      }
      if (!it.value().is_object()) throw SceneError{file, path, "overrides." + it.key(), "expected {\"Component\": {...}}"};
      if (node != &pj && node->contains("prefab")) nested = true;
      if (nested) {
        // A prefab inside the prefab: the patch becomes part of that instance's own overrides.
        for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
          bool objectKey = ct.key() == "active" || ct.key() == "tag" || ct.key() == "layer" || ct.key() == "position" ||
                           ct.key() == "rotation" || ct.key() == "scale" || ct.key() == "name";
          if (nestedRest.empty() && objectKey) (*node)[ct.key()] = ct.value();
          else mergeInto((*node)["overrides"][nestedRest][ct.key()], ct.value());
        }
        continue;
      }
      for (auto ct = it.value().begin(); ct != it.value().end(); ++ct) {
        const std::string& key = ct.key();
        if (key == "active" || key == "tag" || key == "layer" || key == "position" || key == "rotation" ||
            key == "scale" || key == "name") {
          (*node)[key] = ct.value();
          markOverride(*node, key, file);
          continue;
        }
        nlohmann::json* comp = nullptr;
        if (node->contains("components") && (*node)["components"].is_array())
          for (auto& c : (*node)["components"])
            if (stringMember(c, "type") == key) { comp = &c; break; }
        if (!comp)
          throw SceneError{file, path, "overrides." + it.key() + "." + key, "the prefab object has no component " + key};
        if (!ct.value().is_object())
          throw SceneError{file, path, "overrides." + it.key() + "." + key, "expected {\"field\": value}"};
        mergeInto(*comp, ct.value());
        for (auto ft = ct.value().begin(); ft != ct.value().end(); ++ft) markOverrideLeaves(*comp, ft.key(), ft.value(), file);
      }
    }
  }

  // Components an instance adds to its prefab's root (an opponent's logic on a
  // plain bike); a type the prefab's root has already is changed by overrides instead.
  void addInstanceComponents(nlohmann::json& pj, const nlohmann::json& comps, const std::string& file,
                             const std::string& path) {
    if (!comps.is_array()) throw SceneError{file, path, "components", "expected a list"};
    if (!pj.contains("components")) pj["components"] = nlohmann::json::array();
    for (const auto& c : comps) {
      const std::string type = stringMember(c, "type");
      if (type.empty()) throw SceneError{file, path, "components", "expected components with a \"type\""};
      for (const auto& have : pj["components"])
        if (stringMember(have, "type") == type)
          throw SceneError{file, path, "components." + type, "the prefab has this component already; change it with overrides"};
      nlohmann::json added = c;
      for (auto ft = c.begin(); ft != c.end(); ++ft)
        if (ft.key() != "type") markOverrideLeaves(added, ft.key(), ft.value(), file);
      pj["components"].push_back(std::move(added));
    }
  }

  // A prefab file, read and parsed once per load however many instances it has.
  const nlohmann::json& parseFile(const std::string& prefab, const std::string& pfile, const std::string& fromFile,
                                  const std::string& fromPath) {
    auto cached = prefabs_.find(pfile);
    if (cached != prefabs_.end()) return cached->second;
    std::string text;
    bool provided = g_prefabSource && g_prefabSource(prefab, text);
    if (!provided && !readFile(pfile, text)) throw SceneError{fromFile, fromPath, "prefab", "cannot read " + pfile};
    std::string error;
    nlohmann::json j = parseJsonText(text, error);
    if (!error.empty()) throw SceneError{pfile, "", "", error};
    return prefabs_.emplace(pfile, std::move(j)).first->second;
  }

  void applyObjectKeys(GameObject& o, const nlohmann::json& j, const std::string& file, const std::string& path) {
    Reflector& r = readerOf(j);
    auto get = [&](const char* key, auto& out) {
      try {
        r.field(key, out);
      } catch (const ReflectError& e) {
        throw SceneError{sourceOf(j, e.field, file), path, e.field, e.what()};
      }
    };
    std::string tag = o.tag_;
    int layer = 0;
    bool active = true;
    Vector3 pos, euler, scale = Vector3::one();
    get("tag", tag);
    get("layer", layer);
    get("active", active);
    get("position", pos);
    get("rotation", euler);
    get("scale", scale);
    if (layer < 0 || layer > 31) throw SceneError{sourceOf(j, "layer", file), path, "layer", "expected a layer 0..31"};
    o.tag_ = tag;
    o.layer_ = layer;
    o.activeSelf_ = active;
    o.transform_.localPosition_ = pos;
    o.transform_.localRotation_ = Quaternion::euler(euler);
    o.transform_.localScale_ = scale;
  }

  // Each value may be in range while a chain of parents scales or moves an
  // object beyond what the physics can hold: its place in the world is checked too.
  void checkWorldPlacement(GameObject& o, const nlohmann::json& j, const std::string& file, const std::string& path) {
    if (!o.parent_) return;
    const Limits world;
    auto inside = [&](const Vector3& v) { return world.admits(v.x) && world.admits(v.y) && world.admits(v.z); };
    if (!inside(o.transform_.lossyScale()))
      throw SceneError{sourceOf(j, "scale", file), path, "scale", "the scale in the world (with its parents') exceeds +-" +
                                                                      std::to_string(static_cast<long>(Limits::kWorld))};
    if (!inside(o.transform_.position()))
      throw SceneError{sourceOf(j, "position", file), path, "position",
                       "the position in the world (with its parents') exceeds +-" +
                           std::to_string(static_cast<long>(Limits::kWorld))};
  }

  // The nodes of a model file as children of `o`, staged like the file's own objects.
  void addModel(GameObject& o, const nlohmann::json& mj, const std::string& file, const std::string& path) {
    if (!mj.is_string() || !SceneLoader::safeModelPath(mj.get<std::string>()))
      throw SceneError{file, path, "model", "expected a model path like \"props/Cone\" or \"bikes/Enduro:Fork\" (a file under models/, no extension, and a node)"};
    if (!g_modelSource) throw SceneError{file, path, "model", "no model reader in this program"};
    std::vector<ModelPiece> pieces;
    std::string error;
    if (!g_modelSource(mj.get<std::string>(), pieces, error)) throw SceneError{file, path, "model", error};
    std::vector<GameObject*> made;
    made.reserve(pieces.size());
    for (ModelPiece& p : pieces) {
      if (staged_.size() >= kMaxObjects)
        throw SceneError{topFile_, "", "", "makes more than " + std::to_string(kMaxObjects) +
                                               " objects (prefabs and models included); the last one tried was in '" +
                                               path + "' in " + file};
      GameObject* parent = p.parent >= 0 && static_cast<size_t>(p.parent) < made.size() ? made[p.parent] : &o;
      GameObject* n = world_.newObject(p.name, parent, false);
      staged_.push_back(n);
      made.push_back(n);
      n->transform_.localPosition_ = p.position;
      n->transform_.localRotation_ = p.rotation;
      n->transform_.localScale_ = p.scale;
      n->components_.reserve(p.components.size());
      for (auto& c : p.components) {
        c->object_ = n;
        n->components_.push_back(std::move(c));
      }
    }
  }

  void addComponent(GameObject& o, const nlohmann::json& cj, const std::string& file, const std::string& path, size_t i,
                    GameObject* base) {
    auto where = [i] { return "components[" + std::to_string(i) + "]"; };
    // The keys the loader handles itself, found in one pass.
    const nlohmann::json *typeJ = nullptr, *enabledJ = nullptr;
    bool overridden = false;  // some field came from an override
    if (cj.is_object())
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        const std::string_view k = it.key();
        if (k == "type"sv) typeJ = &it.value();
        else if (k == "enabled"sv) enabledJ = &it.value();
        else if (k == std::string_view(kOverriddenIn)) overridden = true;
      }
    if (!typeJ || !typeJ->is_string())
      throw SceneError{file, path, where(), "expected {\"type\": \"ComponentName\", ...fields}"};
    const std::string& type = typeJ->get_ref<const std::string&>();
    const ComponentType* t = ComponentRegistry::instance().find(type);
    if (!t) throw SceneError{file, path, where() + ".type", "unknown component type " + quoteText(type)};
    std::unique_ptr<Component> c = t->make();
    c->object_ = &o;
    if (enabledJ) {
      if (!enabledJ->is_boolean())
        throw SceneError{sourceOf(cj, "enabled", file), path, type + ".enabled", "expected true or false"};
      c->enabled_ = enabledJ->get<bool>();
    }
    // The fields are read straight from the component's JSON; the keys the
    // loader handles itself are kept from them.
    Reflector& r = readerOf(cj);
    for (auto it = cj.begin(); it != cj.end(); ++it)
      if (&it.value() == typeJ || &it.value() == enabledJ || isComment(it.key())) r.reserveKey(it.key());
    try {
      c->reflect(r);
      r.checkAllConsumed();
    } catch (const ReflectError& e) {
      throw SceneError{sourceOf(cj, e.field, file), path, type + "." + e.field, e.what()};
    } catch (const std::exception& e) {
      // Anything else a component's reflect() let escape.
      throw SceneError{file, path, type, e.what()};
    }
    // A reference is relative to the file it is written in: an override's to the scene (or outer prefab).
    const std::string* here = keepFile(file);
    for (auto& f : r.fixups()) {
      const std::string* writtenIn = overridden ? keepFile(sourceOf(cj, f.field, file)) : here;
      refs_.push_back({std::move(f), base, writtenIn, path, type});
    }
    o.components_.push_back(std::move(c));
  }

  void resolve() {
    for (auto& p : refs_) {
      const std::string& ref = p.fixup.value.get_ref<const std::string&>();
      GameObject* target = nullptr;
      if (!ref.empty() && ref.front() == '/') target = findRoot(std::string_view(ref).substr(1));
      else if (p.base) target = (ref.empty() || ref == ".") ? p.base : p.base->find(ref);
      else target = findRoot(ref);
      if (!target) throw SceneError{*p.file, p.objectPath, p.component + "." + p.fixup.field, "dangling reference " + quoteText(ref, '\'')};
      std::string err;
      if (!p.fixup.assign(target, err))
        throw SceneError{*p.file, p.objectPath, p.component + "." + p.fixup.field, err + " (" + quoteText(ref, '\'') + ")"};
    }
  }

  GameObject* findRoot(std::string_view path) {
    if (rootsByName_.empty())
      for (GameObject* r : roots_) rootsByName_[r->name()].push_back(r);
    size_t slash = path.find('/');
    auto it = rootsByName_.find(path.substr(0, slash));
    if (it == rootsByName_.end()) return nullptr;
    // Roots of one name in file order; the first one where the rest of the path exists.
    for (GameObject* r : it->second) {
      if (slash == std::string::npos) return r;
      if (GameObject* o = r->find(path.substr(slash + 1))) return o;
    }
    return nullptr;
  }

  void discard() {
    std::unordered_set<GameObject*> set(staged_.begin(), staged_.end());
    auto& objs = world_.objects_;
    // Staged objects never went live: no hooks ran, so they are simply freed.
    for (auto& o : objs)
      if (set.count(o.get())) {
        o->token_->alive = false;
        for (auto& c : o->components_) c->token_->alive = false;
      }
    objs.erase(std::remove_if(objs.begin(), objs.end(), [&](auto& o) { return set.count(o.get()) > 0; }), objs.end());
    staged_.clear();
    roots_.clear();
    rootsByName_.clear();
  }

  // A file named by pending references, kept once for the whole load (few
  // files, the one asked for is nearly always the last).
  const std::string* keepFile(const std::string& f) {
    for (auto it = files_.rbegin(); it != files_.rend(); ++it)
      if (**it == f) return it->get();
    files_.push_back(std::make_unique<std::string>(f));
    return files_.back().get();
  }

  // The one reader of the load, set on the record `j`: records are read one at a time.
  Reflector& readerOf(const nlohmann::json& j) {
    if (reader_) reader_->restart(j);
    else reader_.emplace(Reflector::reader(j));
    return *reader_;
  }

  World& world_;
  std::optional<Reflector> reader_;  // reused for every object and component read
  std::vector<std::unique_ptr<std::string>> files_;  // files named by refs_
  std::string topFile_;              // the scene file (or spawn) being built, for the object cap
  std::unordered_map<std::string, nlohmann::json> prefabs_;  // prefab files parsed in this load, by file
  std::vector<GameObject*> staged_;  // every object built so far
  std::vector<GameObject*> roots_;   // the file's top-level objects
  std::vector<PendingRef> refs_;     // references to resolve at the end
  // Looked up by the first step of a path, without copying it.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<GameObject*>, NameHash, std::equal_to<>> rootsByName_;  // roots_ by name, built when resolving
};

namespace {
}  // namespace

std::string SceneLoader::contentDir() {
  if (!g_contentDir.empty()) return g_contentDir;
  if (const char* env = std::getenv("REDLINE_CONTENT_DIR"); env && *env) return env;
  // An installed game's content, beside its executable's prefix; looked for once per run.
  static const std::string installed = [] {
    const std::string exeDir = executableDir();
    if (exeDir.empty()) return std::string();
    const std::string dir = exeDir + "/" + kInstalledContentDir;
    std::error_code ec;
    return std::filesystem::is_directory(dir + "/scenes", ec) ? dir : std::string();
  }();
  if (!installed.empty()) return installed;
  // The source tree's content/, for a game run from its build directory.
  return REDLINE_CONTENT_DIR;
}

void SceneLoader::setContentDir(const std::string& dir) { g_contentDir = dir; }

void SceneLoader::setModelSource(ModelSource source) { g_modelSource = std::move(source); }

bool SceneLoader::safeModelPath(const std::string& path) {
  const size_t colon = path.find(':');
  if (colon == std::string::npos) return safePrefabPath(path);
  const std::string node = path.substr(colon + 1);
  if (node.empty() || node.size() > 100) return false;
  for (unsigned char c : node)
    if (c < 0x20 || c == 0x7f || c == '/' || c == ':') return false;
  return safePrefabPath(path.substr(0, colon));
}

void SceneLoader::setPrefabSource(std::function<bool(const std::string& prefab, std::string& text)> source) {
  g_prefabSource = std::move(source);
}

std::string SceneLoader::sceneFile(const std::string& name) {
  // A scene name is a plain name, never a path: no separators, no leading dot
  // ("." and ".." included), no control characters.
  if (name.empty() || name.size() > 100 || name.front() == '.') return {};
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return {};
  std::string enc;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '(' || c == ')') {
      enc += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      enc += buf;
    }
  }
  return contentDir() + "/scenes/" + enc + ".json";
}

bool SceneLoader::sceneExists(const std::string& name) {
  std::string f = sceneFile(name);
  return !f.empty() && std::ifstream(f).good();
}

bool SceneLoader::load(World& world, const std::string& name, std::string* error) {
  std::string file = sceneFile(name);
  std::string text;
  if (file.empty()) {
    if (error) *error = "refused scene name " + quoteText(name) + ": a scene name is a plain name, not a path";
    return false;
  }
  if (!readFile(file, text)) {
    if (error) *error = "unknown scene " + quoteText(name) + " (no file " + clipText(file) + ")";
    return false;
  }
  return loadText(world, name, text, file, error);
}

bool SceneLoader::loadText(World& world, const std::string& name, const std::string& text, const std::string& file,
                           std::string* error) {
  ScenePieces pieces;
  if (pieces.start(text)) {
    // Each piece is built as soon as it is parsed and freed by a worker once
    // built; the text around the list is checked once the scan has read it.
    struct NotHere : std::exception {};
    std::string buildError;
    auto listAt = [&](size_t k) -> const nlohmann::json* {
      const nlohmann::json* piece = nullptr;
      switch (pieces.take(k, piece)) {
        case ScenePieces::Taken::kPiece:
          return piece;
        case ScenePieces::Taken::kEnd:
          if (auto fault = topFault(pieces.top(), file)) throw *fault;
          return nullptr;
        case ScenePieces::Taken::kNotHere:
          break;
      }
      throw NotHere();
    };
    if (loadObjects(world, name, nullptr, listAt, file, &buildError, [&](size_t k) { pieces.release(k); })) return true;
    // A fault of the file's JSON comes first, worded as a whole parse words it
    // (below); then one of the text around the list, then the objects'.
    if (pieces.allParsed()) {
      const std::optional<SceneError> fault = topFault(pieces.top(), file);
      if (error) *error = fault ? fault->line() : buildError;
      return false;
    }
  }
  std::string parseError;
  nlohmann::json j = parseJsonText(text, parseError);
  if (!parseError.empty()) {
    if (error) *error = file + ": " + parseError;
    return false;
  }
  return loadJson(world, name, j, file, error);
}

bool SceneLoader::loadJson(World& world, const std::string& name, const nlohmann::json& j, const std::string& file,
                           std::string* error) {
  return loadObjects(
      world, name, &j, [&](size_t k) { return k == 0 ? &j["objects"] : nullptr; }, file, error);
}

bool SceneLoader::loadObjects(World& world, const std::string& name, const nlohmann::json* top,
                              const std::function<const nlohmann::json*(size_t list)>& listAt, const std::string& file,
                              std::string* error, const std::function<void(size_t list)>& built) {
  SceneBuilder b(world);
  b.topFile_ = file;
  try {
    if (top)
      if (auto fault = topFault(*top, file)) throw *fault;
    for (size_t k = 0; const nlohmann::json* list = listAt(k); ++k) {
      for (const auto& o : *list) b.build(o, nullptr, file, nullptr, "", 0);
      if (built) built(k);
    }
    b.resolve();
  } catch (const SceneError& e) {
    b.discard();
    if (error) *error = e.line();
    return false;
  } catch (const std::exception& e) {
    b.discard();
    if (error) *error = file + ": " + e.what();
    return false;
  }
  std::vector<GameObject*> roots = b.roots_;
  world.replaceScene(name, [&] { world.makeLive(roots); });
  return true;
}

GameObject* SceneLoader::spawnPrefab(World& world, const std::string& prefab, std::string* error) {
  SceneBuilder b(world);
  b.topFile_ = "(spawn " + prefab + ")";
  GameObject* o = nullptr;
  try {
    nlohmann::json inst = {{"prefab", prefab}};
    o = b.build(inst, nullptr, "(spawn)", nullptr, "", 0);
    b.resolve();
  } catch (const SceneError& e) {
    b.discard();
    if (error) *error = e.line();
    return nullptr;
  } catch (const std::exception& e) {
    b.discard();
    if (error) *error = "prefab " + prefab + ": " + e.what();
    return nullptr;
  }
  world.makeLive(o);
  return o;
}

}  // namespace engine
