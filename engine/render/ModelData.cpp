#include "engine/render/ModelData.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>

#include "engine/render/TinyGltfConfig.h"

namespace engine {

namespace {

// A fault of the file, worded for the one error line.
struct ModelFault {
  std::string what;
};

// Pictures go through the game's decoder with its pixel limit. The reader
// hands over a buffer view's bytes without checking that the view lies in its
// buffer: the bytes are taken only when they do (`model` is the one being read).
bool decodePicture(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                   const unsigned char* bytes, int size, void* model) {
  bool inside = false;
  const auto start = reinterpret_cast<uintptr_t>(bytes);
  for (const tinygltf::Buffer& b : static_cast<const tinygltf::Model*>(model)->buffers) {
    const auto lo = reinterpret_cast<uintptr_t>(b.data.data());
    inside |= size >= 0 && start >= lo && start - lo <= b.data.size() && static_cast<size_t>(size) <= b.data.size() - (start - lo);
  }
  if (!inside) {
    if (err) *err += "image " + std::to_string(index) + ": its buffer view runs past its buffer";
    return false;
  }
  TextureImage decoded;
  std::string why;
  if (size <= 0 || !decodeImage(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                                ModelData::kMaxTexturePixels, decoded, why)) {
    if (err) *err += "image " + std::to_string(index) + ": " + (why.empty() ? "empty" : why);
    return false;
  }
  image->width = decoded.width;
  image->height = decoded.height;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(decoded.rgba);
  return true;
}

// glTF colour factors are linear; the renderer takes display values.
float toDisplay(double linear) {
  const float c = static_cast<float>(std::clamp(linear, 0.0, 1.0));
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// glTF is right-handed with +z to the front and +x to the asset's left; the
// engine's +x is to the right: x is mirrored.
Vector3 mirrored(double x, double y, double z) {
  return {static_cast<float>(-x), static_cast<float>(y), static_cast<float>(z)};
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads accessors with every offset checked against its buffer.
class AccessorReader {
 public:
  explicit AccessorReader(const tinygltf::Model& m) : m_(m) {}

  // Element `i` of accessor `a` as up to four floats (normalised integers scaled to 0..1).
  struct View {
    const unsigned char* data = nullptr;  // first element
    size_t stride = 0;                    // bytes between elements
    size_t count = 0;                     // elements
    int components = 0;                   // per element
    int type = 0;                         // component type (TINYGLTF_COMPONENT_TYPE_*)
    bool normalized = false;              // integers read as 0..1
  };

  View view(int index, const char* what, std::initializer_list<int> types, std::initializer_list<int> shapes) const {
    if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size())
      throw ModelFault{std::string(what) + ": no accessor " + std::to_string(index)};
    const tinygltf::Accessor& a = m_.accessors[index];
    const std::string name = std::string(what) + " (accessor " + std::to_string(index) + ")";
    if (a.sparse.isSparse) throw ModelFault{name + ": sparse accessors are not read"};
    bool typeOk = false, shapeOk = false;
    for (int t : types) typeOk |= a.componentType == t;
    for (int s : shapes) shapeOk |= a.type == s;
    if (!typeOk || !shapeOk) throw ModelFault{name + ": unexpected component type or shape"};
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size())
      throw ModelFault{name + ": no buffer view"};
    const tinygltf::BufferView& bv = m_.bufferViews[a.bufferView];
    if (bv.buffer < 0 || static_cast<size_t>(bv.buffer) >= m_.buffers.size()) throw ModelFault{name + ": no buffer"};
    const std::vector<unsigned char>& buf = m_.buffers[bv.buffer].data;
    const int csize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    const int ncomp = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (csize <= 0 || ncomp <= 0) throw ModelFault{name + ": unexpected component type or shape"};
    const uint64_t elem = static_cast<uint64_t>(csize) * ncomp;
    const uint64_t stride = bv.byteStride ? bv.byteStride : elem;
    if (stride < elem || stride > 252) throw ModelFault{name + ": byte stride out of range"};
    const uint64_t viewStart = bv.byteOffset, viewLen = bv.byteLength;
    if (viewStart > buf.size() || viewLen > buf.size() - viewStart)
      throw ModelFault{name + ": buffer view past the end of its buffer"};
    const uint64_t count = a.count;
    if (count > ModelData::kMaxVertices * 3) throw ModelFault{name + ": too many elements"};
    if (count > 0) {
      const uint64_t need = static_cast<uint64_t>(a.byteOffset) + stride * (count - 1) + elem;
      if (a.byteOffset > viewLen || need > viewLen) throw ModelFault{name + ": data past the end of its buffer view"};
    }
    View v;
    v.data = buf.data() + viewStart + a.byteOffset;
    v.stride = static_cast<size_t>(stride);
    v.count = static_cast<size_t>(count);
    v.components = ncomp;
    v.type = a.componentType;
    v.normalized = a.normalized;
    return v;
  }

  static float component(const View& v, size_t i, int c) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p + c * 4, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c] / (v.normalized ? 255.0f : 1.0f);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, p + c * 2, 2);
        return s / (v.normalized ? 65535.0f : 1.0f);
      }
      default: return 0;
    }
  }

  static uint32_t index(const View& v, size_t i) {
    const unsigned char* p = v.data + i * v.stride;
    switch (v.type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        return s;
      }
      default: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
    }
  }

 private:
  const tinygltf::Model& m_;
};

class Converter {
 public:
  Converter(const tinygltf::Model& m, const std::string& file, ModelData& out) : m_(m), file_(file), out_(out), read_(m) {}

  void run() {
    for (const std::string& ext : m_.extensionsRequired) throw ModelFault{"needs the extension " + ext};
    textures();
    materials();
    meshes();
    nodes();
  }

 private:
  void textures() {
    out_.textures.reserve(m_.images.size());
    for (size_t i = 0; i < m_.images.size(); ++i) {
      const tinygltf::Image& im = m_.images[i];
      if (im.image.empty())
        throw ModelFault{"image " + std::to_string(i) + " is not embedded (data in other files is not read)"};
      if (im.width <= 0 || im.height <= 0 || im.component != 4 || im.bits != 8 ||
          im.image.size() != static_cast<size_t>(im.width) * im.height * 4)
        throw ModelFault{"image " + std::to_string(i) + " is not 8-bit RGBA"};
      TextureImage t;
      t.width = im.width;
      t.height = im.height;
      t.rgba = im.image;
      out_.textures.push_back(std::move(t));
      out_.textureNames.push_back(file_ + "#" + std::to_string(i));
    }
  }

  // The texture store name of glTF texture `index`, checked.
  std::string textureName(int index, int texCoord, const std::string& where) {
    if (index < 0) return {};
    if (static_cast<size_t>(index) >= m_.textures.size()) throw ModelFault{where + ": no texture " + std::to_string(index)};
    if (texCoord != 0) throw ModelFault{where + ": only the first set of texture coordinates is read"};
    const int source = m_.textures[index].source;
    if (source < 0 || static_cast<size_t>(source) >= out_.textureNames.size())
      throw ModelFault{where + ": texture " + std::to_string(index) + " has no picture"};
    return out_.textureNames[source];
  }

  void materials() {
    out_.materials.reserve(m_.materials.size());
    for (size_t i = 0; i < m_.materials.size(); ++i) {
      const tinygltf::Material& g = m_.materials[i];
      const std::string where = "material '" + g.name + "'";
      Material mat;
      mat.name = g.name;
      const auto& pbr = g.pbrMetallicRoughness;
      if (pbr.baseColorFactor.size() == 4)
        mat.color = {toDisplay(pbr.baseColorFactor[0]), toDisplay(pbr.baseColorFactor[1]),
                     toDisplay(pbr.baseColorFactor[2]), static_cast<float>(std::clamp(pbr.baseColorFactor[3], 0.0, 1.0))};
      mat.mainTexture = textureName(pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord, where);
      mat.metallic = static_cast<float>(std::clamp(pbr.metallicFactor, 0.0, 1.0));
      mat.roughness = static_cast<float>(std::clamp(pbr.roughnessFactor, 0.0, 1.0));
      mat.normalTexture = textureName(g.normalTexture.index, g.normalTexture.texCoord, where);
      mat.normalScale = std::isfinite(g.normalTexture.scale) ? static_cast<float>(g.normalTexture.scale) : 1.0f;
      if (g.emissiveFactor.size() == 3)
        mat.emission = {toDisplay(g.emissiveFactor[0]), toDisplay(g.emissiveFactor[1]), toDisplay(g.emissiveFactor[2]), 1};
      mat.emissionTexture = textureName(g.emissiveTexture.index, g.emissiveTexture.texCoord, where);
      if (g.alphaMode == "MASK") mat.alphaMode = AlphaMode::Mask;
      else if (g.alphaMode == "BLEND") mat.alphaMode = AlphaMode::Blend;
      else if (g.alphaMode != "OPAQUE" && !g.alphaMode.empty()) throw ModelFault{where + ": unknown alpha mode " + g.alphaMode};
      mat.alphaCutoff = std::isfinite(g.alphaCutoff) ? static_cast<float>(g.alphaCutoff) : 0.5f;
      mat.doubleSided = g.doubleSided;
      out_.materials.push_back(std::move(mat));
    }
  }

  void meshes() {
    out_.meshes.reserve(m_.meshes.size());
    for (size_t mi = 0; mi < m_.meshes.size(); ++mi) {
      const tinygltf::Mesh& gm = m_.meshes[mi];
      ModelMesh mesh;
      mesh.name = gm.name;
      for (size_t pi = 0; pi < gm.primitives.size(); ++pi)
        mesh.primitives.push_back(primitive(gm.primitives[pi], "mesh '" + gm.name + "' primitive " + std::to_string(pi)));
      out_.meshes.push_back(std::move(mesh));
    }
  }

  ModelPrimitive primitive(const tinygltf::Primitive& p, const std::string& where) {
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) throw ModelFault{where + ": only triangles are drawn"};
    if (p.material >= 0 && static_cast<size_t>(p.material) >= out_.materials.size())
      throw ModelFault{where + ": no material " + std::to_string(p.material)};
    auto attr = [&](const char* name) {
      auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int posIndex = attr("POSITION");
    if (posIndex < 0) throw ModelFault{where + ": no POSITION"};
    constexpr int F = TINYGLTF_COMPONENT_TYPE_FLOAT, U8 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                  U16 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, U32 = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    auto pos = read_.view(posIndex, (where + " POSITION").c_str(), {F}, {TINYGLTF_TYPE_VEC3});
    const size_t n = pos.count;
    vertices_ += n;
    if (vertices_ > ModelData::kMaxVertices) throw ModelFault{"more than " + std::to_string(ModelData::kMaxVertices) + " vertices"};
    MeshData m;
    m.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
      m.vertices[i] = mirrored(AccessorReader::component(pos, i, 0), AccessorReader::component(pos, i, 1),
                               AccessorReader::component(pos, i, 2));
      if (!finite(m.vertices[i])) throw ModelFault{where + ": a position is not a finite number"};
    }
    auto sameCount = [&](const AccessorReader::View& v, const char* name) {
      if (v.count != n) throw ModelFault{where + ": " + name + " has " + std::to_string(v.count) + " elements for " +
                                         std::to_string(n) + " vertices"};
    };
    if (int a = attr("NORMAL"); a >= 0) {
      auto v = read_.view(a, (where + " NORMAL").c_str(), {F}, {TINYGLTF_TYPE_VEC3});
      sameCount(v, "NORMAL");
      m.normals.resize(n);
      for (size_t i = 0; i < n; ++i) {
        Vector3 nn = mirrored(AccessorReader::component(v, i, 0), AccessorReader::component(v, i, 1),
                              AccessorReader::component(v, i, 2));
        m.normals[i] = finite(nn) ? nn.normalized() : Vector3::up();
      }
    }
    if (int a = attr("TANGENT"); a >= 0) {
      auto v = read_.view(a, (where + " TANGENT").c_str(), {F}, {TINYGLTF_TYPE_VEC4});
      sameCount(v, "TANGENT");
      m.tangents.resize(n);
      for (size_t i = 0; i < n; ++i) {
        Vector3 t = mirrored(AccessorReader::component(v, i, 0), AccessorReader::component(v, i, 1),
                             AccessorReader::component(v, i, 2));
        m.tangents[i] = finite(t) ? t.normalized() : Vector3::right();
      }
    }
    if (int a = attr("TEXCOORD_0"); a >= 0) {
      auto v = read_.view(a, (where + " TEXCOORD_0").c_str(), {F, U8, U16}, {TINYGLTF_TYPE_VEC2});
      sameCount(v, "TEXCOORD_0");
      m.uvs.resize(n);
      for (size_t i = 0; i < n; ++i) {
        // glTF's v runs down the picture from its top row, as the texture store's rows do.
        Vector2 uv{AccessorReader::component(v, i, 0), AccessorReader::component(v, i, 1)};
        m.uvs[i] = std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : Vector2{};
      }
    }
    if (int a = attr("COLOR_0"); a >= 0) {
      auto v = read_.view(a, (where + " COLOR_0").c_str(), {F, U8, U16}, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4});
      sameCount(v, "COLOR_0");
      m.colors.resize(n);
      for (size_t i = 0; i < n; ++i) {
        auto c = [&](int k) { return AccessorReader::component(v, i, k); };
        float alpha = v.components == 4 ? c(3) : 1.0f;
        m.colors[i] = {toDisplay(c(0)), toDisplay(c(1)), toDisplay(c(2)),
                       std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f};
      }
    }
    if (p.indices >= 0) {
      auto v = read_.view(p.indices, (where + " indices").c_str(), {U8, U16, U32}, {TINYGLTF_TYPE_SCALAR});
      if (v.count % 3) throw ModelFault{where + ": the index count is not a multiple of 3"};
      m.triangles.resize(v.count);
      for (size_t i = 0; i < v.count; ++i) {
        const uint32_t k = AccessorReader::index(v, i);
        if (k >= n) throw ModelFault{where + ": index " + std::to_string(k) + " past its " + std::to_string(n) + " vertices"};
        m.triangles[i] = k;
      }
    } else {
      if (n % 3) throw ModelFault{where + ": the vertex count is not a multiple of 3"};
      m.triangles.resize(n);
      for (size_t i = 0; i < n; ++i) m.triangles[i] = static_cast<uint32_t>(i);
    }
    // Mirroring turns the winding: glTF's counter-clockwise fronts become clockwise.
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
    triangles_ += m.triangles.size() / 3;
    if (triangles_ > ModelData::kMaxTriangles)
      throw ModelFault{"more than " + std::to_string(ModelData::kMaxTriangles) + " triangles"};
    if (m.normals.empty()) m.recalculateNormals();
    ModelPrimitive out;
    out.mesh = std::make_shared<const MeshData>(std::move(m));
    out.material = p.material;
    return out;
  }

  void nodes() {
    if (m_.nodes.size() > ModelData::kMaxNodes)
      throw ModelFault{"more than " + std::to_string(ModelData::kMaxNodes) + " nodes"};
    std::vector<int> roots;
    const int scene = m_.defaultScene >= 0 ? m_.defaultScene : (m_.scenes.empty() ? -1 : 0);
    if (scene >= 0) {
      if (static_cast<size_t>(scene) >= m_.scenes.size()) throw ModelFault{"no scene " + std::to_string(scene)};
      roots = m_.scenes[scene].nodes;
    } else {
      // No scene: every node no other node lists as a child.
      std::vector<bool> child(m_.nodes.size(), false);
      for (const auto& nd : m_.nodes)
        for (int c : nd.children)
          if (c >= 0 && static_cast<size_t>(c) < child.size()) child[c] = true;
      for (size_t i = 0; i < m_.nodes.size(); ++i)
        if (!child[i]) roots.push_back(static_cast<int>(i));
    }
    // Parents before children, each file node at most once.
    std::vector<int> newIndex(m_.nodes.size(), -1);
    std::vector<std::pair<int, int>> queue;  // (file node, parent's new index)
    for (int r : roots) queue.emplace_back(r, -1);
    for (size_t q = 0; q < queue.size(); ++q) {
      const auto [fi, parent] = queue[q];
      if (fi < 0 || static_cast<size_t>(fi) >= m_.nodes.size()) throw ModelFault{"no node " + std::to_string(fi)};
      if (newIndex[fi] >= 0) throw ModelFault{"node " + std::to_string(fi) + " is reached twice (a node has one parent)"};
      const int me = static_cast<int>(out_.nodes.size());
      newIndex[fi] = me;
      out_.nodes.push_back(node(m_.nodes[fi], fi));
      out_.nodes.back().parent = parent;
      if (parent < 0) out_.roots.push_back(me);
      else out_.nodes[parent].children.push_back(me);
      for (int c : m_.nodes[fi].children) queue.emplace_back(c, me);
    }
  }

  ModelNode node(const tinygltf::Node& g, int index) {
    ModelNode nd;
    nd.name = g.name.empty() ? "node " + std::to_string(index) : g.name;
    const std::string where = "node '" + nd.name + "'";
    if (g.mesh >= 0) {
      if (static_cast<size_t>(g.mesh) >= out_.meshes.size()) throw ModelFault{where + ": no mesh " + std::to_string(g.mesh)};
      nd.mesh = g.mesh;
    }
    if (g.matrix.size() == 16) {
      // Column-major; the columns are the axes (scaled) and the translation.
      const auto& a = g.matrix;
      Vector3 x = mirrored(a[0], a[1], a[2]), y = mirrored(a[4], a[5], a[6]), z = mirrored(a[8], a[9], a[10]);
      // The mirror M turns R into M R M: the x axis's own components flip too.
      x = -x;
      nd.position = mirrored(a[12], a[13], a[14]);
      nd.scale = {x.magnitude(), y.magnitude(), z.magnitude()};
      if (!finite(nd.position) || !finite(nd.scale) || nd.scale.x < 1e-8f || nd.scale.y < 1e-8f || nd.scale.z < 1e-8f)
        throw ModelFault{where + ": a matrix that is not a pose"};
      nd.rotation = Quaternion::lookRotation(z / nd.scale.z, y / nd.scale.y);
    } else {
      if (g.translation.size() == 3) nd.position = mirrored(g.translation[0], g.translation[1], g.translation[2]);
      if (g.rotation.size() == 4)
        nd.rotation = Quaternion(static_cast<float>(g.rotation[0]), static_cast<float>(-g.rotation[1]),
                                 static_cast<float>(-g.rotation[2]), static_cast<float>(g.rotation[3]))
                          .normalized();
      if (g.scale.size() == 3)
        nd.scale = {static_cast<float>(g.scale[0]), static_cast<float>(g.scale[1]), static_cast<float>(g.scale[2])};
      const Quaternion& r = nd.rotation;
      if (!finite(nd.position) || !finite(nd.scale) || !std::isfinite(r.x + r.y + r.z + r.w))
        throw ModelFault{where + ": a pose that is not finite"};
    }
    return nd;
  }

  const tinygltf::Model& m_;
  const std::string& file_;
  ModelData& out_;
  AccessorReader read_;
  size_t vertices_ = 0;   // read so far
  size_t triangles_ = 0;  // read so far
};

}  // namespace

int ModelData::findNode(const std::string& name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

size_t ModelData::drawnTriangles() const {
  size_t n = 0;
  for (const ModelNode& nd : nodes)
    if (nd.mesh >= 0)
      for (const ModelPrimitive& p : meshes[nd.mesh].primitives) n += p.mesh->triangles.size() / 3;
  return n;
}

Vector3 ModelData::modelPosition(int i) const {
  Vector3 p;
  for (int k = i; k >= 0; k = nodes[k].parent) {
    const ModelNode& nd = nodes[k];
    p = nd.position + nd.rotation * Vector3(p.x * nd.scale.x, p.y * nd.scale.y, p.z * nd.scale.z);
  }
  return p;
}

bool parseModel(const std::string& bytes, const std::string& file, ModelData& out, std::string& error) {
  out = ModelData{};
  auto fail = [&](const std::string& what) {
    out = ModelData{};
    error = file + ": " + what;
    return false;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "glTF") != 0) return fail("not a glTF binary (.glb) file");
  if (bytes.size() > ModelData::kMaxFileBytes) return fail("larger than " + std::to_string(ModelData::kMaxFileBytes >> 20) + " MB");
  tinygltf::Model model;
  tinygltf::TinyGLTF reader;
  reader.SetImageLoader(decodePicture, &model);
  std::string err, warn;
  bool ok = false;
  try {
    ok = reader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned int>(bytes.size()), "", tinygltf::REQUIRE_VERSION);
  } catch (const std::exception& e) {
    return fail(std::string("unreadable: ") + e.what());
  }
  if (!ok) {
    // The reader's messages may run over several lines: the first says it.
    std::string first = err.substr(0, err.find('\n'));
    // Without file access the reader's words for a buffer in another file are about its callbacks.
    if (first.find("FS callback") != std::string::npos) first = "a buffer is not embedded (data in other files is not read)";
    return fail(first.empty() ? "unreadable glTF" : first);
  }
  try {
    Converter(model, file, out).run();
  } catch (const ModelFault& f) {
    return fail(f.what);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return true;
}

}  // namespace engine
