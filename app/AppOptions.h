// What the command line asked the `redline` executable to do.
#pragma once

#include <optional>
#include <string>

namespace app {

struct AppOptions {
  bool headless = false;         // run without a window or sound device
  std::string scene;             // scene to open; empty = the boot scene
  double seconds = 0;            // s of game time to run headless; windowed: 0 = until closed
  double frameDt = 1.0 / 60.0;   // s, fixed frame time of the headless runner (and of windowed scripted runs)
  bool realtime = false;         // headless: a frame waits until its frame time has passed on the wall clock
  std::string inputFile;         // JSON list of timed input events; empty = none
  std::string reportFile;        // JSON report written at the end; empty = none
  std::string audioOutFile;      // headless: WAV file the run's sound is mixed into; empty = none
  std::string dataDir;           // where the save store and log live; empty = default
  std::string screenshotFile;    // windowed: write the last frame to this PNG and quit
  int width = 1280;              // px, window width
  int height = 720;              // px, window height
  bool fullscreen = false;       // start fullscreen
  bool lowQuality = false;       // draw at the low quality (no shadows, screen effects or waves), as the menu's LOW graphics
  bool sizeGiven = false;        // --width or --height was given (they win over the stored window size)
  int level = 0;                 // 1-based level of a mode scene to start, as the menu would choose it; 0 = the scene's own
  std::string levelText;         // --level as written, for the error line when the scene has fewer levels
  int bike = -1;                 // catalogue index of the bike to ride (0 Enduro, 1 Scooty, 2 KTM, 3 R1); -1 = the scene's own
  bool autopilot = false;        // the automatic rider rides the player's bike (mode scenes)
  bool autopilotKeys = false;    // ... pressing only the bound riding keys, as a keyboard player ("--autopilot keys")
  bool autopilotNovice = false;  // ... as the novice rider ("--autopilot novice")
  int seed = 1;                  // the novice rider's seed, >= 0
  bool seedGiven = false;        // --seed was given (it needs --autopilot novice)
  bool listLevels = false;       // print the levels of the scene, one a line, and quit
  // Replays.
  std::string recordFile;        // --record: each ended run is also written to this replay file; "" = none
  std::string replayFile;        // --replay: re-simulate this replay file headless; "" = none
};

}  // namespace app
