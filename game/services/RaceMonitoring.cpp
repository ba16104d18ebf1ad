/*
 * Formats button clicks as breadcrumbs, quoting the button and its location.
 */
#include "game/services/RaceMonitoring.h"

namespace game {

void RaceMonitoring::LogButtonClick(const std::string& a_buttonName, const std::string& a_location) {
  LogBreadcrumb("\"" + a_buttonName + "\" , \"" + a_location + "\"");
}

}  // namespace game
