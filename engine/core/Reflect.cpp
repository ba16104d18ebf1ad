#include "engine/core/Reflect.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

Reflector Reflector::reader(const nlohmann::json& in, RefStyle style) {
  Reflector r;
  r.mode_ = Mode::Read;
  r.refStyle_ = style;
  r.in_ = &in;
  r.openRecord(in);
  return r;
}

void Reflector::restart(const nlohmann::json& in) {
  in_ = &in;
  members_.clear();
  pathParts_.clear();
  fixups_.clear();
  openRecord(in);
}

void Reflector::openRecord(const nlohmann::json& j) {
  recordBegin_ = members_.size();
  if (!j.is_object()) return;
  members_.reserve(members_.size() + j.size());
  for (auto it = j.begin(); it != j.end(); ++it) members_.push_back({it.key(), &it.value()});
}

Reflector Reflector::writer(nlohmann::json& out, RefStyle style) {
  Reflector r;
  r.mode_ = Mode::Write;
  r.refStyle_ = style;
  // An object passed in keeps the keys that no field writes; any other value, null included, is
  // replaced by an empty object.
  if (!out.is_object()) out = nlohmann::json::object();
  r.out_ = &out;
  return r;
}

Reflector Reflector::copier(const Component& source, Component& target, size_t size,
                            const std::unordered_map<uint64_t, GameObject*>& copies) {
  Reflector r;
  r.mode_ = Mode::Copy;
  // Field offsets are taken from the start of the whole object of the component's class.
  r.copySrc_ = static_cast<const char*>(dynamic_cast<const void*>(&source));
  r.copyDst_ = static_cast<char*>(dynamic_cast<void*>(&target));
  r.copySize_ = size;
  r.copies_ = &copies;
  // With size 0 no field can lie inside the record, so the pass starts out failed: fields copy
  // nothing and copied() returns false.
  r.copyFailed_ = size == 0;
  return r;
}

Reflector Reflector::operationFinder(const std::string& name) {
  Reflector r;
  r.mode_ = Mode::FindOperation;
  r.wanted_ = name;
  return r;
}

void Reflector::operation(const char* name, std::function<void()> body) {
  // The first match of either kind wins: once a body is held, a later operation of the same name
  // is ignored.
  if (mode_ == Mode::FindOperation && !found_ && !foundArg_ && wanted_ == name) found_ = std::move(body);
}

void Reflector::operationArg(const char* name, std::function<void(const std::string&)> body) {
  if (mode_ == Mode::FindOperation && !found_ && !foundArg_ && wanted_ == name) foundArg_ = std::move(body);
}

void Reflector::checkAllConsumed() const {
  if (mode_ != Mode::Read || !in_ || !in_->is_object()) return;
  for (size_t i = recordBegin_; i < members_.size(); ++i) {
    if (members_[i].state == Member::Free) {
      std::string p = path();
      std::string key(members_[i].key);
      throw ReflectError(p.empty() ? key : p + "." + key, "unknown field");
    }
  }
}

void Reflector::pushIndex(size_t i) { pathParts_.push_back({nullptr, i}); }

void Reflector::popIndex() { pathParts_.pop_back(); }

std::string Reflector::path() const {
  std::string p;
  for (const PathPart& part : pathParts_) {
    if (!part.name) {
      p += '[';
      p += std::to_string(part.index);
      p += ']';
      continue;
    }
    if (!p.empty()) p += '.';
    p += part.name;
  }
  return p;
}

void Reflector::fail(const std::string& what) const { throw ReflectError(path(), what); }

std::string Reflector::describe(const nlohmann::json& j) {
  std::string d = j.dump();
  if (d.size() > 40) d = d.substr(0, 37) + "...";
  return d;
}

void Reflector::readFloats(const nlohmann::json& j, float* out, size_t n, const char* what, const Limits* limits) {
  if (!j.is_array() || j.size() != n) fail(std::string("expected ") + what + ", got " + describe(j));
  for (size_t i = 0; i < n; ++i) {
    // Tested here although readFloat tests it too, so that the message shows the whole list and
    // not just the bad entry.
    if (!j[i].is_number()) fail(std::string("expected ") + what + ", got " + describe(j));
    out[i] = static_cast<float>(readFloat(j[i], limits, what));
  }
}

double Reflector::readFloat(const nlohmann::json& j, const Limits* limits, const char* what) {
  if (!j.is_number()) fail(std::string("expected ") + what + ", got " + describe(j));
  const Limits& l = limits ? *limits : Limits{};
  const double d = j.get<double>();
  // Also refuses what no float can hold (1e39 becomes inf), whatever the limits.
  if (!l.admits(d) || !std::isfinite(static_cast<float>(d)))
    fail("out of range: " + describe(j) + " (expected " + l.describe() + ")");
  return d;
}

namespace {
// Whole limits up to 15 digits print as written ("1000000", not "1e+06").
std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}
}  // namespace

std::string Limits::describe() const {
  // Limits::position(), -1e5 to 1e5, gives "a number within +-100000"; positive() has loOpen set,
  // so it skips both short forms and gives "above 0 and at most 100000".
  if (!loOpen && lo == 0 && hi == 1) return "a fraction in 0..1";
  if (!loOpen && lo == -hi) return "a number within +-" + number(hi);
  return std::string(loOpen ? "above " : "at least ") + number(lo) + " and at most " + number(hi);
}

nlohmann::json Reflector::writeRef(GameObject* target) const {
  // A null handle becomes JSON null, which readValue turns back into a reset handle without a
  // fixup.
  if (!target) return nullptr;
  if (refStyle_ == RefStyle::Id) return {{"$id", target->id()}};
  // Appended rather than "/" + path(): GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
  std::string ref = "/";
  ref += target->path();
  return ref;
}

}  // namespace engine
