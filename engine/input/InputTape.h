// The frames of a recorded run: each frame's time and the input state it
// read, in order. Encoded compactly for the replay file: per frame one byte
// says which parts differ from the frame before, and only those follow (a
// fixed frame time and a still stick cost one byte a frame).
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

class InputTape {
 public:
  void add(float dt, const InputFrame& input) { frames_.push_back({dt, input}); }
  void clear() { frames_.clear(); }
  const std::vector<TapeFrame>& frames() const { return frames_; }
  size_t size() const { return frames_.size(); }
  // Flips one frame's input (tests of a damaged replay).
  TapeFrame& frame(size_t i) { return frames_[i]; }

  // Appends the first `count` frames (all when count exceeds the size).
  void encode(ByteWriter& out, size_t count = SIZE_MAX) const;
  // Reads a tape written by encode; false (the reader failed) on bad bytes.
  bool decode(ByteReader& in);

 private:
  std::vector<TapeFrame> frames_;  // in the order they ran
};

}  // namespace engine
