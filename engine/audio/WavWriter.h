// Writes 16-bit PCM stereo WAV files as the samples come: the header is
// written first and its sizes are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) `path`; false with one error line in `error`.
  bool open(const std::string& path, int rate, std::string& error);
  // Appends `frames` interleaved stereo frames, -1..1 (clamped).
  void write(const float* stereo, int frames);
  // Fills in the sizes and closes; false with one error line when a write failed.
  bool close(std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  uint64_t frames() const { return frames_; }  // frames written so far

 private:
  std::FILE* file_ = nullptr;   // the open file, null when closed
  std::string path_;            // its path, for error lines
  uint64_t frames_ = 0;         // stereo frames written
  bool failed_ = false;         // a write came up short
  std::vector<int16_t> pcm_;    // the block being converted
};

// A WAV file read back (16-bit PCM, any channel count): the frames as float
// -1..1, interleaved. False with one error line on a file it cannot read.
bool readWav(const std::string& path, std::vector<float>& samples, int& rate, int& channels, std::string& error);

}  // namespace engine
