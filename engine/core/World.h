// The world: owns the scene objects, runs the frame in its fixed order, keeps
// time, runs timed sequences and scheduled calls, and loads scenes by name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {

// A subsystem stepped by the world (physics, animation, rendering...).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // After every onPhysicsStep of one fixed step: forces, the solver step, contact events.
  virtual void physicsStep(float /*dt*/) {}
  // After every onLateFrame: animators and inverse kinematics.
  virtual void lateFrame() {}
  // End of the frame, before deferred destroys (windowed: render).
  virtual void endFrame() {}
  // The scene's objects are about to be replaced.
  virtual void sceneUnloading() {}
};

// Progress of an asynchronous scene load.
struct SceneLoadOperation {
  bool isDone = false;      // the new scene replaced the old one
  bool failed = false;      // the scene could not be loaded (the old one stays)
  std::string error;        // the error line when failed
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }

  // Objects. New objects are active and live at once (hooks run as they activate).
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Copies a template object with its children and its components' field values.
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
  GameObject* instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                          GameObject* parent = nullptr);
  // Destroys at the end of this frame, or after `delay` seconds of scaled game time.
  void destroy(GameObject* object, float delay = 0);
  void destroy(Component* component);
  void keepAcrossLoads(GameObject* object);

  // Scene roots in order.
  std::vector<GameObject*> roots() const;
  // An object by path from the scene root ("a/b/c"); inactive objects included.
  GameObject* findByPath(std::string_view path) const;
  // The first active object with this name / tag.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  std::vector<T*> findObjectsOfType() const;
  size_t objectCount() const { return objects_.size(); }

  // Runs one frame of `realDt` seconds of real time, in the order of the frame.
  void frame(float realDt);
  bool inFrame() const { return inFrame_; }

  // Scenes by name, from content/scenes. A load requested during a frame
  // completes at the end of that frame; outside a frame at once.
  bool loadScene(const std::string& name, std::string* error = nullptr);
  std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  // Held by code that calls into components from outside the frame (the
  // runners' UI routing): a scene load asked for meanwhile waits for the end
  // of the next frame, as one asked for inside a frame does, so it never
  // replaces the objects whose code is still running.
  class OutsideFrameCalls {
   public:
    explicit OutsideFrameCalls(World& w) : world_(w) { world_.outsideCalls_++; }
    ~OutsideFrameCalls() { world_.outsideCalls_--; }
    OutsideFrameCalls(const OutsideFrameCalls&) = delete;
    OutsideFrameCalls& operator=(const OutsideFrameCalls&) = delete;

   private:
    World& world_;  // the world whose loads wait
  };
  // Replaces the scene with objects built by `build` (used by the loader and by tests).
  void replaceScene(const std::string& name, const std::function<void()>& build);

  // Subsystems, created on first use.
  template <class T>
  T& system();
  template <class T>
  T* findSystem() const;

  // The world whose frame is running (or the last one made current).
  static World* current();
  void makeCurrent();

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneLoader;
  friend class SceneBuilder;

  struct RunningSequence {
    Component* owner;   // the component the sequence belongs to
    Handle<Component> ownerHandle;  // empties when the owner is destroyed
    Sequence seq;       // the coroutine
  };
  struct ScheduledCall {
    Handle<Component> owner;     // the component whose operation it is
    std::string name;            // operation name, for cancel and is-invoking
    double dueAt;                // s, game time to run at
    std::function<void()> body;  // what to run (empty: the operation by name)
  };
  struct DelayedDestroy {
    Handle<GameObject> object;  // what to destroy
    double dueAt;               // s, game time to destroy at
  };

  GameObject* newObject(const std::string& name, GameObject* parent, bool live);
  void makeLive(GameObject* root);
  void makeLive(const std::vector<GameObject*>& roots);
  void activateTree(GameObject* o);
  void markActive(GameObject* o);
  void runActivationHooks(GameObject* o);
  void deactivateTree(GameObject* o);
  void startComponent(Component* c);
  void stopComponent(Component* c, bool endSequences);
  void componentAdded(Component* c);
  void addHooks(Component* c);
  void removeHooks(Component* c);
  void endComponentWork(Component* c);
  void runSequences();
  void runScheduledCalls();
  void flushDestroys();
  void destroyNow(GameObject* o);
  void forgetDestroyed();
  void completePendingLoad();
  enum HookList { kFrameList, kLateList, kPhysicsList, kStartList };
  void listAdd(std::vector<Component*>& list, HookList which, Component* c);
  void listDrop(std::vector<Component*>& list, HookList which, Component* c);
  void dispatch(std::vector<Component*>& list, HookList which, void (Component::*hook)());
  void compact(std::vector<Component*>& list, HookList which);
  void compactAll();

  Time time_;                                               // this world's clock
  double physicsAccumulator_ = 0;                           // s, scaled time not yet stepped
  uint64_t nextId_ = 1;                                     // next object id
  std::vector<std::unique_ptr<GameObject>> objects_;        // every object, roots and children
  std::vector<GameObject*> rootOrder_;                      // scene roots in order
  std::vector<Component*> frameList_;                       // components with onFrame, running
  std::vector<Component*> lateList_;                        // with onLateFrame, running
  std::vector<Component*> physicsList_;                     // with onPhysicsStep, running
  std::vector<Component*> startList_;                       // waiting for onStarted
  std::vector<RunningSequence> sequences_;                  // sequences parked on a wait
  std::vector<ScheduledCall> scheduled_;                    // calls by name waiting for their time
  std::vector<DelayedDestroy> delayedDestroys_;             // destroys waiting for their time
  std::vector<GameObject*> destroyQueue_;                   // destroys at the end of this frame
  std::vector<Component*> componentDestroyQueue_;           // component destroys at end of frame
  bool inFrame_ = false;                                    // a frame is running
  int outsideCalls_ = 0;                                    // OutsideFrameCalls alive: loads wait for a frame's end
  std::string sceneName_;                                   // the loaded scene
  std::string pendingLoad_;                                 // scene to load at the end of the frame
  std::shared_ptr<SceneLoadOperation> pendingOp_;           // its progress record
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;  // in creation order
};

template <class T>
T* World::findObjectOfType() const {
  for (GameObject* r : rootOrder_)
    if (T* t = r->getComponentInChildren<T>(false)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
  std::vector<T*> out;
  for (GameObject* r : rootOrder_)
    for (T* t : r->getComponentsInChildren<T>(false)) out.push_back(t);
  return out;
}

template <class T>
T& World::system() {
  if (T* s = findSystem<T>()) return *s;
  auto s = std::make_unique<T>(*this);
  T* raw = s.get();
  systems_.emplace_back(typeid(T), std::move(s));
  return *raw;
}

template <class T>
T* World::findSystem() const {
  for (auto& [t, s] : systems_)
    if (t == typeid(T)) return static_cast<T*>(s.get());
  return nullptr;
}

}  // namespace engine
