#include "engine/render/RenderComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"

namespace engine {

void registerRenderComponents() {
  auto& r = ComponentRegistry::instance();
  r.add<Light>("Light");
  r.add<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
