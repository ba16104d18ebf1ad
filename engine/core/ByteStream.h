// Little-endian binary writing and reading for the game's small file formats
// (replays). The reader never reads past its end: a short or damaged input
// sets failed() and every later read returns zero.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class ByteWriter {
 public:
  void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void u64(uint64_t v);
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void f32(float v);   // the float's bits, exactly
  void f64(double v);  // the double's bits, exactly
  // A varying-length unsigned number (7 bits a byte).
  void var(uint64_t v);
  void str(std::string_view s);  // length (var) then bytes
  void raw(std::string_view s) { out_.append(s); }
  const std::string& bytes() const { return out_; }
  std::string& bytes() { return out_; }

 private:
  std::string out_;  // what was written
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  int16_t i16() { return static_cast<int16_t>(u16()); }
  float f32();
  double f64();
  uint64_t var();
  // A string of at most maxLength bytes; a longer one fails the reader.
  std::string str(size_t maxLength = 4096);
  std::string_view raw(size_t n);
  bool failed() const { return failed_; }
  size_t left() const { return failed_ ? 0 : in_.size() - at_; }
  // Marks the input as bad (a value out of its range).
  void fail() { failed_ = true; }

 private:
  bool take(size_t n);  // n more bytes are there; else failed
  std::string_view in_;  // the whole input
  size_t at_ = 0;        // bytes read so far
  bool failed_ = false;  // a read ran past the end or a value was out of range
};

// FNV-1a, 64 bits: the replay file's check of its body.
uint64_t fnv1a64(std::string_view bytes);

}  // namespace engine
