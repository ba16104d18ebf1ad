#include "engine/platform/DisplaySettings.h"

namespace engine {

namespace {
DisplaySettings g_current;  // the record in force
uint64_t g_version = 0;     // changes so far
}  // namespace

const DisplaySettings& DisplaySettings::current() { return g_current; }

void DisplaySettings::set(const DisplaySettings& s) {
  if (s == g_current) return;
  g_current = s;
  ++g_version;
}

uint64_t DisplaySettings::version() { return g_version; }

}  // namespace engine
