#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
uint32_t get32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The 44-byte header of a 16-bit stereo file of `frames` frames.
void header(unsigned char* h, int rate, uint64_t frames) {
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames * 4, 0xffffffffu - 36));
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, 2);  // channels
  put32(h + 24, static_cast<uint32_t>(rate));
  put32(h + 28, static_cast<uint32_t>(rate) * 4);
  put16(h + 32, 4);   // bytes per frame
  put16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data);
}

}  // namespace

WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string& path, int rate, std::string& error) {
  std::string ignored;
  close(ignored);
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  frames_ = 0;
  failed_ = false;
  unsigned char h[44];
  header(h, rate, 0);
  // The rate is kept in the header written now; close() rewrites only the sizes.
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
  return true;
}

void WavWriter::write(const float* stereo, int frames) {
  if (!file_ || frames <= 0) return;
  pcm_.resize(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < pcm_.size(); ++i) {
    const float v = std::fmin(std::fmax(stereo[i], -1.0f), 1.0f);
    pcm_[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
  }
  // Little-endian on every machine the game runs on, as WAV wants.
  if (std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), file_) != pcm_.size()) failed_ = true;
  frames_ += static_cast<uint64_t>(frames);
}

bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  unsigned char sizes[4];
  const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(frames_ * 4, 0xffffffffu - 36));
  put32(sizes, 36 + data);
  if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(sizes, 1, 4, file_) != 4) failed_ = true;
  put32(sizes, data);
  if (std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(sizes, 1, 4, file_) != 4) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  if (failed_) error = "cannot write " + path_ + ": the disk refused part of it";
  return !failed_;
}

bool readWav(const std::string& path, std::vector<float>& samples, int& rate, int& channels, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = path + ": not a WAV file";
    return false;
  }
  int bits = 0;
  channels = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = get32(&bytes[at + 4]);
    const size_t body = at + 8, end = std::min(bytes.size(), body + size);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
      if (get16(&bytes[body]) != 1) break;
      channels = get16(&bytes[body + 2]);
      rate = static_cast<int>(get32(&bytes[body + 4]));
      bits = get16(&bytes[body + 14]);
    } else if (std::memcmp(&bytes[at], "data", 4) == 0 && bits == 16 && channels > 0) {
      samples.clear();
      for (size_t i = body; i + 1 < end; i += 2)
        samples.push_back(static_cast<int16_t>(get16(&bytes[i])) / 32768.0f);
      return true;
    }
    at = body + size + (size & 1);
  }
  error = path + ": not a 16-bit PCM WAV file";
  return false;
}

}  // namespace engine
