/*
 * Drives nested coroutines through their outermost sequence. The root promise holds the one
 * pending wait and the innermost handle, so tick tests a single condition and resumes that leaf
 * directly, however deep the nesting. Awaitables fix their deadline from the shared clock when
 * created, not when awaited.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Time.h"

namespace engine {

namespace {
const Time* g_clock = nullptr;
const Time& clock() {
  static const Time fallback;
  return g_clock ? *g_clock : fallback;
}
}  // namespace

void setSequenceClock(const Time* time) { g_clock = time; }

bool WaitCondition::ready(const Time& t) const {
  switch (kind) {
    case Kind::None: return true;
    // The tolerance keeps rounding in the time sum from delaying a wake by a frame.
    case Kind::Scaled: return t.time + 1e-9 >= wakeAt;
    case Kind::Real: return t.unscaledTime + 1e-9 >= wakeAt;
    case Kind::Frame: return t.frameCount > afterFrame;
    case Kind::Until: return !predicate || predicate();
  }
  return true;
}

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    // Hand control back to the sequence that awaited this one.
    p.root->leaf = Handle::from_address(p.continuation.address());
    // Returning the handle resumes the parent within the same tick.
    return p.continuation;
  }
  return std::noop_coroutine();
}

void Sequence::start() {
  if (!h_ || h_.done()) return;
  h_.promise().leaf = h_;
  h_.resume();
}

bool Sequence::tick(const Time& t) {
  if (!h_ || h_.done()) return true;
  promise_type& root = h_.promise();
  if (!root.wait.ready(t)) return false;
  // Cleared before resuming, since the body may park on a new wait that a later reset would erase.
  root.wait = WaitCondition{};
  Handle leaf = root.leaf ? root.leaf : h_;
  leaf.resume();
  return h_.done();
}

WaitAwaiter wait(float seconds) {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Scaled;
  c.wakeAt = clock().time + seconds;
  return {std::move(c)};
}

WaitAwaiter wait_real(float seconds) {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Real;
  c.wakeAt = clock().unscaledTime + seconds;
  return {std::move(c)};
}

WaitAwaiter next_frame() {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Frame;
  // Created in frame 10, this is ready from frame 11.
  c.afterFrame = clock().frameCount;
  return {std::move(c)};
}

WaitAwaiter until(std::function<bool()> predicate) {
  WaitCondition c;
  c.kind = WaitCondition::Kind::Until;
  c.predicate = std::move(predicate);
  return {std::move(c)};
}

}  // namespace engine
