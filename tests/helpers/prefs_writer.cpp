// Started by the store's tests as a separate process: opens the store at
// argv[1], waits until its standard input reaches end of file (so several
// copies can be let go at the same moment), then writes the ints
// "<argv[2]>_<i>" = i + 1 for i below argv[3]. Exits 0 only if the store
// opened writable and nothing was logged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: prefs_writer FILE TAG COUNT\n");
    return 2;
  }
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  engine::LogCapture log;
  engine::Prefs prefs;
  const bool opened = prefs.open(argv[1]) && !prefs.isReadOnly();
  const std::string tag = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) prefs.setInt(tag + "_" + std::to_string(i), i + 1);
  prefs.close();
  return opened && log.lines().empty() ? 0 : 1;
}
