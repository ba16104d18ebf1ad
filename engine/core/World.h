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

// One scene load: which scene, how long it took, whether it worked.
struct SceneLoadRecord {
  std::string scene;     // the scene asked for
  double milliseconds;   // ms of wall-clock time the load took
  double gameTime;       // s, game time when it completed
  bool ok;               // the scene replaced the old one
};

// A subsystem stepped by the world (physics, animation, rendering...).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  // At the start of every fixed step, before its onStepInput hooks (a replay sets the step's input).
  virtual void beginStep() {}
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
  // Scaled time not yet stepped by physics, s (a replay starts from it).
  double physicsAccumulator() const { return physicsAccumulator_; }
  // Sets the clock and the physics remainder as a recording found them, so a
  // re-simulated run steps physics on the same frames with the same times.
  void restoreClock(const Time& clock, double accumulator) {
    time_ = clock;
    physicsAccumulator_ = accumulator;
  }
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
  // The first active object with this name / tag (depth first, in scene order).
  // Names and component classes are indexed, so `find` and the searches by
  // type look only at the objects of that name or class.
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
  // Asks the runner to end the game after this frame (the menu's exit).
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Loads at once, outside a frame, and records the load like the others;
  // a failure is only returned in `err` (the caller reports it).
  bool timedLoad(const std::string& name, std::string& err);
  // The loads of this world so far, oldest first (the last 256 kept).
  const std::vector<SceneLoadRecord>& sceneLoads() const { return sceneLoads_; }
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
  enum HookList { kFrameList, kLateList, kPhysicsList, kStartList, kStepInputList };
  static constexpr int kStartRounds = 64;  // start passes per frame for components started by other starts
  void listAdd(std::vector<Component*>& list, HookList which, Component* c);
  void listDrop(std::vector<Component*>& list, HookList which, Component* c);
  void dispatch(std::vector<Component*>& list, HookList which, void (Component::*hook)());
  void compact(std::vector<Component*>& list, HookList which);
  void compactAll();

  // The index of objects by name (every object of this world; chained through
  // the objects themselves, so making an object allocates nothing for it) and
  // of live components by class; sibling order for the depth-first order of results.
  struct ClassList {
    std::type_index type;                  // the components' exact class
    std::vector<Component*> members;       // live components of that class, in no order
  };
  struct TypeQuery {
    size_t classesSeen = 0;                // classes_ entries already sorted into the two lists below
    std::vector<ClassList*> matching;      // classes that are (or derive from) the asked type
    std::vector<ClassList*> undecided;     // classes without a member when last asked
    uint64_t firstEpoch = 0;               // structure epoch `first` was found in (0: never)
    Component* first = nullptr;            // the first active one then
    uint64_t allEpoch = 0;                 // structure epoch `all` was gathered in (0: never)
    std::vector<Component*> all;           // every active one then, in depth-first order
  };
  using IsA = bool (*)(const Component*);
  void indexName(GameObject* o);
  void unindexName(GameObject* o);
  void rehashNames(size_t buckets);
  void indexComponent(Component* c);
  void unindexComponent(Component* c);
  void appendChild(GameObject* parent, GameObject* child);
  void appendRoot(GameObject* root);
  TypeQuery& queryOf(std::type_index type, IsA isA) const;
  Component* firstOfType(std::type_index type, IsA isA) const;
  void allOfType(std::type_index type, IsA isA, std::vector<Component*>& out) const;
  static bool componentBefore(const Component* a, const Component* b);

  Time time_;                                               // this world's clock
  double physicsAccumulator_ = 0;                           // s, scaled time not yet stepped
  uint64_t nextId_ = 1;                                     // next object id
  std::vector<std::unique_ptr<GameObject>> objects_;        // every object, roots and children
  std::vector<GameObject*> rootOrder_;                      // scene roots in order
  std::vector<Component*> frameList_;                       // components with onFrame, running
  std::vector<Component*> lateList_;                        // with onLateFrame, running
  std::vector<Component*> physicsList_;                     // with onPhysicsStep, running
  std::vector<Component*> stepInputList_;                   // with onStepInput, running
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
  std::vector<SceneLoadRecord> sceneLoads_;                 // loads so far, bounded
  bool quitRequested_ = false;                              // the game asked to end
  std::shared_ptr<SceneLoadOperation> pendingOp_;           // its progress record
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;  // in creation order
  uint64_t nextSiblingOrder_ = 1;                                                  // next sibling order given out
  uint64_t structureEpoch_ = 1;                                                    // bumps with every change searches by type see
  std::vector<GameObject*> nameBuckets_;                                           // first object of each bucket of names
  size_t namedObjects_ = 0;                                                        // objects in the index of names
  std::vector<std::unique_ptr<ClassList>> classes_;                                // every class seen, in order met
  std::unordered_map<std::type_index, ClassList*> classIndex_;                     // classes_ by exact class
  mutable std::unordered_map<std::type_index, TypeQuery> queries_;                 // asked types -> their classes
};

template <class T>
bool isComponentOf(const Component* c) {
  return dynamic_cast<const T*>(c) != nullptr;
}

template <class T>
T* World::findObjectOfType() const {
  return dynamic_cast<T*>(firstOfType(typeid(T), &isComponentOf<T>));
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
  std::vector<Component*> found;
  allOfType(typeid(T), &isComponentOf<T>, found);
  std::vector<T*> out;
  out.reserve(found.size());
  for (Component* c : found) out.push_back(dynamic_cast<T*>(c));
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
