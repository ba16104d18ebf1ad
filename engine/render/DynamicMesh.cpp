/*
 * Reflects the three settings only; the mesh lists and the version counter are left out.
 */
#include "engine/render/DynamicMesh.h"

#include "engine/core/Reflect.h"

namespace engine {

void DynamicMesh::reflect(Reflector& r) {
  r.field("material", material);
  r.field("worldSpace", worldSpace);
  r.field("castShadows", castShadows);
}

}  // namespace engine
