#include "game/race/Replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/BuildInfo.h"
#include "engine/core/ByteStream.h"

namespace game {

namespace {

constexpr char kMagic[] = "RLREPLAY";              // 8 bytes, no terminator written
constexpr size_t kHeader = 8 + 4 + 4 + 8;          // magic, format, length, check
constexpr uint32_t kMaxBody = 64u << 20;           // bytes; a longer body is no replay of ours
constexpr size_t kMaxPrefs = 100000;               // store entries; more is a damaged file
constexpr size_t kMaxPoses = 10 * 3600 * 24;       // a day of poses

int16_t unit(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }
float ununit(int16_t v) { return static_cast<float>(v) / 32767.0f; }

void writeQuat(engine::ByteWriter& w, const engine::Quaternion& q) {
  w.i16(unit(q.x));
  w.i16(unit(q.y));
  w.i16(unit(q.z));
  w.i16(unit(q.w));
}
engine::Quaternion readQuat(engine::ByteReader& r) {
  engine::Quaternion q;
  q.x = ununit(r.i16());
  q.y = ununit(r.i16());
  q.z = ununit(r.i16());
  q.w = ununit(r.i16());
  return q;
}
void writeVec(engine::ByteWriter& w, const engine::Vector3& v) {
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
}
engine::Vector3 readVec(engine::ByteReader& r) {
  engine::Vector3 v;
  v.x = r.f32();
  v.y = r.f32();
  v.z = r.f32();
  return v;
}
void writeQuatExact(engine::ByteWriter& w, const engine::Quaternion& q) {
  w.f32(q.x);
  w.f32(q.y);
  w.f32(q.z);
  w.f32(q.w);
}
engine::Quaternion readQuatExact(engine::ByteReader& r) {
  engine::Quaternion q;
  q.x = r.f32();
  q.y = r.f32();
  q.z = r.f32();
  q.w = r.f32();
  return q;
}
int16_t mm(float m) { return static_cast<int16_t>(std::lround(std::clamp(m * 1000.0f, -32767.0f, 32767.0f))); }

void writeClock(engine::ByteWriter& w, const engine::Time& t) {
  w.f32(t.deltaTime);
  w.f32(t.unscaledDeltaTime);
  w.f32(t.fixedDeltaTime);
  w.f32(t.maximumDeltaTime);
  w.f32(t.timeScale);
  w.f64(t.time);
  w.f64(t.unscaledTime);
  w.f64(t.timeSinceLevelLoad);
  w.f64(t.fixedTime);
  w.u64(t.frameCount);
  w.u64(t.physicsStepCount);
}
engine::Time readClock(engine::ByteReader& r) {
  engine::Time t;
  t.deltaTime = r.f32();
  t.unscaledDeltaTime = r.f32();
  t.fixedDeltaTime = r.f32();
  t.maximumDeltaTime = r.f32();
  t.timeScale = r.f32();
  t.time = r.f64();
  t.unscaledTime = r.f64();
  t.timeSinceLevelLoad = r.f64();
  t.fixedTime = r.f64();
  t.frameCount = r.u64();
  t.physicsStepCount = r.u64();
  if (!(t.fixedDeltaTime > 0) || !(t.timeScale >= 0)) r.fail();
  return t;
}

}  // namespace

std::string Replay::encode() const {
  engine::ByteWriter b;
  b.str(build);
  b.str(scene);
  b.u8(chosen ? 1 : 0);
  b.u32(static_cast<uint32_t>(levelChosen));
  b.u32(static_cast<uint32_t>(bikeIndex));
  b.u8(anyBike ? 1 : 0);
  b.u32(static_cast<uint32_t>(mode));
  b.u32(static_cast<uint32_t>(level));
  b.u64(randomState);
  writeClock(b, clock);
  b.f64(accumulator);
  b.var(prefs.size());
  for (const engine::Prefs::Entry& e : prefs) {
    b.str(e.key);
    b.u8(static_cast<uint8_t>(e.kind));
    switch (e.kind) {
      case engine::Prefs::Entry::Kind::Int: b.u32(static_cast<uint32_t>(e.intValue)); break;
      case engine::Prefs::Entry::Kind::Float: b.f32(e.floatValue); break;
      case engine::Prefs::Entry::Kind::String: b.str(e.stringValue); break;
    }
  }
  {
    // The frame before the first: its held keys, buttons and pointer.
    engine::InputTape previous;
    previous.add(0, before);
    previous.encode(b);
  }
  b.u32(frames);
  b.str(result);
  b.f32(seconds);
  writeVec(b, finalPosition);
  writeQuatExact(b, finalRotation);
  tape.encode(b, frames);
  b.var(poses.size());
  for (const ReplayPose& p : poses) {
    b.f32(p.t);
    writeVec(b, p.bikePosition);
    writeQuat(b, p.bikeRotation);
    writeVec(b, p.riderPosition);
    writeQuat(b, p.riderRotation);
    for (const engine::Quaternion& q : p.bones) writeQuat(b, q);
    b.i16(mm(p.hips.x));
    b.i16(mm(p.hips.y));
    b.i16(mm(p.hips.z));
  }
  b.f32(goAt);
  b.var(splits.size());
  for (const auto& [name, clock] : splits) {
    b.str(name);
    b.f32(clock);
  }
  engine::ByteWriter out;
  out.raw(std::string_view(kMagic, 8));
  out.u32(kFormat);
  out.u32(static_cast<uint32_t>(b.bytes().size()));
  out.u64(engine::fnv1a64(b.bytes()));
  out.raw(b.bytes());
  return std::move(out.bytes());
}

bool Replay::decode(const std::string& bytes, const std::string& file, std::string& error) {
  auto bad = [&](const std::string& why) {
    error = "redline: " + file + ": " + why;
    return false;
  };
  if (bytes.size() < 8 || bytes.compare(0, 8, kMagic, 8) != 0) return bad("not a replay file");
  engine::ByteReader head(bytes);
  head.raw(8);
  const uint32_t fileFormat = head.u32();
  const uint32_t length = head.u32();
  const uint64_t check = head.u64();
  if (head.failed()) return bad("damaged replay (cut short)");
  // The header is the same in every format: an intact file of a newer one is told apart from a damaged one.
  if (length > kMaxBody || bytes.size() != kHeader + length) return bad("damaged replay (wrong length)");
  const std::string_view body = std::string_view(bytes).substr(kHeader);
  if (engine::fnv1a64(body) != check) return bad("damaged replay (check sum differs)");
  if (fileFormat > kFormat)
    return bad("replay of format " + std::to_string(fileFormat) + ", newer than this game reads (" +
               std::to_string(kFormat) + "); update the game to watch it");
  if (fileFormat == 0) return bad("damaged replay (format 0)");
  if (fileFormat < kFormat)
    return bad("replay of format " + std::to_string(fileFormat) + ", older than this game reads (" +
               std::to_string(kFormat) + "); record the run again");

  Replay r;
  r.format = fileFormat;
  engine::ByteReader in(body);
  r.build = in.str(256);
  r.scene = in.str(256);
  r.chosen = in.u8() != 0;
  r.levelChosen = static_cast<int32_t>(in.u32());
  r.bikeIndex = static_cast<int32_t>(in.u32());
  r.anyBike = in.u8() != 0;
  r.mode = static_cast<int32_t>(in.u32());
  r.level = static_cast<int32_t>(in.u32());
  r.randomState = in.u64();
  r.clock = readClock(in);
  r.accumulator = in.f64();
  const uint64_t prefCount = in.var();
  if (prefCount > kMaxPrefs) in.fail();
  for (uint64_t i = 0; i < prefCount && !in.failed(); ++i) {
    engine::Prefs::Entry e;
    e.key = in.str(1024);
    const uint8_t kind = in.u8();
    if (kind > 2) in.fail();
    e.kind = static_cast<engine::Prefs::Entry::Kind>(kind);
    switch (e.kind) {
      case engine::Prefs::Entry::Kind::Int: e.intValue = static_cast<int32_t>(in.u32()); break;
      case engine::Prefs::Entry::Kind::Float: e.floatValue = in.f32(); break;
      case engine::Prefs::Entry::Kind::String: e.stringValue = in.str(1 << 20); break;
    }
    r.prefs.push_back(std::move(e));
  }
  {
    engine::InputTape previous;
    if (!in.failed() && (!previous.decode(in) || previous.size() != 1)) in.fail();
    if (!in.failed()) r.before = previous.frames()[0].input;
  }
  r.frames = in.u32();
  r.result = in.str(32);
  r.seconds = in.f32();
  r.finalPosition = readVec(in);
  r.finalRotation = readQuatExact(in);
  if (!in.failed() && (!r.tape.decode(in) || r.tape.size() != r.frames)) in.fail();
  const uint64_t poseCount = in.var();
  if (poseCount > kMaxPoses) in.fail();
  for (uint64_t i = 0; i < poseCount && !in.failed(); ++i) {
    ReplayPose p;
    p.t = in.f32();
    p.bikePosition = readVec(in);
    p.bikeRotation = readQuat(in);
    p.riderPosition = readVec(in);
    p.riderRotation = readQuat(in);
    for (engine::Quaternion& q : p.bones) q = readQuat(in);
    p.hips.x = in.i16() / 1000.0f;
    p.hips.y = in.i16() / 1000.0f;
    p.hips.z = in.i16() / 1000.0f;
    r.poses.push_back(p);
  }
  r.goAt = in.f32();
  const uint64_t splitCount = in.var();
  if (splitCount > 10000) in.fail();
  for (uint64_t i = 0; i < splitCount && !in.failed(); ++i) {
    std::string name = in.str(256);
    const float clock = in.f32();
    r.splits.emplace_back(std::move(name), clock);
  }
  if (in.failed() || in.left() != 0) return bad("damaged replay (its contents do not add up)");
  if (r.result != "finished" && r.result != "failed") return bad("damaged replay (unknown result)");
  *this = std::move(r);
  return true;
}

bool Replay::write(const std::string& path, std::string& error) const {
  const std::string bytes = encode();
  const std::string tmp = path + ".tmp-" + std::to_string(getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write replay " + path + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
  error = "cannot write replay " + path + ": " + std::strerror(ok ? errno : savedErrno);
  std::remove(tmp.c_str());
  return false;
}

bool Replay::read(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "redline: cannot read replay " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return decode(ss.str(), path, error);
}

bool Replay::sameBuild() const { return build == engine::buildVersionText(); }

}  // namespace game
