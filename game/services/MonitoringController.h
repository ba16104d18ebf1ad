// The game's one entry to the usage-monitoring client (UsageMonitor): client
// start, end of start-up, user attributes, moments, views and breadcrumbs.
// Every operation is static; the component form lets a scene's buttons call
// the operations that take no arguments.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/core/Component.h"

namespace game {

class MonitoringController : public engine::Component {
 public:
  using Properties = std::map<std::string, std::string>;

  // Run-time state.
  static bool s_IsEndAppStartup;  // the end of start-up has been reported in this run

  static void StartSdk();
  static void EndAppStartUp();
  static void EndAppStartUp(const Properties& properties);
  static void SetUserIdentifier(const std::string& id);
  static void ClearUserIdentifier();
  static void SetUserPersona(const std::string& persona);
  static void ClearUserPersona(const std::string& persona);
  static void ClearAllPersona();
  static void SetUserAsPayer();
  static void ClearUserAsPayer();
  static void StartMoment(const std::string& name);
  static void StartMoment(const std::string& name, const std::string& identifier);
  static void StartMoment(const std::string& name, const std::string& identifier, const Properties& properties);
  static void StartMoment(const std::string& name, const std::string& identifier, bool allowScreenShot,
                          const Properties& properties);
  static void EndMoment(const std::string& name);
  static void EndMoment(const std::string& name, const std::string& identifier);
  static void EndMoment(const std::string& name, const std::string& identifier, const Properties& properties);
  static void StartView(const std::string& name);
  static void EndView(const std::string& name);
  static void LogBreadcrumb(const std::string& message);

  void reflect(engine::Reflector& r) override;

 private:
  static void endStartUp(const std::optional<Properties>& properties);
  static void moment(const char* event, const std::string& name, const std::optional<std::string>& identifier,
                     std::optional<bool> allowScreenShot, const std::optional<Properties>& properties);
};

}  // namespace game
