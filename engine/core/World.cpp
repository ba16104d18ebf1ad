#include "engine/core/World.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneLoader.h"

namespace engine {

namespace {
// Set by makeCurrent(), which the constructor and each frame() call, so with several worlds it
// names the one that last did either. Null when the world it named has been destroyed.
World* g_current = nullptr;

// Runs one hook and turns a std::exception into a log line, so a failing component does not keep
// the others from their hooks. The component and its object must still exist after f returns or
// throws, because the message reads both.
template <class F>
void guarded(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log_error(std::string(hook) + " of " + c->typeName() + " on " + c->gameObject()->path() + " failed: " + e.what());
  }
}
}  // namespace

World::World() { makeCurrent(); }

World::~World() {
  // Tear down without hooks: end every sequence first, then free the objects.
  sequences_.clear();
  // Sequences and scheduled calls refer to their owning components, so both lists are emptied
  // while those components still exist.
  scheduled_.clear();
  for (auto& o : objects_) {
    o->live_ = false;
    for (auto& c : o->components_) c->running_ = false;
  }
  // queries_ and classIndex_ hold plain pointers to the ClassList entries owned by classes_, so
  // they are emptied before it.
  queries_.clear();
  classIndex_.clear();
  classes_.clear();
  objects_.clear();
  systems_.clear();
  // Another world may have become current since, and then its pointer must stay.
  if (g_current == this) g_current = nullptr;
}

World* World::current() { return g_current; }

// Sequences read time through one shared clock pointer, so it has to move together with g_current.
// frame() calls this first, which lets several worlds take turns.
void World::makeCurrent() {
  g_current = this;
  setSequenceClock(&time_);
}

// --- objects -----------------------------------------------------------------

GameObject* World::newObject(const std::string& name, GameObject* parent, bool live) {
  auto o = std::unique_ptr<GameObject>(new GameObject(this, nextId_++, name));
  GameObject* raw = o.get();
  objects_.push_back(std::move(o));
  raw->parent_ = parent;
  if (parent) appendChild(parent, raw);
  // With live false the object is linked to its parent but stays out of the root list and
  // inactive. instantiate() relies on this to fill in a whole tree before makeLive() shows it to
  // searches and hooks.
  if (live) {
    raw->live_ = true;
    ++structureEpoch_;
    if (!parent) appendRoot(raw);
    // A new root starts active, and a new child follows its parent's state in the hierarchy.
    if (parent ? parent->activeInHierarchy_ : true) raw->activeInHierarchy_ = true;
  }
  return raw;
}

GameObject* World::createObject(const std::string& name, GameObject* parent) {
  return newObject(name, parent, true);
}

void World::makeLive(GameObject* root) { makeLive(std::vector<GameObject*>{root}); }

void World::makeLive(const std::vector<GameObject*>& roots) {
  // Every new object joins the scene, and every one that will be active is
  // marked so, before the first hook runs: a hook may look for any of them.
  for (GameObject* root : roots) {
    // The visiting order is of no matter here, since this walk only sets flags and fills the index
    // and runs no hooks.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      o->live_ = true;
      ++structureEpoch_;
      // Built off-line with its fields written directly: its world pose is worked out afresh.
      o->transform_.stale_ = true;
      for (auto& c : o->components_)
        if (!c->isDestroyed()) indexComponent(c.get());
      for (GameObject* c : o->children_) stack.push_back(c);
    }
    // Only a root without a parent enters the root list; a tree hung below an existing object is
    // reached through that object.
    if (!root->parent_) appendRoot(root);
  }
  std::vector<GameObject*> activating;
  // A root that is switched off, or sits under an inactive parent, becomes live without running
  // hooks. Its onCreated then waits until it is first activated.
  for (GameObject* root : roots)
    if (root->activeSelf_ && (root->parent_ ? root->parent_->activeInHierarchy_ : true) && !root->activeInHierarchy_) {
      markActive(root);
      activating.push_back(root);
    }
  // Hooks run root by root in the given order. An earlier root's hook may switch a later one off,
  // which runActivationHooks() notices from activeInHierarchy_.
  for (GameObject* root : activating) runActivationHooks(root);
}

GameObject* World::instantiate(const GameObject& original, GameObject* parent) {
  // Mirror the hierarchy, then copy every component's fields through reflection.
  std::unordered_map<uint64_t, GameObject*> copies;
  // Fields are copied only after the whole tree has been mirrored, because a field may refer to an
  // object that is cloned later. The copies map, from source id to new object, lets such a
  // reference lead to the clone instead of the original.
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::function<GameObject*(const GameObject&, GameObject*)> clone = [&](const GameObject& src, GameObject* dstParent) {
    GameObject* o = newObject(src.name_, dstParent, false);
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    // The local pose is written straight into the fields, bypassing the setters that mark world
    // poses stale. makeLive() marks them stale later.
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    copies[src.id_] = o;
    for (auto& c : src.components_) {
      if (c->isDestroyed() || !c->type_) continue;
      std::unique_ptr<Component> n = c->type_->make();
      n->object_ = o;
      n->enabled_ = c->enabled_;
      pairs.emplace_back(c.get(), n.get());
      o->components_.push_back(std::move(n));
    }
    for (GameObject* ch : src.children_)
      if (!ch->pendingDestroy_) clone(*ch, o);
    return o;
  };
  GameObject* root = clone(original, nullptr);
  // The clone has no parent yet, so its local pose is its world pose. An original at local x 2
  // under an unrotated, unscaled parent at x 10 gives the clone a local x of 12, the same place in
  // the world.
  root->transform_.localPosition_ = original.transform_.position();
  root->transform_.localRotation_ = original.transform_.rotation();
  root->transform_.localScale_ = original.transform_.lossyScale();

  std::unordered_map<uint64_t, GameObject*> byId;  // every object, built only when a copy needs it
  for (auto& [src, dst] : pairs) {
    // Field by field; a reflect() that passes temporaries goes through JSON instead.
    Reflector copier = Reflector::copier(*src, *dst, src->type_->size, copies);
    dst->reflect(copier);
    if (copier.copied()) continue;
    if (byId.empty())
      for (auto& o : objects_) byId[o->id_] = o.get();
    // Object references are written as ids here and come back from the reader as fixups, to be
    // resolved once the other fields are in place.
    nlohmann::json fields;
    Reflector w = Reflector::writer(fields, Reflector::RefStyle::Id);
    const_cast<Component*>(src)->reflect(w);
    Reflector r = Reflector::reader(fields, Reflector::RefStyle::Id);
    try {
      dst->reflect(r);
    } catch (const ReflectError& e) {
      log_error("copy of " + src->typeName() + " field " + e.field + ": " + e.what());
    }
    // An id inside the cloned tree resolves to the clone, any other id to the existing object with
    // that id. If that object is destroyed or not found, the reference becomes null.
    for (auto& f : r.fixups()) {
      GameObject* target = nullptr;
      if (f.value.is_object() && f.value.contains("$id")) {
        uint64_t id = f.value["$id"].get<uint64_t>();
        auto it = copies.find(id);
        if (it != copies.end()) target = it->second;
        else if (auto jt = byId.find(id); jt != byId.end() && !jt->second->isDestroyed()) target = jt->second;
      }
      // A target the field does not accept is replaced by null.
      std::string err;
      if (!f.assign(target, err)) f.assign(nullptr, err);
    }
  }
  // The parent is set before makeLive(), so the clone takes its active state from that parent and
  // does not enter the root list.
  if (parent) root->setParent(parent, true);
  makeLive(root);
  return root;
}

GameObject* World::instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                               GameObject* parent) {
  GameObject* o = instantiate(original, parent);
  // The copy is live by now, so its onCreated and onEnabled have already run before this pose is
  // applied.
  o->transform().setPositionAndRotation(position, rotation);
  return o;
}

// Marks or queues the object; hooks and freeing come in flushDestroys(). With a delay the object
// is not marked yet, so searches still find it until it is due.
void World::destroy(GameObject* object, float delay) {
  if (!object || object->isDestroyed()) return;
  if (delay > 0) {
    // The due time counts scaled game time: a delay of 2.5 asked for at time 10 falls due at 12.5,
    // and does not come nearer while timeScale is 0. The handle lets the entry lapse if the object
    // is destroyed sooner.
    delayedDestroys_.push_back({Handle<GameObject>(object), time_.time + delay});
    return;
  }
  if (object->pendingDestroy_) return;
  object->pendingDestroy_ = true;
  destroyQueue_.push_back(object);
}

// The same component may be queued twice; flushDestroys() skips the second entry because the
// component is destroyed by then.
void World::destroy(Component* component) {
  if (!component || component->isDestroyed()) return;
  componentDestroyQueue_.push_back(component);
}

void World::keepAcrossLoads(GameObject* object) {
  // The mark goes on the root because replaceScene() keeps or destroys whole root trees, so
  // everything under that root stays as well.
  if (object) object->root()->keepAcrossLoads_ = true;
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (GameObject* r : rootOrder_)
    if (!r->pendingDestroy_) out.push_back(r);
  return out;
}

// Splits off the first name and leaves the rest to the root's own find(): for "/A/B/C" the root is
// A and the rest is "B/C". If roots share a name, the next one is tried when the first has no such
// descendant. An inactive root matches too.
GameObject* World::findByPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (GameObject* r : rootOrder_) {
    if (r->name_ != first || r->pendingDestroy_) continue;
    if (slash == std::string_view::npos) return r;
    if (GameObject* o = r->find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

// --- the index ------------------------------------------------------------------

void World::indexName(GameObject* o) {
  // The table doubles before it holds more names than buckets, so chains average one entry at
  // most. It starts at 64 buckets and goes to 128 when the 65th name arrives. The size must stay a
  // power of two, because the mask below picks the bucket.
  if (namedObjects_ + 1 > nameBuckets_.size()) rehashNames(std::max<size_t>(64, nameBuckets_.size() * 2));
  // The hash is kept with the object so that unindexName() finds the right chain even if name_ has
  // changed since.
  o->nameHash_ = std::hash<std::string_view>{}(o->name_);
  GameObject*& head = nameBuckets_[o->nameHash_ & (nameBuckets_.size() - 1)];
  o->namePrev_ = nullptr;
  o->nameNext_ = head;
  if (head) head->namePrev_ = o;
  head = o;
  ++namedObjects_;
}

// An object with no predecessor is either the head of its chain or not indexed at all. Comparing
// with the head tells the two apart, so removing an object twice leaves the count right.
void World::unindexName(GameObject* o) {
  GameObject*& head = nameBuckets_[o->nameHash_ & (nameBuckets_.size() - 1)];
  if (o->namePrev_) o->namePrev_->nameNext_ = o->nameNext_;
  else if (head == o) head = o->nameNext_;
  else return;  // not in the index
  if (o->nameNext_) o->nameNext_->namePrev_ = o->namePrev_;
  o->namePrev_ = o->nameNext_ = nullptr;
  --namedObjects_;
}

void World::rehashNames(size_t buckets) {
  // All objects are gathered first, because relinking overwrites the nameNext_ pointers the walk
  // follows. The stored hashes are reused, so no name is hashed again.
  std::vector<GameObject*> all;
  all.reserve(namedObjects_);
  for (GameObject* head : nameBuckets_)
    for (GameObject* o = head; o; o = o->nameNext_) all.push_back(o);
  nameBuckets_.assign(buckets, nullptr);  // a power of two
  for (GameObject* o : all) {
    GameObject*& head = nameBuckets_[o->nameHash_ & (buckets - 1)];
    o->namePrev_ = nullptr;
    o->nameNext_ = head;
    if (head) head->namePrev_ = o;
    head = o;
  }
}

// SIZE_MAX in classSlot_ means not indexed, which makes a repeated call harmless. Components are
// grouped by exact dynamic type; base types are handled by queryOf().
void World::indexComponent(Component* c) {
  if (c->classSlot_ != SIZE_MAX) return;
  const std::type_index type = typeid(*c);
  auto it = classIndex_.find(type);
  ClassList* list = nullptr;
  if (it != classIndex_.end()) {
    list = it->second;
  } else {
    // Each list is allocated on its own, so the pointers kept in classIndex_ and in the queries
    // stay valid when classes_ grows.
    classes_.push_back(std::make_unique<ClassList>(ClassList{type, {}}));
    list = classes_.back().get();
    classIndex_.emplace(type, list);
  }
  c->classSlot_ = list->members.size();
  list->members.push_back(c);
  ++structureEpoch_;
}

// Removes in constant time by moving the last member into the gap: taking a out of [a, b, c]
// leaves [c, b], with c now in slot 0. The order within a list therefore means nothing, and
// searches compare hierarchy positions instead. typeid needs the complete object, so this must run
// before c is freed.
void World::unindexComponent(Component* c) {
  if (c->classSlot_ == SIZE_MAX) return;
  auto it = classIndex_.find(typeid(*c));
  if (it != classIndex_.end()) {
    auto& members = it->second->members;
    const size_t i = c->classSlot_;
    if (i < members.size() && members[i] == c) {
      members[i] = members.back();
      members[i]->classSlot_ = i;
      members.pop_back();
    }
  }
  // Comes after the swap, since a component that was last in its list has just had its slot
  // written again.
  c->classSlot_ = SIZE_MAX;
  ++structureEpoch_;
}

void World::appendChild(GameObject* parent, GameObject* child) {
  ++structureEpoch_;
  // One growing counter serves children and roots alike, so a newly attached object gets a higher
  // order than the siblings attached before it.
  child->siblingOrder_ = nextSiblingOrder_++;
  parent->children_.push_back(child);
}

void World::appendRoot(GameObject* root) {
  ++structureEpoch_;
  root->siblingOrder_ = nextSiblingOrder_++;
  rootOrder_.push_back(root);
}

// Which classes an asked type covers is learnt from a member of each class
// (a class is met with its first component, but may be empty when asked).
World::TypeQuery& World::queryOf(std::type_index type, IsA isA) const {
  // classesSeen marks how far into classes_ this query has read, so each class enters undecided
  // once, however often the query is asked.
  TypeQuery& q = queries_[type];
  while (q.classesSeen < classes_.size()) q.undecided.push_back(classes_[q.classesSeen++].get());
  for (size_t i = 0; i < q.undecided.size();) {
    ClassList* list = q.undecided[i];
    // Without a member there is nothing to test, so the class stays undecided and is tried again
    // at the next query.
    if (list->members.empty()) {
      ++i;
      continue;
    }
    // One member speaks for the whole list, since all its members have the same exact type. The
    // entry is then replaced by the last undecided one, and i stays put so that one is tested
    // next.
    if (isA(list->members.front())) q.matching.push_back(list);
    q.undecided[i] = q.undecided.back();
    q.undecided.pop_back();
  }
  return q;
}

// Orders by place in the hierarchy, and on a shared object by position in its component list.
bool World::componentBefore(const Component* a, const Component* b) {
  if (a->object_ != b->object_) return GameObject::comesBefore(a->object_, b->object_);
  for (auto& c : a->object_->components_) {
    if (c.get() == a) return true;
    if (c.get() == b) return false;
  }
  return false;
}

// Answers are kept until the next change of the hierarchy, activation or components.
Component* World::firstOfType(std::type_index type, IsA isA) const {
  TypeQuery& q = queryOf(type, isA);
  // A null answer is kept too, so asking again for a type with no active component costs no new
  // search. Otherwise one pass for the minimum is enough, with no sort.
  if (q.firstEpoch == structureEpoch_) return q.first;
  Component* best = nullptr;
  for (const ClassList* list : q.matching)
    for (Component* c : list->members) {
      const GameObject* o = c->object_;
      if (!o->live_ || !o->activeInHierarchy_) continue;
      if (!best || componentBefore(c, best)) best = c;
    }
  q.first = best;
  q.firstEpoch = structureEpoch_;
  return best;
}

void World::allOfType(std::type_index type, IsA isA, std::vector<Component*>& out) const {
  TypeQuery& q = queryOf(type, isA);
  if (q.allEpoch != structureEpoch_) {
    q.all.clear();
    for (const ClassList* list : q.matching)
      for (Component* c : list->members)
        if (c->object_->live_ && c->object_->activeInHierarchy_) q.all.push_back(c);
    std::sort(q.all.begin(), q.all.end(), &World::componentBefore);
    q.allEpoch = structureEpoch_;
  }
  // The caller gets its own copy, so hooks it triggers while looping may change the scene and
  // refill q.all without disturbing the loop.
  out = q.all;
}

namespace {
// Walks depth first, parents before children. Entries are pushed in reverse so they pop in order:
// for roots A and B the stack holds B, A, and A with its descendants comes before B. An inactive
// or pending object cuts off its whole subtree.
template <class Pred>
GameObject* firstActive(const std::vector<GameObject*>& roots, Pred pred) {
  std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy() || o->isPendingDestroy()) continue;
    if (pred(o)) return o;
    auto& ch = o->children();
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}
}  // namespace

GameObject* World::find(std::string_view name) const {
  if (nameBuckets_.empty()) return nullptr;
  const size_t hash = std::hash<std::string_view>{}(name);
  GameObject* best = nullptr;
  for (GameObject* o = nameBuckets_[hash & (nameBuckets_.size() - 1)]; o; o = o->nameNext_) {
    // The hash is compared first, so names are compared only when the hashes agree.
    if (o->nameHash_ != hash || o->name_ != name) continue;
    if (!o->live_ || !o->activeInHierarchy_) continue;
    // An object whose parent is being destroyed is gone already for a search.
    bool leaving = false;
    // destroy() marks only the object it is given, so the parents have to be checked for a mark as
    // well.
    for (const GameObject* p = o; p && !leaving; p = p->parent_) leaving = p->pendingDestroy_;
    if (leaving) continue;
    // A chain runs from the newest indexed name to the oldest, so among equal names the first in
    // hierarchy order has to be picked by comparison.
    if (!best || GameObject::comesBefore(o, best)) best = o;
  }
  return best;
}

GameObject* World::findWithTag(std::string_view tag) const {
  return firstActive(rootOrder_, [&](GameObject* o) { return o->tag() == tag; });
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  firstActive(rootOrder_, [&](GameObject* o) {
    if (o->tag() == tag) out.push_back(o);
    // Returning false keeps the walk going, so it visits every active object instead of stopping
    // at the first match.
    return false;
  });
  return out;
}

// --- activation ----------------------------------------------------------------

void World::activateTree(GameObject* o) {
  // The whole subtree reads as active before any of its hooks run, so a
  // parent's onCreated / onEnabled finds its children.
  markActive(o);
  runActivationHooks(o);
}

// Stops at a child whose own switch is off, which leaves everything beneath that child inactive
// too.
void World::markActive(GameObject* o) {
  o->activeInHierarchy_ = true;
  ++structureEpoch_;
  for (GameObject* ch : o->children_)
    if (ch->activeSelf_ && ch->live_ && !ch->activeInHierarchy_) markActive(ch);
}

void World::runActivationHooks(GameObject* o) {
  // Loops by index and reads the size each time, because a hook may add components and make the
  // vector grow.
  for (size_t i = 0; i < o->components_.size(); ++i) {
    Component* c = o->components_[i].get();
    if (!o->activeInHierarchy_) return;  // a hook deactivated the object again
    if (c->isDestroyed()) continue;
    if (!c->created_) {
      // Set before the call, so a hook that switches its object off and on again does not bring
      // about a second onCreated.
      c->created_ = true;
      guarded(c, "onCreated", [&] { c->onCreated(); });
      if (!o->activeInHierarchy_ || o->isDestroyed()) return;
    }
    // enabled_ is read after onCreated, so a component may still disable itself there and skip
    // onEnabled.
    if (c->enabled_ && !c->running_) startComponent(c);
  }
  for (size_t i = 0; i < o->children_.size(); ++i) {
    GameObject* ch = o->children_[i];
    if (!o->activeInHierarchy_) return;
    // Children a hook switched off (or already ran) are skipped or pass through quickly.
    if (ch->activeInHierarchy_ && ch->live_) runActivationHooks(ch);
  }
}

void World::deactivateTree(GameObject* o) {
  // Cleared before the components stop, so an onDisabled hook already sees its object as inactive.
  // Components that were not running also lose their sequences and scheduled calls.
  o->activeInHierarchy_ = false;
  ++structureEpoch_;
  for (size_t i = 0; i < o->components_.size(); ++i) stopComponent(o->components_[i].get(), true);
  for (size_t i = 0; i < o->children_.size(); ++i) {
    GameObject* ch = o->children_[i];
    if (ch->activeInHierarchy_) deactivateTree(ch);
  }
}

void World::startComponent(Component* c) {
  if (c->running_) return;
  c->running_ = true;
  // The component joins its lists before onEnabled runs. If it disables itself in that hook,
  // removeHooks() then finds it and takes it out again.
  addHooks(c);
  guarded(c, "onEnabled", [&] { c->onEnabled(); });
}

void World::stopComponent(Component* c, bool endSequences) {
  // Precedes the running_ test because a component that is already stopped may still own sequences
  // or scheduled calls. With endSequences false they are left in place.
  if (endSequences) endComponentWork(c);
  if (!c->running_) return;
  c->running_ = false;
  removeHooks(c);
  guarded(c, "onDisabled", [&] { c->onDisabled(); });
}

void World::componentAdded(Component* c) {
  GameObject* o = c->object_;
  indexComponent(c);
  // On an inactive object the component is only indexed; runActivationHooks() calls its onCreated
  // and onEnabled later.
  if (!o->activeInHierarchy_) return;
  if (!c->created_) {
    c->created_ = true;
    guarded(c, "onCreated", [&] { c->onCreated(); });
  }
  // onCreated may have disabled the component, switched off its object or destroyed it, so all
  // three are checked again.
  if (c->enabled_ && o->activeInHierarchy_ && !c->isDestroyed()) startComponent(c);
}

void World::addHooks(Component* c) {
  if (c->hooks_ & kHookFrame) listAdd(frameList_, kFrameList, c);
  if (c->hooks_ & kHookLateFrame) listAdd(lateList_, kLateList, c);
  if (c->hooks_ & kHookPhysicsStep) listAdd(physicsList_, kPhysicsList, c);
  if (c->hooks_ & kHookStepInput) listAdd(stepInputList_, kStepInputList, c);
  if (!c->started_) listAdd(startList_, kStartList, c);
}

void World::removeHooks(Component* c) {
  if (c->hooks_ & kHookFrame) listDrop(frameList_, kFrameList, c);
  if (c->hooks_ & kHookLateFrame) listDrop(lateList_, kLateList, c);
  if (c->hooks_ & kHookPhysicsStep) listDrop(physicsList_, kPhysicsList, c);
  if (c->hooks_ & kHookStepInput) listDrop(stepInputList_, kStepInputList, c);
  if (!c->started_) listDrop(startList_, kStartList, c);
}

// Each component remembers where it sits in every hook list, so stopping one
// is O(1) (unloading a scene stops thousands); compaction keeps the slots right.
void World::listAdd(std::vector<Component*>& list, HookList which, Component* c) {
  c->hookSlot_[which] = list.size();
  list.push_back(c);
}

void World::listDrop(std::vector<Component*>& list, HookList which, Component* c) {
  size_t i = c->hookSlot_[which];
  // Leaves a null instead of erasing, since dispatch() may be walking this list by index. The
  // comparison with c guards against a slot that no longer belongs to it.
  if (i < list.size() && list[i] == c) list[i] = nullptr;
}

// Only clears the owners; the entries stay until the sweeps, because runSequences() and
// runScheduledCalls() may be in the middle of these lists.
void World::endComponentWork(Component* c) {
  for (auto& r : sequences_)
    if (r.owner == c) r.owner = nullptr;
  for (auto& s : scheduled_)
    if (s.owner == c) s.owner.reset();
}

// --- the frame -------------------------------------------------------------------

void World::compact(std::vector<Component*>& list, HookList which) {
  // Entries before the first gap stay where they are.
  size_t out = std::find(list.begin(), list.end(), nullptr) - list.begin();
  // Closes the gaps and keeps the order: [a, null, b, null] becomes [a, b], and b's slot changes
  // from 2 to 1.
  for (size_t i = out; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c) continue;
    c->hookSlot_[which] = out;
    list[out++] = c;
  }
  list.resize(out);
}

void World::compactAll() {
  compact(frameList_, kFrameList);
  compact(lateList_, kLateList);
  compact(physicsList_, kPhysicsList);
  compact(stepInputList_, kStepInputList);
  compact(startList_, kStartList);
}

void World::dispatch(std::vector<Component*>& list, HookList which, void (Component::*hook)()) {
  // The count is fixed up front, so a component added during the pass gets this hook at the next
  // dispatch. One stopped during the pass has become null and is skipped.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c) continue;
    try {
      (c->*hook)();
    } catch (const std::exception& e) {
      log_error("hook of " + c->typeName() + " on " + c->gameObject()->path() + " failed: " + e.what());
    }
  }
  compact(list, which);
}

void World::frame(float realDt) {
  makeCurrent();
  inFrame_ = true;
  Time& t = time_;
  t.frameCount++;
  realDt = std::max(realDt, 0.0f);
  t.unscaledDeltaTime = realDt;
  t.unscaledTime += realDt;
  t.deltaTime = std::min(realDt, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  t.timeSinceLevelLoad += t.deltaTime;

  // 1. Components that have not started yet. One whose object an onStarted
  // switches on starts in the same pass, so it never runs a physics step or a
  // frame before its own onStarted (bounded, in case starts keep making starts).
  for (int round = 0; round < kStartRounds && !startList_.empty(); ++round) {
    std::vector<Component*> starting;
    starting.swap(startList_);
    for (Component* c : starting) {
      if (!c || c->started_ || !c->running_) continue;
      c->started_ = true;
      guarded(c, "onStarted", [&] { c->onStarted(); });
    }
  }

  // 2. Fixed physics steps.
  physicsAccumulator_ += t.deltaTime;
  const float frameDelta = t.deltaTime;
  while (t.timeScale > 0 && physicsAccumulator_ + 1e-9 >= t.fixedDeltaTime) {
    physicsAccumulator_ -= t.fixedDeltaTime;
    t.inPhysicsStep = true;
    t.deltaTime = t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    t.physicsStepCount++;
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->beginStep();
    dispatch(stepInputList_, kStepInputList, &Component::onStepInput);
    dispatch(physicsList_, kPhysicsList, &Component::onPhysicsStep);
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->physicsStep(t.fixedDeltaTime);
    t.inPhysicsStep = false;
    t.deltaTime = frameDelta;
  }

  // 3. Frame hooks.
  dispatch(frameList_, kFrameList, &Component::onFrame);

  // 4. Sequences and scheduled calls whose wait is over.
  runSequences();
  runScheduledCalls();

  // 5. Late frame hooks, then animation.
  dispatch(lateList_, kLateList, &Component::onLateFrame);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->lateFrame();

  // 6. Render, deferred destroys, a pending scene load.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].second->endFrame();
  flushDestroys();
  inFrame_ = false;
  completePendingLoad();
}

void World::runSequences() {
  auto sweep = [this] {
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const RunningSequence& r) {
                                      return !r.owner || !r.ownerHandle || r.seq.done();
                                    }),
                     sequences_.end());
  };
  sweep();
  // Sequences started during this pass lie beyond n and get their first tick here in the next
  // frame.
  const size_t n = sequences_.size();
  for (size_t i = 0; i < n; ++i) {
    // Entries are reached by index each time, because a tick may grow the vector and move its
    // elements. The owner is tested again since an earlier sequence may have ended this one.
    if (!sequences_[i].owner || !sequences_[i].ownerHandle) continue;
    Component* owner = sequences_[i].owner;
    // Move the coroutine out while it runs: starting new sequences may grow the list.
    Sequence s = std::move(sequences_[i].seq);
    bool ended = false;
    try {
      ended = s.tick(time_);
    } catch (const std::exception& e) {
      log_error("sequence of " + owner->typeName() + " failed: " + e.what());
      ended = true;
    }
    // Put back even if the owner was cleared during the tick; the closing sweep then removes the
    // entry.
    if (!ended) sequences_[i].seq = std::move(s);
    else sequences_[i].owner = nullptr;
    // A sequence that deactivated its own owner has already been marked ended;
    // `s` (if still held) is destroyed here, after it suspended.
  }
  sweep();
}

void World::runScheduledCalls() {
  const size_t n = scheduled_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!scheduled_[i].owner || time_.time + 1e-9 < scheduled_[i].dueAt) continue;
    Component* c = scheduled_[i].owner.get();
    // Name and body are taken out of the entry before the call, which may schedule more calls and
    // move the entries.
    std::string name = scheduled_[i].name;
    std::function<void()> body = std::move(scheduled_[i].body);
    // Clearing the owner first means the call fires once, even if it throws, and marks the entry
    // for removal below.
    scheduled_[i].owner.reset();
    // A due call whose component is neither active nor running is dropped, not postponed.
    if (!c->isActiveAndEnabled() && !c->running_) continue;
    guarded(c, "scheduled call", [&] {
      if (body) body();
      else if (!c->callOperation(name))
        log_error("no operation " + name + " on " + c->typeName() + " of " + c->gameObject()->path());
    });
  }
  scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [](const ScheduledCall& s) { return !s.owner; }),
                   scheduled_.end());
}

void World::flushDestroys() {
  // Objects now due join destroyQueue_ and go in this same flush.
  for (auto& d : delayedDestroys_) {
    if (d.object && time_.time + 1e-9 >= d.dueAt) {
      destroy(d.object.get());
      d.object.reset();
    }
  }
  delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                        [](const DelayedDestroy& d) { return !d.object; }),
                         delayedDestroys_.end());

  // Components: first every queued one ends (its onDestroyed may queue more),
  // then they are freed, so a component queued twice is never read after it is freed.
  std::vector<GameObject*> owners;
  // Loops by index with the size read each time, as an onDestroyed hook may append to the queue.
  for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
    Component* c = componentDestroyQueue_[i];
    if (c->isDestroyed()) continue;
    stopComponent(c, true);
    if (c->created_) guarded(c, "onDestroyed", [&] { c->onDestroyed(); });
    c->token_->alive = false;
    unindexComponent(c);
    listDrop(startList_, kStartList, c);
    owners.push_back(c->object_);
  }
  componentDestroyQueue_.clear();
  std::sort(owners.begin(), owners.end());
  // An object that loses several components is swept once. The address order serves only to bring
  // duplicates together.
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  for (GameObject* o : owners) {
    auto& comps = o->components_;
    comps.erase(std::remove_if(comps.begin(), comps.end(), [](auto& p) { return p->isDestroyed(); }), comps.end());
  }

  if (destroyQueue_.empty()) return;
  // Destroying may queue more (onDestroyed destroying others): loop until empty.
  while (!destroyQueue_.empty()) {
    // Works on a swapped-out batch, so requests from onDestroyed hooks gather in destroyQueue_ for
    // the next round. Nothing is freed until the loop ends, so an object that went with its
    // parent's subtree can still be asked whether it is destroyed.
    std::vector<GameObject*> queue;
    queue.swap(destroyQueue_);
    for (GameObject* o : queue)
      if (!o->isDestroyed()) destroyNow(o);
  }
  forgetDestroyed();
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->isDestroyed(); }),
                 objects_.end());
  compactAll();
}

void World::forgetDestroyed() {
  // Called before destroyed objects are freed: no queue may keep a pointer to one.
  destroyQueue_.erase(std::remove_if(destroyQueue_.begin(), destroyQueue_.end(),
                                     [](GameObject* o) { return o->isDestroyed(); }),
                      destroyQueue_.end());
  componentDestroyQueue_.erase(std::remove_if(componentDestroyQueue_.begin(), componentDestroyQueue_.end(),
                                              [](Component* c) { return c->isDestroyed(); }),
                               componentDestroyQueue_.end());
}

void World::destroyNow(GameObject* o) {
  // Runs onDisabled across the active part of the tree before the first onDestroyed.
  if (o->live_ && o->activeInHierarchy_) deactivateTree(o);
  // The list grows while it is read, which yields the whole subtree level by level, parents ahead
  // of their children.
  std::vector<GameObject*> subtree{o};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (GameObject* ch : subtree[i]->children_) subtree.push_back(ch);
  for (GameObject* x : subtree) {
    for (auto& c : x->components_) {
      if (c->isDestroyed()) continue;
      endComponentWork(c.get());
      if (c->running_) stopComponent(c.get(), true);
      // A component whose object was never active had no onCreated, so it gets no onDestroyed
      // either.
      if (c->created_) guarded(c.get(), "onDestroyed", [&] { c->onDestroyed(); });
      listDrop(startList_, kStartList, c.get());
      c->token_->alive = false;
      unindexComponent(c.get());
    }
  }
  // Unlinking waits until the hooks have run, so an onDestroyed can still reach the parent. Only
  // the top object is unlinked, since the links within the subtree go with it.
  if (o->parent_) {
    auto& sib = o->parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    o->parent_ = nullptr;
  } else {
    rootOrder_.erase(std::remove(rootOrder_.begin(), rootOrder_.end(), o), rootOrder_.end());
  }
  for (GameObject* x : subtree) {
    // Objects are marked dead after every component hook in the subtree has run. The memory stays
    // until the caller removes them from objects_.
    x->token_->alive = false;
    x->live_ = false;
    ++structureEpoch_;
  }
}

// --- scenes ----------------------------------------------------------------------

void World::replaceScene(const std::string& name, const std::function<void()>& build) {
  // Systems are told first, while the old scene's objects still exist.
  for (auto& [t, s] : systems_) s->sceneUnloading();
  std::vector<GameObject*> old, kept;
  for (GameObject* r : rootOrder_) (r->keepAcrossLoads_ ? kept : old).push_back(r);
  // The kept roots become the root list first, so each destroy below unlinks from a short list.
  rootOrder_ = kept;
  for (GameObject* r : old)
    if (!r->isDestroyed()) destroyNow(r);
  forgetDestroyed();
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](auto& o) { return o->isDestroyed(); }),
                 objects_.end());
  compactAll();
  // Delays whose object went with the old scene are dropped; those of kept objects go on counting.
  delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                        [](const DelayedDestroy& d) { return !d.object; }),
                         delayedDestroys_.end());
  sceneName_ = name;
  // Only the time since the load starts again; time_.time runs on, so due times set before the
  // load still hold.
  time_.timeSinceLevelLoad = 0;
  if (build) build();
}

bool World::loadScene(const std::string& name, std::string* error) {
  // True here means the request was accepted, not that the scene is loaded, and error is left
  // untouched. A later request replaces an earlier one that is still waiting.
  if (inFrame_ || outsideCalls_ > 0) {
    pendingLoad_ = name;
    pendingOp_ = std::make_shared<SceneLoadOperation>();
    return true;
  }
  std::string err;
  bool ok = timedLoad(name, err);
  if (!ok) {
    log_error(err);
    if (error) *error = err;
  }
  return ok;
}

std::shared_ptr<SceneLoadOperation> World::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<SceneLoadOperation>();
  pendingLoad_ = name;
  pendingOp_ = op;
  // Outside a frame and outside calls the load happens at once, so the operation returned already
  // holds its result.
  if (!inFrame_ && outsideCalls_ == 0) completePendingLoad();
  return op;
}

void World::completePendingLoad() {
  if (pendingLoad_.empty()) return;
  std::string name;
  // Name and operation are taken out before loading, so a request made during the load is not
  // overwritten or cleared by this one.
  name.swap(pendingLoad_);
  auto op = std::move(pendingOp_);
  std::string err;
  bool ok = timedLoad(name, err);
  if (!ok) log_error(err);
  if (op) {
    // isDone is set only on success, so code that waits for the end must look at failed as well.
    op->isDone = ok;
    op->failed = !ok;
    op->error = err;
  }
}

}  // namespace engine

namespace engine {

bool World::timedLoad(const std::string& name, std::string& err) {
  const auto start = std::chrono::steady_clock::now();
  const bool ok = SceneLoader::load(*this, name, &err);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Keeps the latest 256 loads, failed ones included, by dropping the oldest.
  if (sceneLoads_.size() >= 256) sceneLoads_.erase(sceneLoads_.begin());
  sceneLoads_.push_back({name, ms, time_.time, ok});
  return ok;
}

}  // namespace engine
