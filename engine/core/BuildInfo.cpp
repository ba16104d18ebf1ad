#include "engine/core/BuildInfo.h"

namespace engine {

std::string buildVersionText() { return std::string(buildVersion()) + " (commit " + buildCommit() + ")"; }

}  // namespace engine
