#include "engine/render/LodSwitch.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

// The view's position, looked up once per frame of a world and shared by every switch.
struct ViewCache {
  const World* world = nullptr;  // whose frame the figure is for
  uint64_t frame = UINT64_MAX;   // that frame's number
  bool has = false;              // a camera was found
  Vector3 position;              // m, world space, the camera's
};

const ViewCache& view(const World& world, uint64_t frame) {
  static ViewCache cache;
  if (cache.world != &world || cache.frame != frame) {
    cache.world = &world;
    cache.frame = frame;
    const Camera* cam = world.findObjectOfType<Camera>();
    cache.has = cam != nullptr;
    if (cam) cache.position = cam->transform().position();
  }
  return cache;
}

}  // namespace

void LodSwitch::reflect(Reflector& r) {
  r.field("distance", distance);
  r.field("margin", margin);
}

void LodSwitch::onStarted() {
  near_.reset(gameObject()->find("LOD0"));
  far_.reset(gameObject()->find("LOD1"));
  level_ = -1;
  show(0);
}

void LodSwitch::onLateFrame() {
  const ViewCache& v = view(world(), time().frameCount);
  if (!v.has) return;
  const float d2 = (transform().position() - v.position).sqrMagnitude();
  const float in = distance - margin;
  if (level_ != 1 && d2 > distance * distance)
    show(1);
  else if (level_ != 0 && d2 < in * in)
    show(0);
}

void LodSwitch::show(int level) {
  if (level == level_) return;
  level_ = level;
  if (GameObject* n = near_.get()) n->setActive(level == 0);
  // A model without a far level keeps its near one.
  if (GameObject* f = far_.get()) f->setActive(level == 1);
  else if (GameObject* n = near_.get()) n->setActive(true);
}

}  // namespace engine
