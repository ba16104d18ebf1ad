#include "app/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Quote.h"

namespace app {

namespace {

// The number must fill the whole text: strtod stops at the x of "12x", so `end` falls short and
// the text is refused. "inf", "nan" and an overflow such as 1e999 fail the finite test. `out` is
// written only on success.
bool parseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A frame count for the error line: 5e9 as "5000000000".
std::string frameCount(double frames) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0f", std::round(frames));
  return s;
}

}  // namespace

std::string usageText() {
  return "usage: redline [options]\n"
         "\n"
         "Starts Redline Ridge in a window at the boot scene.\n"
         "\n"
         "options:\n"
         "  --scene NAME        open this scene instead of the boot scene\n"
         "  --headless          run without a window or sound (needs --seconds)\n"
         "  --seconds S         game seconds to run (headless; windowed with --screenshot)\n"
         "  --frame-dt DT       fixed frame time in seconds, 0.0001 to 0.5 (default 1/60);\n"
         "                      a run is at most 100 million frames (--seconds / --frame-dt)\n"
         "  --realtime          headless: keep frames to the wall clock (network replies arrive in time)\n"
         "  --input FILE        JSON list of timed input events\n"
         "  --report FILE       write a JSON report of the run\n"
         "  --audio-out FILE    headless: mix the run's sound, as the window plays it, into a WAV file\n"
         "  --data-dir DIR      where the save store and log live (or REDLINE_DATA_DIR)\n"
         "  --level N           start level N (1 = the first) of a mode scene\n"
         "  --bike INDEX        ride bike INDEX of the catalogue (0 Enduro, 1 Scooty, 2 KTM, 3 R1)\n"
         "  --autopilot [keys|novice]  the automatic rider rides the level (a mode scene); headless,\n"
         "                      the run ends once the attempt is over and prints one line of its result;\n"
         "                      \"keys\": it only presses and releases the bound riding keys, as a\n"
         "                      player at the keyboard does (no analogue throttle or steering);\n"
         "                      \"novice\": a new player: keys only, taps of at least 0.1 s, no nitro,\n"
         "                      0.3 s late, up to 0.5 m off the racing line\n"
         "  --seed N            the novice rider's stray from the line, 0 or more (default 1)\n"
         "  --record FILE       also write each ended level run to this replay file\n"
         "  --replay FILE       headless: re-simulate a replay with its frame times and inputs, print\n"
         "                      its finish time; exit 0 when it matches the recording, 1 when not,\n"
         "                      2 for a bad file (needs no --seconds)\n"
         "  --list-levels       print the levels of a mode scene (number, star times, name) and quit\n"
         "  --screenshot FILE   windowed: write the last frame to a PNG and quit\n"
         "  --width W --height H  window size in pixels (default 1280x720)\n"
         "  --fullscreen        start fullscreen\n"
         "  --low-quality       draw at the low quality (no shadows, screen effects or waves)\n"
         "  --help              show this text\n"
         "  --version           show the version\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
  ParseResult r;
  AppOptions& o = r.options;
  auto fail = [&](const std::string& what) {
    r.outcome = ParseOutcome::Error;
    r.error = "redline: " + what + " (see --help)";
    return r;
  };
  bool secondsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      r.outcome = ParseOutcome::Help;
      return r;
    } else if (a == "--version") {
      r.outcome = ParseOutcome::Version;
      return r;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--low-quality") {
      o.lowQuality = true;
    } else if (a == "--autopilot") {
      o.autopilot = true;
      if (i + 1 < args.size() && args[i + 1] == "keys") {
        o.autopilotKeys = true;
        ++i;
      } else if (i + 1 < args.size() && args[i + 1] == "novice") {
        o.autopilotNovice = true;
        ++i;
      }
    } else if (a == "--list-levels") {
      o.listLevels = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--audio-out") {
      // The sound of a headless run, mixed as the window would play it.
      if (!value(v) || v.empty()) return fail("--audio-out needs a WAV file name");
      o.audioOutFile = v;
    } else if (a == "--scene" || a == "--input" || a == "--report" || a == "--data-dir" || a == "--screenshot") {
      if (!value(v) || v.empty()) return fail(a + " needs a value");
      if (a == "--scene") o.scene = v;
      else if (a == "--input") o.inputFile = v;
      else if (a == "--report") o.reportFile = v;
      else if (a == "--data-dir") o.dataDir = v;
      else o.screenshotFile = v;
    } else if (a == "--record" || a == "--replay") {
      // Replays: recording a run, re-simulating one.
      if (!value(v) || v.empty()) return fail(a + " needs a replay file name");
      (a == "--record" ? o.recordFile : o.replayFile) = v;
    } else if (a == "--seed") {
      if (!value(v)) return fail("--seed needs a value");
      double n = 0;
      if (!parseNumber(v, n) || n != std::floor(n) || n < 0 || n > 2147483647)
        return fail("--seed expects a whole number 0 to 2147483647, got " + engine::quoteText(v));
      o.seed = static_cast<int>(n);
      o.seedGiven = true;
    } else if (a == "--level" || a == "--bike") {
      if (!value(v)) return fail(a + " needs a value");
      double n = 0;
      if (!parseNumber(v, n) || n != std::floor(n)) return fail(a + " expects a whole number, got " + engine::quoteText(v));
      if (a == "--level") {
        // The mode's range is known once its scene is loaded; a number past any mode is kept as written.
        if (n < 1) return fail("--level must be 1 or more (the first level is 1)");
        o.level = n > kLevelCap ? kLevelCap : static_cast<int>(n);
        o.levelText = v;
      } else {
        if (n < 0 || n > 3) return fail("--bike must be a catalogue index 0 to 3 (0 Enduro, 1 Scooty, 2 KTM, 3 R1)");
        o.bike = static_cast<int>(n);
      }
    } else if (a == "--seconds" || a == "--frame-dt" || a == "--width" || a == "--height") {
      if (!value(v)) return fail(a + " needs a value");
      double n = 0;
      if (!parseNumber(v, n)) return fail(a + " expects a number, got " + engine::quoteText(v));
      if (a == "--seconds") {
        if (n <= 0 || n > 1e6) return fail("--seconds must be above 0 and at most 1000000");
        o.seconds = n;
        secondsGiven = true;
      } else if (a == "--frame-dt") {
        if (!(n >= kMinFrameDt && n <= kMaxFrameDt))
          return fail("--frame-dt must lie in 0.0001 to 0.5 seconds, got " + engine::clipText(v));
        o.frameDt = n;
      } else {
        if (n < 64 || n > 16384 || n != std::floor(n)) return fail(a + " must be a whole number of pixels, 64 to 16384");
        (a == "--width" ? o.width : o.height) = static_cast<int>(n);
        o.sizeGiven = true;
      }
    } else {
      return fail("unknown option " + engine::quoteText(a));
    }
  }
  if (o.listLevels && o.scene.empty()) return fail("--list-levels needs --scene NAME");
  if (!o.replayFile.empty() && !o.headless) return fail("--replay re-simulates headless; add --headless");
  if (o.headless && !secondsGiven && !o.listLevels && o.replayFile.empty()) return fail("--headless needs --seconds S");
  if (o.seedGiven && !o.autopilotNovice) return fail("--seed is the novice rider's; add --autopilot novice");
  if (secondsGiven && std::round(o.seconds / o.frameDt) > kMaxFrames)
    return fail("--seconds / --frame-dt makes " + frameCount(o.seconds / o.frameDt) +
                " frames; a run has at most 100000000 (100 million)");
  if (o.headless && !o.screenshotFile.empty()) return fail("--screenshot needs a window; drop --headless");
  if (!o.headless && !o.audioOutFile.empty()) return fail("--audio-out renders a headless run; add --headless");
  return r;
}

}  // namespace app
