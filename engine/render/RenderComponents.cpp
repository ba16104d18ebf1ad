#include "engine/render/RenderComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/BlurEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorCorrectionEffect.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/Light.h"
#include "engine/render/LodSwitch.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLibrary.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/VortexEffect.h"

namespace engine {

void registerRenderComponents() {
  auto& r = ComponentRegistry::instance();
  r.add<Light>("Light");
  r.add<ParticleSystem>("ParticleSystem");
  r.add<Camera>("Camera");
  r.add<MeshRenderer>("MeshRenderer");
  r.add<LodSwitch>("LodSwitch");
  r.add<DynamicMesh>("DynamicMesh");
  r.add<RenderSettings>("RenderSettings");
  r.add<ColorCorrectionEffect>("ColorCorrectionEffect");
  r.add<BlurEffect>("BlurEffect");
  r.add<VortexEffect>("VortexEffect");
  // Scene objects with a "model" key are built from content/models.
  SceneLoader::setModelSource(&ModelLibrary::pieces);
}

}  // namespace engine
