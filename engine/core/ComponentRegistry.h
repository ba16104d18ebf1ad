// Component classes by name, for scene files, copies and the inspector.
#pragma once

#include <cxxabi.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  // Registers T under `name` (the name scene files use). Registering again is harmless.
  template <class T>
  const ComponentType& add(const std::string& name);
  // The type record of T, registered under its C++ name if nobody registered it.
  template <class T>
  const ComponentType& typeOf();

  const ComponentType* find(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<ComponentType>> byName_;  // owner of the records
  std::map<std::type_index, const ComponentType*> byType_;        // C++ type -> record
};

template <class T>
const ComponentType& ComponentRegistry::add(const std::string& name) {
  auto it = byType_.find(typeid(T));
  if (it != byType_.end() && it->second->name == name) return *it->second;
  auto rec = std::make_unique<ComponentType>();
  rec->name = name;
  rec->hooks = hookMaskOf<T>();
  const ComponentType* raw = rec.get();
  rec->make = [raw]() -> std::unique_ptr<Component> {
    auto c = std::make_unique<T>();
    Component& base = *c;
    base.type_ = raw;
    base.hooks_ = raw->hooks;
    return c;
  };
  byName_[name] = std::move(rec);
  byType_[typeid(T)] = raw;
  return *raw;
}

template <class T>
const ComponentType& ComponentRegistry::typeOf() {
  auto it = byType_.find(typeid(T));
  if (it != byType_.end()) return *it->second;
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(T).name();
  std::free(demangled);
  auto colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return add<T>(name);
}

}  // namespace engine

namespace engine {

template <class T>
void Component::initType(Component& c) {
  c.type_ = &ComponentRegistry::instance().typeOf<T>();
  c.hooks_ = c.type_->hooks;
}

}  // namespace engine
