// Starts the cloud-services platform when its object is created (the boot
// scene holds it).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace game {

class Init_GameServices : public engine::Component {
 public:
  static constexpr const char* k_Environment = "production";  // the environment the platform starts in

  // Starts the platform's initialization; onSuccess runs when it has ended,
  // onError with the reason when it cannot even be started.
  void Initialize(std::function<void()> onSuccess, std::function<void(const std::string&)> onError);
  static void OnSuccess();
  static void OnError(const std::string& message);

  void onCreated() override;
  void onStarted() override;
};

}  // namespace game
