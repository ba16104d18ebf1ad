/*
 * Carries out what a component asks of its object and world. Enabling, sequences and delayed calls
 * are passed to the world, which keeps the lists; this side checks the component's state first and
 * later disowns its entries. Operations called by name are found by running reflect() with a
 * searching Reflector.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

namespace engine {

// Holders of the shared token see from this flag that the component is gone.
Component::~Component() { token_->alive = false; }

// These three follow object_ unchecked, so the component must already be attached.
Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const Time& Component::time() const { return object_->world().time(); }

const std::string& Component::typeName() const {
  static const std::string unknown = "Component";
  return type_ ? type_->name : unknown;
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an object that is not live or not active only the flag changes, and no hooks are started or
  // stopped.
  if (!object_ || !object_->live_ || !object_->activeInHierarchy_ || isDestroyed()) return;
  World& w = world();
  if (on) w.startComponent(this);
  else w.stopComponent(this, false);
}

bool Component::isActiveAndEnabled() const {
  return running_ && object_ && object_->activeInHierarchy_;
}

void Component::startSequence(Sequence s) {
  if (!running_) {
    log_error("cannot start a sequence on " + typeName() + " of " + (object_ ? object_->name() : "?") +
              ": it is not active");
    return;
  }
  World& w = world();
  setSequenceClock(&w.time());
  try {
    s.start();
  } catch (const std::exception& e) {
    log_error("sequence of " + typeName() + " failed: " + e.what());
    return;
  }
  // Starting may have finished the sequence, or have disabled or destroyed this component; only a
  // sequence still pending under a running owner is handed over.
  if (s.done() || !running_ || isDestroyed()) return;
  w.sequences_.push_back({this, Handle<Component>(this), std::move(s)});
}

void Component::stopAllSequences() {
  // Entries are disowned, not erased, so the list keeps its size and order for a caller inside a
  // loop over it.
  for (auto& r : world().sequences_)
    if (r.owner == this) r.owner = nullptr;
}

void Component::invoke(const std::string& operation, float delay) { invoke(operation, delay, nullptr); }

void Component::invoke(const std::string& name, float delay, std::function<void()> body) {
  if (!running_) {
    log_error("cannot schedule " + name + " on " + typeName() + ": it is not active");
    return;
  }
  World& w = world();
  // The due time is absolute: a delay of 2 asked for at time 10 is stored as 12.
  w.scheduled_.push_back({Handle<Component>(this), name, w.time().time + delay, std::move(body)});
}

void Component::cancelInvoke(const std::string& name) {
  for (auto& s : world().scheduled_)
    if (s.owner == this && s.name == name) s.owner.reset();
}

void Component::cancelInvoke() {
  for (auto& s : world().scheduled_)
    if (s.owner == this) s.owner.reset();
}

bool Component::isInvoking(const std::string& name) const {
  for (auto& s : world().scheduled_)
    if (s.owner == this && s.name == name) return true;
  return false;
}

bool Component::callOperation(const std::string& name) { return callOperation(name, std::string()); }

bool Component::callOperation(const std::string& name, const std::string& argument) {
  Reflector r = Reflector::operationFinder(name);
  reflect(r);
  if (r.foundArg()) {
    r.foundArg()(argument);
    return true;
  }
  // A plain operation cannot take an argument, so a non-empty one gives false rather than being
  // dropped silently.
  if (!r.found() || !argument.empty()) return false;
  r.found()();
  return true;
}

}  // namespace engine
