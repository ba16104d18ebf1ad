/*
 * Keeps the scene tree consistent: names, parents, activity, components and listeners. An object
 * changes its own links and flags, then tells the world, which keeps the name index and root order
 * and carries out activation. activeSelf_ is the object's own wish, while activeInHierarchy_ also
 * depends on its ancestors; the world is asked to act only for live objects whose combined state
 * changes. Listeners form a linked list threaded through the listeners themselves, so adding one
 * allocates nothing.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(World* world, uint64_t id, std::string name)
    : world_(world), id_(id), name_(std::move(name)), transform_(this), token_(std::make_shared<LifeToken>()) {
  world_->indexName(this);
}

GameObject::~GameObject() {
  token_->alive = false;
  world_->unindexName(this);
  // Listeners outlive the object for a moment (components are freed after it): they forget it.
  for (ObjectListener* l = listeners_; l;) {
    ObjectListener* next = l->nextListener_;
    l->watched_ = nullptr;
    l->nextListener_ = nullptr;
    l = next;
  }
  listeners_ = nullptr;
}

void GameObject::setName(std::string n) {
  if (n == name_) return;
  // The index goes by name, so the object must leave it under the old name before name_ changes.
  world_->unindexName(this);
  name_ = std::move(n);
  world_->indexName(this);
}

void GameObject::setLayer(int layer) {
  // Layers run from 0 to 31; a request for 40 becomes 31.
  layer = std::clamp(layer, 0, 31);
  if (layer == layer_) return;
  layer_ = layer;
  for (ObjectListener* l = listeners_; l;) {
    ObjectListener* next = l->nextListener_;  // a listener may stop listening while told
    l->layerChanged();
    l = next;
  }
}

void GameObject::addListener(ObjectListener* l) {
  if (l->watched_ == this) return;
  // A listener has a single next link, so it can be in one object's list at a time and must leave
  // the old list first.
  if (l->watched_) l->watched_->removeListener(l);
  l->watched_ = this;
  l->nextListener_ = listeners_;
  listeners_ = l;
  // A pose is only told stale once until read: read it now so the next change is told.
  transform_.refresh();
}

void GameObject::removeListener(ObjectListener* l) {
  if (l->watched_ != this) return;
  // p points at the link that leads to the current entry, so removing the head needs no special
  // case.
  for (ObjectListener** p = &listeners_; *p; p = &(*p)->nextListener_)
    if (*p == l) {
      *p = l->nextListener_;
      break;
    }
  l->watched_ = nullptr;
  l->nextListener_ = nullptr;
}

void ObjectListener::stopListening() {
  if (watched_) watched_->removeListener(this);
}

void GameObject::tellPoseChanged() {
  for (ObjectListener* l = listeners_; l;) {
    // Read before the call, because a listener that stops listening clears its own link.
    ObjectListener* next = l->nextListener_;
    l->poseChanged();
    l = next;
  }
}

// Orders objects as a depth-first walk of the scene meets them: parents before children, siblings
// by siblingOrder_. An object does not come before itself, as sorting requires.
bool GameObject::comesBefore(const GameObject* a, const GameObject* b) {
  if (a == b) return false;
  int da = 0, db = 0;
  for (const GameObject* o = a->parent_; o; o = o->parent_) ++da;
  for (const GameObject* o = b->parent_; o; o = o->parent_) ++db;
  const GameObject* x = a;
  const GameObject* y = b;
  // Lifts the deeper object to the other's depth, so that both can then climb in step.
  for (; da > db; --da) x = x->parent_;
  for (; db > da; --db) y = y->parent_;
  // One is the other's ancestor: the ancestor comes first.
  if (x == y) return y == a;
  // Ends at two siblings under the nearest common parent. Objects in different trees end at their
  // roots, whose parents are both null.
  while (x->parent_ != y->parent_) {
    x = x->parent_;
    y = y->parent_;
  }
  return x->siblingOrder_ < y->siblingOrder_;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  // Before the object is live only the flag is recorded.
  if (!live_) return;
  if (active && parentActive && !activeInHierarchy_) world_->activateTree(this);
  else if (!active && activeInHierarchy_) world_->deactivateTree(this);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  // Such a move would close a loop in the parent chain, and the walks up to the root would never
  // end.
  if (newParent && (newParent == this || newParent->isChildOf(this))) {
    log_error("cannot parent " + name_ + " under its own descendant " + newParent->name_);
    return;
  }
  // The world pose has to be read while the old parent is still in place.
  Vector3 pos = transform_.position();
  Quaternion rot = transform_.rotation();
  Vector3 scale = transform_.lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (live_) {
    auto& r = world_->rootOrder_;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }
  parent_ = newParent;
  if (parent_) world_->appendChild(parent_, this);
  else if (live_) world_->appendRoot(this);
  transform_.invalidate();
  if (keepWorldPose) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
    Vector3 ps = parent_ ? parent_->transform_.lossyScale() : Vector3::one();
    // Divides the parent's scale out: a world scale of 6 under a parent scale of 2 gives a local
    // 3. On an axis where the parent's scale is almost zero the world value is kept, which avoids
    // dividing by it.
    auto d = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : a; };
    transform_.setLocalScale({d(scale.x, ps.x), d(scale.y, ps.y), d(scale.z, ps.z)});
  } else {
    transform_.setLocalPosition(transform_.localPosition());
  }
  // Activity is settled last, so whatever activation sets off finds the new parent and pose in
  // place.
  if (!live_) return;
  bool now = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
  if (now && !activeInHierarchy_) world_->activateTree(this);
  else if (!now && activeInHierarchy_) world_->deactivateTree(this);
}

GameObject* GameObject::find(std::string_view path) const {
  // Walks one path part at a time: "../Wheel" goes to the parent, then to its first child named
  // Wheel that is not about to be destroyed. An empty path gives this object, and a part that
  // matches nothing gives null.
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const GameObject* next = nullptr;
    if (part == "..") next = cur->parent_;
    else
      for (GameObject* c : cur->children_)
        if (c->name_ == part && !c->pendingDestroy_) { next = c; break; }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
  // Starts at the parent, so an object is not its own child; any depth of descent counts.
  for (const GameObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Component* GameObject::addComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner is set before the world hears of the component, since its accessors go through
  // object_.
  raw->object_ = this;
  if (!raw->type_) log_error("component added without a registered type on " + name_);
  components_.push_back(std::move(c));
  if (live_) world_->componentAdded(raw);
  return raw;
}

namespace {
template <class F>
void forActive(const std::vector<std::unique_ptr<Component>>& comps, F f) {
  // Index loop: a handler may add components.
  for (size_t i = 0; i < comps.size(); ++i) {
    // Points at the component itself, so it stays valid when an added component makes the vector
    // reallocate.
    Component* c = comps[i].get();
    if (c->isActiveAndEnabled()) f(c);
  }
}
}  // namespace

void GameObject::sendEnteredTrigger(const TriggerInfo& info) {
  forActive(components_, [&](Component* c) { c->onEnteredTrigger(info); });
}
void GameObject::sendLeftTrigger(const TriggerInfo& info) {
  forActive(components_, [&](Component* c) { c->onLeftTrigger(info); });
}
void GameObject::sendHit(const HitInfo& info) {
  forActive(components_, [&](Component* c) { c->onHit(info); });
}

}  // namespace engine
