// The game's own breadcrumbs on top of MonitoringController.
#pragma once

#include <string>

#include "game/services/MonitoringController.h"

namespace game {

class RaceMonitoring : public MonitoringController {
 public:
  // A breadcrumb "\"BUTTON\" , \"LOCATION\"".
  static void LogButtonClick(const std::string& a_buttonName, const std::string& a_location);
};

}  // namespace game
