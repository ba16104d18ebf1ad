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
  // Records are never freed: components keep pointers to theirs even when a
  // name is registered again for another class.
  std::vector<std::unique_ptr<ComponentType>> records_;       // owner of every record made
  std::map<std::string, const ComponentType*> byName_;        // scene-file name -> record
  std::map<std::type_index, const ComponentType*> byType_;    // C++ type -> record
};

template <class T>
const ComponentType& ComponentRegistry::add(const std::string& name) {
  auto it = byType_.find(typeid(T));
  if (it != byType_.end() && it->second->name == name) return *it->second;
  auto rec = std::make_unique<ComponentType>();
  rec->name = name;
  rec->hooks = hookMaskOf<T>();
  rec->size = sizeof(T);
  const ComponentType* raw = rec.get();
  rec->make = [raw]() -> std::unique_ptr<Component> {
    auto c = std::make_unique<T>();
    Component& base = *c;
    base.type_ = raw;
    base.hooks_ = raw->hooks;
    return c;
  };
  records_.push_back(std::move(rec));
  byName_[name] = raw;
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
