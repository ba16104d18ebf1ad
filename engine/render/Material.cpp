#include "engine/render/Material.h"

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::AlphaMode, {"Opaque", 0}, {"Mask", 1}, {"Blend", 2})

namespace engine {

void MaterialFloat::reflect(Reflector& r) {
  r.field("name", name);
  r.field("value", value);
}

float Material::getFloat(const std::string& name, float fallback) const {
  for (const auto& f : floats)
    if (f.name == name) return f.value;
  return fallback;
}

bool Material::hasFloat(const std::string& name) const {
  for (const auto& f : floats)
    if (f.name == name) return true;
  return false;
}

// Overwrites a match in place, so repeated writes do not pile up entries; a new name goes to the
// end.
void Material::setFloat(const std::string& name, float value) {
  for (auto& f : floats)
    if (f.name == name) {
      f.value = value;
      return;
    }
  floats.push_back({name, value});
}

void Material::reflect(Reflector& r) {
  r.field("name", name);
  r.field("color", color);
  r.field("mainTexture", mainTexture);
  r.field("textureScale", textureScale);
  r.field("emission", emission);
  r.field("unlit", unlit);
  r.field("metallic", metallic);
  r.field("roughness", roughness);
  r.field("normalTexture", normalTexture);
  r.field("normalScale", normalScale);
  r.field("emissionTexture", emissionTexture);
  r.field("alphaMode", alphaMode);
  r.field("alphaCutoff", alphaCutoff);
  r.field("doubleSided", doubleSided);
  r.field("water", water);
  r.field("waveHeight", waveHeight);
  r.field("floats", floats);
}

}  // namespace engine
