// Parsing the `redline` command line into AppOptions.
#pragma once

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace app {

enum class ParseOutcome { Run, Help, Version, Error };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::Run;  // what main should do
  AppOptions options;                        // filled when outcome is Run
  std::string error;                         // the one error line when outcome is Error
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace app
