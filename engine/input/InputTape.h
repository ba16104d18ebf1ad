// The frames of a recorded run: each frame's time and the input state it
// read, in order. Encoded compactly for the replay file: per frame one byte
// says which parts differ from the frame before, and only those follow (a
// fixed frame time and a still stick cost one byte a frame).
//
// Besides each frame's input, the tape keeps the input changes made inside a
// physics step (the analogue automatic rider sets its axes and keys at the
// start of every step): for each step whose input ended up other than the
// one before it, the frame, the step's place in that frame and the input it
// left. Their places come first; then each frame and its steps follow, each
// encoded the same way against the input just before it (so the axes a step
// set, held on into the next frame, are not stored again with that frame).
#pragma once

#include <string>
#include <vector>

#include "engine/core/ByteStream.h"
#include "engine/input/InputFrame.h"

namespace engine {

struct TapeFrame {
  float dt = 0;       // s, the real frame time handed to World::frame
  InputFrame input;   // what the frame read
  bool operator==(const TapeFrame&) const = default;
};

// The input as one physics step left it, when a step changed it.
struct TapeStep {
  uint32_t frame = 0;  // index of the frame the step ran in
  uint32_t step = 0;   // 0-based place of the step in that frame
  InputFrame input;    // what the input read after the step set it
  bool operator==(const TapeStep&) const = default;
};

class InputTape {
 public:
  void add(float dt, const InputFrame& input) { frames_.push_back({dt, input}); }
  // A step of the last frame added changed the input (frames and steps come in order).
  void addStep(uint32_t step, const InputFrame& input) {
    steps_.push_back({static_cast<uint32_t>(frames_.size() - 1), step, input});
  }
  void clear() {
    frames_.clear();
    steps_.clear();
  }
  const std::vector<TapeFrame>& frames() const { return frames_; }
  // In order of frame, then step.
  const std::vector<TapeStep>& steps() const { return steps_; }
  size_t size() const { return frames_.size(); }
  // Flips one frame's input (tests of a damaged replay).
  TapeFrame& frame(size_t i) { return frames_[i]; }

  // Appends the first `count` frames (all when count exceeds the size) and their steps.
  void encode(ByteWriter& out, size_t count = SIZE_MAX) const;
  // Reads a tape written by encode; false (the reader failed) on bad bytes.
  bool decode(ByteReader& in);

 private:
  std::vector<TapeFrame> frames_;  // in the order they ran
  std::vector<TapeStep> steps_;    // the steps that changed the input, in the order they ran
};

}  // namespace engine
