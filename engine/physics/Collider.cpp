/*
 * Links the component to its ColliderImpl record in the physics world. The component holds the
 * settings; the record holds the registration, the body it joined and the dirty flags. Enabling
 * registers the record, and disabling or destroying takes it out. A change at run time only marks
 * the record and the world dirty, so several changes in a row cost no more than flags.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

btTransform ColliderImpl::worldFrame() const {
  // The frame holds only position and rotation; scale reaches the shape separately, through
  // buildShape().
  const Transform& t = owner->transform();
  return toBt(t.transformPoint(owner->center), t.rotation());
}

Collider::Collider() : impl_(std::make_unique<ColliderImpl>(this)) {}

Collider::~Collider() {
  // The subclass part is already destroyed here, so nothing on this path may call shape() or
  // buildShape().
  if (impl_->registered()) impl_->world->removeCollider(impl_.get(), false);
  impl_->owner = nullptr;
}

void Collider::reflect(Reflector& r) { reflectCommon(r); }

void Collider::reflectCommon(Reflector& r) {
  r.field("isTrigger", isTrigger);
  r.field("friction", friction, Limits::nonNegative());
  r.field("bounciness", bounciness, Limits::fraction());
  r.field("center", center);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (impl_->registered()) {
    // Pending changes are applied first, as they may decide which body the collider has.
    impl_->world->flush();
    return impl_->body ? impl_->body->owner : nullptr;
  }
  // Not in the world: the body it would join.
  for (const GameObject* o = gameObject(); o; o = o->parent())
    if (Rigidbody* rb = o->getComponent<Rigidbody>()) return rb;
  return nullptr;
}

void Collider::setTrigger(bool on) {
  isTrigger = on;
  if (!impl_->registered()) return;
  impl_->dirty = true;
  impl_->world->dirty = true;
}

void Collider::shapeChanged() {
  // Set even when unregistered, so that a size changed while disabled is not forgotten.
  impl_->shapeDirty = true;
  if (!impl_->registered()) return;
  impl_->dirty = true;
  impl_->world->dirty = true;
}

void Collider::onEnabled() { world().system<PhysicsWorld>().impl()->addCollider(impl_.get()); }

void Collider::onDisabled() {
  if (impl_->registered()) impl_->world->removeCollider(impl_.get(), true);
}

void Collider::onDestroyed() { onDisabled(); }

}  // namespace engine
