// Timed sequences: C++20 coroutines owned by a component.
//
//   engine::Sequence Blink() {
//     co_await engine::wait(0.5f);        // scaled game seconds
//     co_await engine::wait_real(1.0f);   // real seconds
//     co_await engine::next_frame();
//     co_await engine::until([&] { return done; });
//     co_await OtherSequence();           // runs a nested sequence to its end
//   }
//   startSequence(Blink());
//
// The world resumes sequences after the frame hooks. Destroying or deactivating
// the owner destroys the coroutine frame; nothing runs after its owner is gone.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct Time;

// When a suspended sequence may go on.
struct WaitCondition {
  enum class Kind { None, Scaled, Real, Frame, Until };
  Kind kind = Kind::None;           // what is awaited
  double wakeAt = 0;                // s, game time (Scaled) or real time (Real) to resume at
  uint64_t afterFrame = 0;          // frame number that must have passed (Frame)
  std::function<bool()> predicate;  // resume when true (Until)

  bool ready(const Time& t) const;
};

class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    WaitCondition wait;                      // what the leaf of this sequence waits for (root only)
    promise_type* root = this;               // the outermost sequence of the chain
    Handle leaf;                             // innermost running sequence (root only)
    std::coroutine_handle<> continuation;    // the sequence awaiting this one, if nested
    std::exception_ptr error;                // an exception that escaped the body

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { destroy(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  // Runs the sequence until its first wait (or its end).
  void start();
  // Resumes the innermost sequence if its wait is over; returns true when the whole sequence ended.
  bool tick(const Time& t);
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }

  // Awaiting a sequence from another one runs it as a nested step.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    promise_type& pp = parent.promise();
    promise_type& cp = h_.promise();
    cp.root = pp.root;
    cp.continuation = parent;
    pp.root->leaf = h_;
    return h_;
  }
  void await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;  // owned coroutine frame
};

// Awaitable that parks the running sequence until `cond` holds.
struct WaitAwaiter {
  WaitCondition cond;  // the condition to park on
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept {
    Sequence::promise_type* root = h.promise().root;
    root->wait = std::move(cond);
    root->leaf = h;
  }
  void await_resume() const noexcept {}
};

// Waits `seconds` of scaled game time (stands still at time scale 0).
WaitAwaiter wait(float seconds);
// Waits `seconds` of real time.
WaitAwaiter wait_real(float seconds);
// Waits until the next frame's sequence pass.
WaitAwaiter next_frame();
// Waits until `predicate` returns true (checked once per frame).
WaitAwaiter until(std::function<bool()> predicate);

// The clock the awaitables read when they are created; set by the world that runs the frame.
void setSequenceClock(const Time* time);

}  // namespace engine
