// Parsing the `redline` command line into AppOptions.
#pragma once

#include <string>
#include <vector>

#include "app/AppOptions.h"

namespace app {

// Limits of a run's flags.
inline constexpr double kMinFrameDt = 0.0001;  // s, shortest --frame-dt
inline constexpr double kMaxFrameDt = 0.5;     // s, longest --frame-dt
inline constexpr double kMaxFrames = 1e8;      // frames a run may make (--seconds / --frame-dt)
// --level above this (no mode has so many levels) is held as this; the error names the number as written.
inline constexpr int kLevelCap = 10000;

enum class ParseOutcome { Run, Help, Version, Error };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::Run;  // what main should do
  AppOptions options;                        // filled when outcome is Run
  std::string error;                         // the one error line when outcome is Error
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText();

}  // namespace app
