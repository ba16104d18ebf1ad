#include "engine/core/ByteStream.h"

#include <cstring>

namespace engine {

void ByteWriter::u16(uint16_t v) {
  u8(static_cast<uint8_t>(v));
  u8(static_cast<uint8_t>(v >> 8));
}
void ByteWriter::u32(uint32_t v) {
  u16(static_cast<uint16_t>(v));
  u16(static_cast<uint16_t>(v >> 16));
}
void ByteWriter::u64(uint64_t v) {
  u32(static_cast<uint32_t>(v));
  u32(static_cast<uint32_t>(v >> 32));
}
void ByteWriter::f32(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  u32(b);
}
void ByteWriter::f64(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  u64(b);
}
void ByteWriter::var(uint64_t v) {
  while (v >= 0x80) {
    u8(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  u8(static_cast<uint8_t>(v));
}
void ByteWriter::str(std::string_view s) {
  var(s.size());
  out_.append(s);
}

bool ByteReader::take(size_t n) {
  if (failed_ || in_.size() - at_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}
uint8_t ByteReader::u8() { return take(1) ? static_cast<uint8_t>(in_[at_++]) : 0; }
uint16_t ByteReader::u16() {
  uint16_t lo = u8();
  return static_cast<uint16_t>(lo | (static_cast<uint16_t>(u8()) << 8));
}
uint32_t ByteReader::u32() {
  uint32_t lo = u16();
  return lo | (static_cast<uint32_t>(u16()) << 16);
}
uint64_t ByteReader::u64() {
  uint64_t lo = u32();
  return lo | (static_cast<uint64_t>(u32()) << 32);
}
float ByteReader::f32() {
  uint32_t b = u32();
  float v;
  std::memcpy(&v, &b, 4);
  return v;
}
double ByteReader::f64() {
  uint64_t b = u64();
  double v;
  std::memcpy(&v, &b, 8);
  return v;
}
uint64_t ByteReader::var() {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    const uint8_t b = u8();
    v |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  failed_ = true;
  return 0;
}
std::string ByteReader::str(size_t maxLength) {
  const uint64_t n = var();
  if (n > maxLength) failed_ = true;
  std::string_view s = raw(failed_ ? 0 : static_cast<size_t>(n));
  return failed_ ? std::string() : std::string(s);
}
std::string_view ByteReader::raw(size_t n) {
  if (!take(n)) return {};
  std::string_view s = in_.substr(at_, n);
  at_ += n;
  return s;
}

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace engine
