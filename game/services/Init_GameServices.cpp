/*
 * Requests the platform start on creation and checks on start that the request took effect.
 * Success arrives later through the continuation, whereas a refused start reaches onError
 * immediately.
 */
#include "game/services/Init_GameServices.h"

#include <exception>

#include "engine/core/Log.h"
#include "game/services/CloudServices.h"

namespace game {

void Init_GameServices::onCreated() { Initialize(&Init_GameServices::OnSuccess, &Init_GameServices::OnError); }

void Init_GameServices::Initialize(std::function<void()> onSuccess, std::function<void(const std::string&)> onError) {
  try {
    InitializationOptions options;
    options.environmentName = k_Environment;
    world().system<CloudServices>().InitializeAsync(options, std::move(onSuccess));
  } catch (const std::exception& e) {
    // Covers only the request itself, such as a rejected environment name; the continuation runs
    // later, outside this try block.
    if (onError) onError(e.what());
  }
}

void Init_GameServices::onStarted() {
  // Initializing passes this check, so the error appears only if no request was accepted.
  if (world().system<CloudServices>().state() == ServicesState::Uninitialized)
    engine::log_error(
        "Cloud services are not initialized. Enable the Initialize call of Init_GameServices to start them.");
}

void Init_GameServices::OnSuccess() {
  engine::log_info("Congratulations!\nCloud services have been initialized successfully.");
}

void Init_GameServices::OnError(const std::string& message) {
  engine::log_error("Cloud services failed to initialize with error: " + message + ".");
}

}  // namespace game
