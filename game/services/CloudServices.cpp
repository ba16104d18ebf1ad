/*
 * Accepts a start request, then completes it in endFrame, where the state becomes Initialized and
 * the queued continuations run in order of request. A refused name throws before any state
 * changes.
 */
#include "game/services/CloudServices.h"

#include <stdexcept>

namespace game {

CloudServices* CloudServices::current() {
  engine::World* w = engine::World::current();
  return w ? &w->system<CloudServices>() : nullptr;
}

void CloudServices::InitializeAsync(const InitializationOptions& options, std::function<void()> whenEnded) {
  const std::string& name = options.environmentName;
  if (name.empty() || name.size() > 64) throw std::invalid_argument("the environment name must have 1 to 64 characters");
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      throw std::invalid_argument("the environment name \"" + name + "\" may only hold a-z, 0-9, '-' and '_'");
  environment_ = name;
  // A repeated request never moves the state backwards, though its continuation still waits for
  // endFrame.
  if (state_ != ServicesState::Initialized) state_ = ServicesState::Initializing;
  pending_.push_back(std::move(whenEnded));
}

void CloudServices::endFrame() {
  if (pending_.empty()) return;
  state_ = ServicesState::Initialized;
  std::vector<std::function<void()>> done;
  // Swapped out first, so a continuation that calls InitializeAsync queues for the next endFrame
  // instead of growing the vector being walked.
  done.swap(pending_);
  for (auto& f : done)
    if (f) f();
}

}  // namespace game
