/*
 * Holds the one process-wide registry, built on first use, and looks types up by name, giving null
 * for an unknown one.
 */
#include "engine/core/ComponentRegistry.h"

namespace engine {

ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentType* ComponentRegistry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  // The map is ordered, so the names come out sorted.
  for (auto& [n, t] : byName_) out.push_back(n);
  return out;
}

}  // namespace engine
