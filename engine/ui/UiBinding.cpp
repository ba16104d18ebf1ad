#include "engine/ui/UiBinding.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Quote.h"
#include "engine/core/Reflect.h"

namespace engine {

void UiBinding::reflect(Reflector& r) {
  r.field("target", target);
  r.field("component", component);
  r.field("operation", operation);
  r.field("argument", argument);
}

bool UiBinding::invoke() const {
  GameObject* o = target.get();
  if (!o) {
    log_info("ui: the target of " + quoteText(operation) + " is missing");
    return false;
  }
  for (const auto& c : o->components()) {
    if (c->isDestroyed() || (!component.empty() && c->typeName() != component)) continue;
    if (c->callOperation(operation, argument)) return true;
  }
  log_info("ui: " + o->path() + " has no operation " + quoteText(operation) +
           (component.empty() ? "" : " on " + component));
  return false;
}

void invokeAll(const std::vector<UiBinding>& bindings) {
  // Results are ignored, so a failed binding doesn't stop the ones after it.
  for (const auto& b : bindings) b.invoke();
}

}  // namespace engine
