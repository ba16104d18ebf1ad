// Components: behaviour attached to scene objects, called through hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/Events.h"
#include "engine/core/Handle.h"
#include "engine/core/Sequence.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Reflector;
struct Time;
struct ComponentType;

// Which hooks a component class overrides, so the world only calls those.
enum HookBits : uint32_t {
  kHookFrame = 1u << 0,
  kHookLateFrame = 1u << 1,
  kHookPhysicsStep = 1u << 2,
  kHookStarted = 1u << 3,
  kHookStepInput = 1u << 4,
};

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Describes the designer-set fields (and the operations callable by name) once.
  virtual void reflect(Reflector&) {}

  // Hooks. The world calls them while the object is active in the hierarchy
  // and the component is enabled (onCreated: once, the first time the object is active).
  virtual void onCreated() {}
  virtual void onEnabled() {}
  virtual void onDisabled() {}
  virtual void onStarted() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onPhysicsStep() {}
  // At the start of every physics step, before any onPhysicsStep: for what
  // sets what that step reads (an automatic rider's controls, a rider's
  // crash), so it counts from the very step it was decided in, at any frame rate.
  virtual void onStepInput() {}
  virtual void onEnteredTrigger(const TriggerInfo&) {}
  virtual void onLeftTrigger(const TriggerInfo&) {}
  virtual void onHit(const HitInfo&) {}
  virtual void onSolveIK(int /*layer*/) {}
  virtual void onDestroyed() {}

  GameObject* gameObject() const { return object_; }
  Transform& transform() const;
  World& world() const;
  const Time& time() const;
  const std::string& typeName() const;
  const ComponentType* type() const { return type_; }

  bool enabled() const { return enabled_; }
  // onStarted has run.
  bool hasStarted() const { return started_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool isDestroyed() const { return !token_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

  // Timed sequences owned by this component; they end with it.
  void startSequence(Sequence s);
  void stopAllSequences();
  // Runs one of this component's operations (declared in reflect) after `delay` s of game time.
  void invoke(const std::string& operation, float delay);
  // The same with an explicit body under a name, for operations not declared in reflect.
  void invoke(const std::string& name, float delay, std::function<void()> body);
  void cancelInvoke(const std::string& name);
  void cancelInvoke();
  bool isInvoking(const std::string& name) const;
  // Runs an operation declared in reflect now; false when there is none of that name.
  bool callOperation(const std::string& name);
  // The same with an argument: an operation declared with operationArg gets
  // it; a plain one is called only when the argument is empty.
  bool callOperation(const std::string& name, const std::string& argument);

  template <class T>
  static void initType(Component& c);
  uint32_t hookMask() const { return hooks_; }

 private:
  friend class GameObject;
  friend class World;
  friend class SceneLoader;
  friend class SceneBuilder;
  friend class ComponentRegistry;

  GameObject* object_ = nullptr;          // owner, set when attached
  const ComponentType* type_ = nullptr;   // registered type (name, factory)
  uint32_t hooks_ = 0;                    // HookBits this class overrides
  bool enabled_ = true;                   // designer's enabled flag
  bool created_ = false;                  // onCreated has run
  bool started_ = false;                  // onStarted has run
  bool running_ = false;                  // hooks currently delivered (object active and enabled)
  size_t hookSlot_[5] = {0, 0, 0, 0, 0};     // index in each of the world's hook lists, while listed there
  size_t classSlot_ = SIZE_MAX;           // index in the world's list of live components of its class, SIZE_MAX if none
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();  // read by handles
};

// A registered component class: its scene-file name, factory and hooks.
struct ComponentType {
  std::string name;                                 // type name used in scene files
  std::function<std::unique_ptr<Component>()> make; // creates a default-constructed instance
  uint32_t hooks = 0;                               // HookBits the class overrides
  size_t size = 0;                                  // bytes of one instance, for field-by-field copies
};

template <class T>
constexpr uint32_t hookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) m |= kHookFrame;
  if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>) m |= kHookLateFrame;
  if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) m |= kHookPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::onStarted), void (Component::*)()>) m |= kHookStarted;
  if constexpr (!std::is_same_v<decltype(&T::onStepInput), void (Component::*)()>) m |= kHookStepInput;
  return m;
}

}  // namespace engine
