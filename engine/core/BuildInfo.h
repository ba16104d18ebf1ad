// What this build is: the project's version and the git commit it was
// configured from (written into a generated source by cmake/Version.cmake).
#pragma once

#include <string>

namespace engine {

// The project version, "0.1.0".
const char* buildVersion();
// The short git commit the build was configured from; "unknown" outside a checkout.
const char* buildCommit();
// "0.1.0 (commit 1a2b3c4d5e6f)": what --version, the log and the usage events name.
std::string buildVersionText();

}  // namespace engine
