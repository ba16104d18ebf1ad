// Non-owning handles between objects and components that read as empty once
// their target has been destroyed ("a live X").
#pragma once

#include <memory>

namespace engine {

// Shared between a target and every handle to it; cleared when the target dies.
struct LifeToken {
  bool alive = true;  // false once the target has been destroyed
};

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  // Makes a handle to a target that owns a life token (objects and components).
  Handle(T* target) { reset(target); }
  template <class U>
  Handle(const Handle<U>& other) : ptr_(other.raw()), token_(other.token()) {
    if (!other) { ptr_ = nullptr; token_.reset(); }
  }

  void reset(T* target = nullptr) {
    ptr_ = target;
    token_ = target ? target->lifeToken() : nullptr;
  }
  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  T* raw() const { return ptr_; }
  const std::shared_ptr<LifeToken>& token() const { return token_; }

 private:
  T* ptr_ = nullptr;                   // target, valid only while token_ says alive
  std::shared_ptr<LifeToken> token_;  // the target's life token
};

}  // namespace engine
