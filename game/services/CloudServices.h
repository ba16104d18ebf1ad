// Our cloud-services platform: started once per run with an environment
// name, asynchronously. The start is asked for in one frame and ends at that
// frame's end, when the continuation runs; the platform's state can be asked
// at any time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace game {

enum class ServicesState : int { Uninitialized = 0, Initializing = 1, Initialized = 2 };

struct InitializationOptions {
  std::string environmentName;  // "production", "development"...: lowercase letters, digits, '-' and '_'
};

class CloudServices : public engine::WorldSystem {
 public:
  explicit CloudServices(engine::World&) {}

  // The platform of the running world (made on first use); null without one.
  static CloudServices* current();

  ServicesState state() const { return state_; }
  const std::string& environment() const { return environment_; }

  // Starts the initialization; `whenEnded` runs once it has ended. Throws
  // std::invalid_argument for an environment name it cannot start with.
  void InitializeAsync(const InitializationOptions& options, std::function<void()> whenEnded);

  void endFrame() override;

 private:
  ServicesState state_ = ServicesState::Uninitialized;  // where the platform is
  std::string environment_;                              // the environment it was started with
  std::vector<std::function<void()>> pending_;           // continuations waiting for the end
};

}  // namespace game
