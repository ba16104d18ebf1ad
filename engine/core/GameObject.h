// A scene object: name, tag, layer, activation, hierarchy, pose and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Events.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class Component;
class World;

// Told about changes of one object that a backend mirrors elsewhere (the
// physics world keeps static colliders where their objects are). A listener
// listens to one object at a time.
class ObjectListener {
 public:
  // The world pose may have changed: the object's own local pose, a parent's,
  // or its parent. Told once until the pose is read again, so the listener
  // reads the pose (or the transform's version) when it handles the call.
  virtual void poseChanged() = 0;
  // The object's layer changed.
  virtual void layerChanged() = 0;

  // Stops listening (nothing when the object is gone or was never listened to).
  void stopListening();

 protected:
  ~ObjectListener() = default;

 private:
  friend class GameObject;
  GameObject* watched_ = nullptr;           // the object listened to, null when none
  ObjectListener* nextListener_ = nullptr;  // the next listener of the same object
};

class GameObject {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  uint64_t id() const { return id_; }

  const std::string& name() const { return name_; }
  void setName(std::string n);
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  // Activation: own flag, and whether this object and all its parents are active.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  GameObject* root();
  // Re-parents; with keepWorldPose the world pose stays where it is.
  void setParent(GameObject* newParent, bool keepWorldPose = true);
  // A direct child by name, or a descendant by path "a/b/c".
  GameObject* find(std::string_view path) const;
  // Path from the scene root, "a/b/c".
  std::string path() const;
  bool isChildOf(const GameObject* ancestor) const;

  // Components.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // This object or its descendants, depth first; inactive ones only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  template <class T, class... Args>
  T* addComponent(Args&&... args);
  Component* addComponent(std::unique_ptr<Component> c);

  // Sends the trigger and hit events to every active component of this object.
  void sendEnteredTrigger(const TriggerInfo& info);
  void sendLeftTrigger(const TriggerInfo& info);
  void sendHit(const HitInfo& info);

  bool isDestroyed() const { return !token_->alive; }
  bool isPendingDestroy() const { return pendingDestroy_; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

  // Listeners of pose and layer changes (the pose is read at once, so the next change is told).
  void addListener(ObjectListener* l);
  void removeListener(ObjectListener* l);

 private:
  friend class World;
  friend class Transform;
  friend class SceneLoader;
  friend class Component;
  friend class SceneBuilder;
  GameObject(World* world, uint64_t id, std::string name);
  void updateActiveInHierarchy(bool parentActive);
  uint64_t poseVersion() const;
  void tellPoseChanged();
  // Depth-first order of two live objects of one world (parents before children, siblings in order).
  static bool comesBefore(const GameObject* a, const GameObject* b);

  World* world_;                                       // the world that owns this object
  uint64_t id_;                                        // unique within the world, never reused
  std::string name_;                                   // display and lookup name
  std::string tag_ = "Untagged";                       // tag compared by game code
  int layer_ = 0;                                      // physics layer 0..31
  bool activeSelf_ = true;                             // own active flag
  bool activeInHierarchy_ = false;                     // own flag and every parent's
  bool live_ = false;                                  // registered in the world (hooks may run)
  bool pendingDestroy_ = false;                        // destroy requested for the end of the frame
  bool keepAcrossLoads_ = false;                       // survives scene loads (roots only)
  uint64_t siblingOrder_ = 0;                          // rises with each append to a child or root list
  size_t nameHash_ = 0;                                // hash of name_, for the world's index of names
  GameObject* nameNext_ = nullptr;                     // next object in the same bucket of the index of names
  GameObject* namePrev_ = nullptr;                     // previous one, null for the bucket's first
  ObjectListener* listeners_ = nullptr;                // first listener of pose and layer changes
  GameObject* parent_ = nullptr;                       // none for scene roots
  std::vector<GameObject*> children_;                  // in sibling order
  std::vector<std::unique_ptr<Component>> components_; // in the order they were added
  Transform transform_;                                // pose relative to the parent
  std::shared_ptr<LifeToken> token_;                   // read by handles to this object
};

}  // namespace engine

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace engine {

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) if (!c->isDestroyed()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) if (!c->isDestroyed()) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (GameObject* ch : children_)
    if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : getComponents<T>()) out.push_back(t);
  for (GameObject* ch : children_)
    for (T* t : ch->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (T* t = o->getComponent<T>()) return t;
  return nullptr;
}

template <class T, class... Args>
T* GameObject::addComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  Component::initType<T>(*raw);
  addComponent(std::move(c));
  return raw;
}

}  // namespace engine
