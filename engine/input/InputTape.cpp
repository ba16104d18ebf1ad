#include "engine/input/InputTape.h"

#include <cmath>

namespace engine {

namespace {

// Which parts of a frame follow its flag byte.
enum Part : uint8_t {
  kDt = 1,          // the frame time
  kHorizontal = 2,  // the steering axis
  kVertical = 4,    // the throttle axis
  kKeys = 8,        // the four name lists
  kPointer = 16,    // held and position
  kTilt = 32,       // acceleration
  kScroll = 64,     // wheel notches
  kPressed = 128,   // the key and pad button a binding listens for
};

constexpr size_t kMaxNames = 64;  // names in one list of a frame; more is a damaged file

void writeNames(ByteWriter& out, const std::vector<std::string>& names) {
  out.var(names.size());
  for (const std::string& n : names) out.str(n);
}

void readNames(ByteReader& in, std::vector<std::string>& names) {
  const uint64_t n = in.var();
  if (n > kMaxNames) return in.fail();
  names.clear();
  for (uint64_t i = 0; i < n && !in.failed(); ++i) names.push_back(in.str(64));
}

// Bitwise, so a NaN or -0 is kept as it was.
bool same(float a, float b) { return std::signbit(a) == std::signbit(b) && (a == b || (a != a && b != b)); }

// The parts of `a` that differ from `b` (the frame time aside).
uint8_t partsChanged(const InputFrame& a, const InputFrame& b) {
  uint8_t flags = 0;
  if (!same(a.horizontal, b.horizontal)) flags |= kHorizontal;
  if (!same(a.vertical, b.vertical)) flags |= kVertical;
  if (a.keys != b.keys || a.keysDown != b.keysDown || a.buttons != b.buttons || a.buttonsDown != b.buttonsDown)
    flags |= kKeys;
  if (a.pointerHeld != b.pointerHeld || !(a.pointer == b.pointer)) flags |= kPointer;
  if (!(a.acceleration == b.acceleration)) flags |= kTilt;
  if (!same(a.scroll, b.scroll)) flags |= kScroll;
  if (a.physicalKeyPressed != b.physicalKeyPressed || a.padButtonPressed != b.padButtonPressed) flags |= kPressed;
  return flags;
}

void writeParts(ByteWriter& out, uint8_t flags, const InputFrame& a) {
  if (flags & kHorizontal) out.f32(a.horizontal);
  if (flags & kVertical) out.f32(a.vertical);
  if (flags & kKeys) {
    writeNames(out, a.keys);
    writeNames(out, a.keysDown);
    writeNames(out, a.buttons);
    writeNames(out, a.buttonsDown);
  }
  if (flags & kPointer) {
    out.u8(a.pointerHeld ? 1 : 0);
    out.f32(a.pointer.x);
    out.f32(a.pointer.y);
  }
  if (flags & kTilt) {
    out.f32(a.acceleration.x);
    out.f32(a.acceleration.y);
    out.f32(a.acceleration.z);
  }
  if (flags & kScroll) out.f32(a.scroll);
  if (flags & kPressed) {
    out.str(a.physicalKeyPressed);
    out.str(a.padButtonPressed);
  }
}

void readParts(ByteReader& in, uint8_t flags, InputFrame& a) {
  if (flags & kHorizontal) a.horizontal = in.f32();
  if (flags & kVertical) a.vertical = in.f32();
  if (flags & kKeys) {
    readNames(in, a.keys);
    readNames(in, a.keysDown);
    readNames(in, a.buttons);
    readNames(in, a.buttonsDown);
  }
  if (flags & kPointer) {
    a.pointerHeld = in.u8() != 0;
    a.pointer.x = in.f32();
    a.pointer.y = in.f32();
  }
  if (flags & kTilt) {
    a.acceleration.x = in.f32();
    a.acceleration.y = in.f32();
    a.acceleration.z = in.f32();
  }
  if (flags & kScroll) a.scroll = in.f32();
  if (flags & kPressed) {
    a.physicalKeyPressed = in.str(64);
    a.padButtonPressed = in.str(64);
  }
}

}  // namespace

void InputTape::encode(ByteWriter& out, size_t count) const {
  if (count > frames_.size()) count = frames_.size();
  size_t stepCount = 0;
  while (stepCount < steps_.size() && steps_[stepCount].frame < count) ++stepCount;
  out.var(count);
  // Where the steps are: each as the gap from the last step's frame and its place in its frame.
  out.var(stepCount);
  uint32_t lastFrame = 0;
  for (size_t k = 0; k < stepCount; ++k) {
    out.var(steps_[k].frame - lastFrame);
    out.var(steps_[k].step);
    lastFrame = steps_[k].frame;
  }
  // Then each frame and its steps, each against the input just before it (a
  // frame against the last step of the frame before, when it had one: the
  // state a step left holds on into the next frame, so it costs nothing again).
  const InputFrame none;
  const InputFrame* state = &none;
  float dt = 0;
  for (size_t i = 0, k = 0; i < count; ++i) {
    const TapeFrame& f = frames_[i];
    uint8_t flags = partsChanged(f.input, *state);
    if (i == 0 || !same(f.dt, dt)) flags |= kDt;
    out.u8(flags);
    if (flags & kDt) out.f32(f.dt);
    writeParts(out, flags, f.input);
    dt = f.dt;
    state = &f.input;
    for (; k < stepCount && steps_[k].frame == i; ++k) {
      const uint8_t stepFlags = partsChanged(steps_[k].input, *state);
      out.u8(stepFlags);
      writeParts(out, stepFlags, steps_[k].input);
      state = &steps_[k].input;
    }
  }
}

bool InputTape::decode(ByteReader& in) {
  clear();
  const uint64_t count = in.var();
  const uint64_t stepCount = in.var();
  // Each frame takes at least its flag byte, each step its place (two bytes) and its flag byte.
  if (in.failed() || count > in.left() || stepCount > in.left() / 3) {
    in.fail();
    return false;
  }
  steps_.reserve(static_cast<size_t>(stepCount));
  uint64_t frame = 0;
  for (uint64_t k = 0; k < stepCount && !in.failed(); ++k) {
    const uint64_t gap = in.var();
    const uint64_t step = in.var();
    frame += gap;
    // In order, within the tape, and at a place no frame's steps reach (a frame holds at most a second of steps).
    if (frame >= count || step > 100000 || (k > 0 && gap == 0 && step <= steps_.back().step)) {
      in.fail();
      break;
    }
    steps_.push_back({static_cast<uint32_t>(frame), static_cast<uint32_t>(step), {}});
  }
  frames_.reserve(static_cast<size_t>(count));
  InputFrame state;
  float dt = 0;
  for (uint64_t i = 0, k = 0; i < count && !in.failed(); ++i) {
    TapeFrame f;
    f.dt = dt;
    f.input = state;
    const uint8_t flags = in.u8();
    if (i == 0 && !(flags & kDt)) in.fail();
    if (flags & kDt) f.dt = in.f32();
    readParts(in, flags, f.input);
    if (!(f.dt >= 0 && f.dt <= 1)) in.fail();  // a frame time no runner hands out
    dt = f.dt;
    state = f.input;
    frames_.push_back(std::move(f));
    for (; k < steps_.size() && steps_[k].frame == i && !in.failed(); ++k) {
      steps_[k].input = state;
      readParts(in, in.u8(), steps_[k].input);
      state = steps_[k].input;
    }
  }
  if (in.failed()) clear();
  return !in.failed();
}

}  // namespace engine
