// A recorded level run, as kept in a replay file: where it started (scene,
// level, bike, the store's values, the random generator and the clock), every
// frame's time and input, the bike's and rider's poses at 10 Hz for drawing,
// and how it ended (result, clock, the bike's final pose).
//
// The file ("*.rpl", little-endian):
//   8 bytes  magic "RLREPLAY"
//   u32      format number (kFormat)
//   u32      body length in bytes
//   u64      FNV-1a 64 of the body
//   body     build id, start, end, tape, poses (see Replay.cpp)
// A file of another program, a damaged one or one of another format is
// refused with one error line (format 1 had no input set inside physics
// steps, so its automatic-rider runs cannot re-simulate: it is refused as
// older); one of another build reads (its poses can be
// drawn) but does not re-simulate (see sameBuild).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/input/InputTape.h"
#include "engine/platform/Prefs.h"

namespace game {

// The bike and rider at one moment, for a ghost or a replay's view.
struct ReplayPose {
  static constexpr int kBones = 15;             // RiderFigure's bones, in its order
  float t = 0;                                  // s of game time since the recording began
  engine::Vector3 bikePosition;                 // m, world
  engine::Quaternion bikeRotation;              // world
  engine::Vector3 riderPosition;                // m, world, the rider object
  engine::Quaternion riderRotation;             // world
  std::array<engine::Quaternion, kBones> bones;  // each bone's rotation in its parent's frame (stored to 1/32767)
  engine::Vector3 hips;                         // m, the hips bone in the rider's frame (stored to 1 mm)
};

struct Replay {
  // The format this build writes and the only one it reads. 2: the tape keeps
  // the input set inside physics steps (InputTape's steps).
  static constexpr uint32_t kFormat = 2;
  static constexpr float kPoseRate = 10;   // poses recorded per second of game time

  uint32_t format = kFormat;               // format of the file it came from
  std::string build;                       // engine::buildVersionText() of the recording game
  std::string scene;                       // scene name
  bool chosen = false;                     // a settings holder chose level and bike (the menu, --level, --bike)
  int32_t levelChosen = 0;                 // 0-based level the holder chose
  int32_t bikeIndex = 0;                   // catalogue index the holder chose
  bool anyBike = false;                    // the holder's "ride it owned or not"
  int32_t mode = 0;                        // gameMode of the scene
  int32_t level = 0;                       // 0-based index of the level ridden (Complete_Level::levelIndex)
  uint64_t randomState = 0;                // engine::Random::state() before the scene was built
  engine::Time clock;                      // the world's clock at the first frame
  double accumulator = 0;                  // s, physics remainder at the first frame
  std::vector<engine::Prefs::Entry> prefs; // the store at the first frame (secret keys left out)
  engine::InputFrame before;               // the input held at the frame before the first (Input::previousFrameState)
  engine::InputTape tape;                  // the frames, from the scene's first
  uint32_t frames = 0;                     // frames of the tape this run covers
  std::string result;                      // "finished" or "failed"
  float seconds = 0;                       // s of the race clock at the finish (finished), at the end (failed)
  engine::Vector3 finalPosition;           // m, the bike's world position after the last frame
  engine::Quaternion finalRotation;        // the bike's world rotation after the last frame
  std::vector<ReplayPose> poses;           // at kPoseRate, from the first frame
  float goAt = 0;                          // s of game time since the first frame when the run's "Go!" came
  // The race clock (s) as the run passed each checkpoint, first passes in order, by checkpoint name.
  std::vector<std::pair<std::string, float>> splits;

  // The file's bytes.
  std::string encode() const;
  // Reads a file's bytes; false with one line in `error` (naming `file`).
  bool decode(const std::string& bytes, const std::string& file, std::string& error);
  // Writes the file atomically (a temporary beside it, synced, renamed over);
  // false with one line in `error`, and the old file, if any, stays.
  bool write(const std::string& path, std::string& error) const;
  bool read(const std::string& path, std::string& error);
  // Recorded by this very build: only then does a re-simulation mean anything.
  bool sameBuild() const;
};

}  // namespace game
