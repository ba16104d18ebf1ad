// Reflection: each component describes its fields once, in `reflect`:
//
//   void reflect(engine::Reflector& r) override {
//     r.field("maxSpeed", maxSpeed);      // numbers, bools, strings, enums,
//     r.field("wheels", wheels);          // records with their own reflect(),
//     r.field("target", target);          // vectors, arrays, Vector3, Color,
//     r.field("pieces", pieces);          // handles to objects/components, raw
//                                         // nlohmann::json the component reads itself,
//     r.field("mass", mass, Limits::positive());  // numbers with the values they take
//     r.operation("Reset", [this] { Reset(); });  // operations callable by name
//     r.operationArg("ChooseLevel", [this](const std::string& a) { ... });  // with an argument
//   }
//
// Every float read from a file is finite and, unless its field declares its
// own limits, within +-Limits::kWorld (what the physics can hold).
//
// The scene loader reads fields from JSON through it, copies write and read
// them, and the inspector shows them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Quote.h"

namespace engine {

class GameObject;
class Component;

// Names of an enum's values for scene files: specialise with REDLINE_ENUM_NAMES.
template <class E>
struct EnumNames;

#define REDLINE_ENUM_NAMES(Type, ...)                                              \
  template <>                                                                      \
  struct engine::EnumNames<Type> {                                                 \
    static constexpr std::pair<const char*, int> values[] = {__VA_ARGS__};         \
  };

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::values; };

// A field that could not be read: the field path and what was expected.
struct ReflectError : std::runtime_error {
  ReflectError(std::string fieldPath, const std::string& what)
      : std::runtime_error(what), field(std::move(fieldPath)) {}
  std::string field;  // e.g. "wheels[1].radius"
};

// The values a number field takes from a file (each component of a vector or
// colour, each entry of a list). Floats are always checked, against the
// default when the field declares nothing; integers only when it declares limits.
struct Limits {
  static constexpr double kWorld = 1e5;  // m, largest coordinate or size the physics holds

  double lo = -kWorld;  // smallest value taken
  double hi = kWorld;   // largest value taken
  bool loOpen = false;  // lo itself is refused (above lo)

  // Any coordinate, offset or angle: the default for floats.
  static constexpr Limits position() { return {}; }
  // Sizes, radii and masses: above zero.
  static constexpr Limits positive(double hi = kWorld) { return {0, hi, true}; }
  // Rates, distances and torques that are never negative.
  static constexpr Limits nonNegative(double hi = kWorld) { return {0, hi, false}; }
  // Volumes, blends and other 0..1 fractions.
  static constexpr Limits fraction() { return {0, 1, false}; }
  static constexpr Limits above(double lo, double hi = kWorld) { return {lo, hi, true}; }
  static constexpr Limits between(double lo, double hi) { return {lo, hi, false}; }

  bool admits(double v) const { return std::isfinite(v) && (loOpen ? v > lo : v >= lo) && v <= hi; }
  // "above 0 and at most 100000", "in 0..1"
  std::string describe() const;
};

class Reflector;
template <class T>
concept Reflectable = requires(T& t, Reflector& r) { t.reflect(r); };

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};

class Reflector {
 public:
  enum class Mode {
    Read,           // JSON -> fields
    Write,          // fields -> JSON
    FindOperation,  // look up an operation by name
    Copy,           // fields of one component -> another of its class
  };
  // How references appear in JSON.
  enum class RefStyle {
    Path,  // "a/b/c" from the scene root ("/a/b" absolute, plain relative to the base object)
    Id,    // {"$id": n}, for copies inside one world
  };

  // A reference read from JSON, resolved once every object exists.
  struct Fixup {
    nlohmann::json value;                                         // the reference as written
    std::string field;                                            // field path for errors
    std::function<bool(GameObject*, std::string& error)> assign;  // sets the handle
  };

  static Reflector reader(const nlohmann::json& in, RefStyle style = RefStyle::Path);
  // Read: goes on to another record as a fresh reader would, keeping the
  // buffers (a loader reads thousands of records). Fixups not taken are dropped.
  void restart(const nlohmann::json& in);
  static Reflector writer(nlohmann::json& out, RefStyle style = RefStyle::Path);
  static Reflector operationFinder(const std::string& name);
  // Copies the fields of `source` into `target`, two components of one class
  // of `size` bytes, when run over the target's reflect(). References to
  // objects in `copies` (source object id -> its copy) go to the copies, the
  // rest stay shared.
  static Reflector copier(const Component& source, Component& target, size_t size,
                          const std::unordered_map<uint64_t, GameObject*>& copies);

  Mode mode() const { return mode_; }
  RefStyle refStyle() const { return refStyle_; }

  template <class T>
  void field(const char* name, T& value);
  // A number field (or a vector, colour or list of numbers) with the values it takes.
  template <class T>
  void field(const char* name, T& value, const Limits& limits);
  void operation(const char* name, std::function<void()> body);
  // An operation that takes one argument, given as text by its caller (a
  // button binding's `argument`); the body parses what it needs.
  void operationArg(const char* name, std::function<void(const std::string&)> body);

  // Read: keys present in the JSON that no field took; call after reflect().
  void checkAllConsumed() const;
  // Read: `key` of the record being read belongs to the caller (a scene file's
  // "type" and "enabled"): no field reads it, and it counts as taken. The
  // string is the record's own key (kept by reference while reading).
  void reserveKey(std::string_view key) {
    if (Member* m = member(key)) m->state = Member::Reserved;
  }
  std::vector<Fixup>& fixups() { return fixups_; }
  // Copy: false when a field did not lie inside the component (a reflect that
  // passes a temporary): the copy is incomplete and must be made another way.
  bool copied() const { return !copyFailed_; }
  // FindOperation: the body found, if any.
  std::function<void()>& found() { return found_; }
  std::function<void(const std::string&)>& foundArg() { return foundArg_; }

 private:
  Reflector() = default;

  // Read: one member of a record being read, and who took it.
  struct Member {
    enum State : uint8_t { Free, Taken, Reserved };
    std::string_view key;                   // the member's key (the record's own string)
    const nlohmann::json* value = nullptr;  // its value
    State state = Free;                     // Free until a field (or the caller) takes it
  };
  // Read: lists the members of `j` after those of the records being read
  // around it; the innermost record's members start at recordBegin_.
  void openRecord(const nlohmann::json& j);
  // Read: the innermost record's member `key`, or null.
  Member* member(std::string_view key) {
    for (size_t i = recordBegin_; i < members_.size(); ++i)
      if (members_[i].key == key) return &members_[i];
    return nullptr;
  }

  template <class T>
  void fieldWith(const char* name, T& value, const Limits* limits);
  template <class T>
  void readValue(const nlohmann::json& j, T& v, const Limits* limits = nullptr);
  template <class T>
  void writeValue(nlohmann::json& j, T& v);
  template <class T>
  void copyValue(const T& src, T& dst);
  template <class T>
  static constexpr bool deepCopy();
  std::string path() const;
  // Adds "[i]" to the path, and takes it off again.
  void pushIndex(size_t i);
  void popIndex();
  [[noreturn]] void fail(const std::string& what) const;
  static std::string describe(const nlohmann::json& j);
  void readFloats(const nlohmann::json& j, float* out, size_t n, const char* what, const Limits* limits);
  // A float from a file: finite and within the limits (the default when null).
  double readFloat(const nlohmann::json& j, const Limits* limits, const char* what);
  nlohmann::json writeRef(GameObject* target) const;

  Mode mode_ = Mode::Read;                   // what this pass does
  RefStyle refStyle_ = RefStyle::Path;       // how references are written/read
  const nlohmann::json* in_ = nullptr;       // Read: the record being read
  nlohmann::json* out_ = nullptr;            // Write: the record being written
  std::vector<Member> members_;              // Read: members of in_ and of the records around it, innermost last
  size_t recordBegin_ = 0;                   // Read: index in members_ of in_'s first member
  // One step of the field path: a field's name, or an index into a list when name is null.
  struct PathPart {
    const char* name;  // the field name, as passed to field() (lives while it runs)
    size_t index;      // list index, when name is null
  };
  std::vector<PathPart> pathParts_;          // field path below the component, spelt out only for errors
  std::vector<Fixup> fixups_;                // Read: references to resolve
  const char* copySrc_ = nullptr;            // Copy: start of the record copied from
  char* copyDst_ = nullptr;                  // Copy: start of the record copied to
  size_t copySize_ = 0;                      // Copy: bytes of that record
  const std::unordered_map<uint64_t, GameObject*>* copies_ = nullptr;  // Copy: source object id -> copy
  bool copyFailed_ = false;                  // Copy: a field lay outside the record
  std::string wanted_;                       // FindOperation: the name looked for
  std::function<void()> found_;              // FindOperation: the body found
  std::function<void(const std::string&)> foundArg_;  // FindOperation: the body found, taking an argument
};

// --- implementation of the templates ---------------------------------------

template <class T>
void Reflector::field(const char* name, T& value) {
  fieldWith(name, value, nullptr);
}

template <class T>
void Reflector::field(const char* name, T& value, const Limits& limits) {
  fieldWith(name, value, &limits);
}

template <class T>
void Reflector::fieldWith(const char* name, T& value, const Limits* limits) {
  switch (mode_) {
    case Mode::Read: {
      // A scan of the record's few members, listed once when it was opened.
      Member* m = member(name);
      if (!m || m->state == Member::Reserved) return;  // absent: the constructor default stands
      m->state = Member::Taken;
      const nlohmann::json& j = *m->value;  // m itself may move while a nested record is read
      pathParts_.push_back({name, 0});
      readValue(j, value, limits);
      pathParts_.pop_back();
      break;
    }
    case Mode::Write: {
      pathParts_.push_back({name, 0});
      writeValue((*out_)[name], value);
      pathParts_.pop_back();
      break;
    }
    case Mode::Copy: {
      if (copyFailed_) return;
      // The target's field, and the source's at the same offset in its record.
      const auto at = reinterpret_cast<uintptr_t>(&value), base = reinterpret_cast<uintptr_t>(copyDst_);
      if (at < base || at + sizeof(T) > base + copySize_) {
        copyFailed_ = true;
        return;
      }
      copyValue(*reinterpret_cast<const T*>(copySrc_ + (at - base)), value);
      break;
    }
    case Mode::FindOperation:
      break;
  }
}

template <class T>
constexpr bool Reflector::deepCopy() {
  if constexpr (IsHandle<T>::value || Reflectable<T>) return true;
  else if constexpr (IsVector<T>::value || IsArray<T>::value) return deepCopy<typename T::value_type>();
  else return false;
}

template <class T>
void Reflector::copyValue(const T& src, T& dst) {
  if constexpr (!deepCopy<T>()) {
    dst = src;
  } else if constexpr (IsHandle<T>::value) {
    using Target = typename IsHandle<T>::Target;
    GameObject* o = nullptr;
    if constexpr (std::is_same_v<Target, GameObject>) o = src.get();
    else o = src ? src->gameObject() : nullptr;
    auto it = o ? copies_->find(o->id()) : copies_->end();
    if (it == copies_->end()) {
      dst = src;  // outside the copied objects: shared
    } else if constexpr (std::is_same_v<Target, GameObject>) {
      dst.reset(it->second);
    } else {
      dst.reset(it->second->template getComponent<Target>());
    }
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    if constexpr (IsVector<T>::value) dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) copyValue(src[i], dst[i]);
  } else {
    // A record: its own fields, found relative to it.
    const char* savedSrc = copySrc_;
    char* savedDst = copyDst_;
    size_t savedSize = copySize_;
    copySrc_ = reinterpret_cast<const char*>(&src);
    copyDst_ = reinterpret_cast<char*>(&dst);
    copySize_ = sizeof(T);
    dst.reflect(*this);
    copySrc_ = savedSrc;
    copyDst_ = savedDst;
    copySize_ = savedSize;
  }
}

template <class T>
void Reflector::readValue(const nlohmann::json& j, T& v, const Limits* limits) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    // Free-form data a component reads itself (a track recipe's pieces).
    v = j;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) fail("expected true or false, got " + describe(j));
    v = j.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    // Whole floats (3.0) count as integers; the range test comes before any cast.
    if (j.is_number_unsigned()) {
      auto u = j.get<unsigned long long>();
      if (!std::in_range<T>(u)) fail("integer out of range: " + j.dump());
      v = static_cast<T>(u);
    } else if (j.is_number_integer()) {
      auto x = j.get<long long>();
      if (!std::in_range<T>(x)) fail("integer out of range: " + j.dump());
      v = static_cast<T>(x);
    } else if (j.is_number_float()) {
      double d = j.get<double>();
      if (!std::isfinite(d) || std::floor(d) != d) fail("expected an integer, got " + describe(j));
      if (!(d >= -9.2e18 && d <= 9.2e18) || !std::in_range<T>(static_cast<long long>(d)))
        fail("integer out of range: " + j.dump());
      v = static_cast<T>(static_cast<long long>(d));
    } else {
      fail("expected an integer, got " + describe(j));
    }
    if (limits && !limits->admits(static_cast<double>(v))) fail("out of range: " + j.dump() + " (expected " + limits->describe() + ")");
  } else if constexpr (std::is_floating_point_v<T>) {
    v = static_cast<T>(readFloat(j, limits, "a number"));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) fail("expected a string, got " + describe(j));
    v = j.get<std::string>();
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (j.is_string()) {
        for (auto& [n, val] : EnumNames<T>::values)
          if (j.get<std::string>() == n) { v = static_cast<T>(val); return; }
        std::string names;
        for (auto& [n, val] : EnumNames<T>::values) names += std::string(names.empty() ? "" : ", ") + n;
        fail("unknown value " + quoteText(j.get_ref<const std::string&>()) + ", expected one of " + names);
      }
      if (j.is_number_integer()) {
        for (auto& [n, val] : EnumNames<T>::values)
          if (j.get<long long>() == val) { v = static_cast<T>(val); return; }
        fail("no enum value " + j.dump());
      }
      fail("expected an enum name or value, got " + describe(j));
    } else {
      if (!j.is_number_integer()) fail("expected an integer enum value, got " + describe(j));
      v = static_cast<T>(j.get<long long>());
    }
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (j.is_object()) {
      // {"x": 1, "z": 2}: the keys left out keep their values.
      float f[3] = {v.x, v.y, v.z};
      for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        int i = k == "x" ? 0 : k == "y" ? 1 : k == "z" ? 2 : -1;
        if (i < 0 || !it.value().is_number()) fail("expected [x, y, z] or {\"x\": n, \"y\": n, \"z\": n}, got " + describe(j));
        f[i] = static_cast<float>(readFloat(it.value(), limits, "[x, y, z]"));
      }
      v = {f[0], f[1], f[2]};
    } else {
      float f[3];
      readFloats(j, f, 3, "[x, y, z]", limits);
      v = {f[0], f[1], f[2]};
    }
  } else if constexpr (std::is_same_v<T, Vector2>) {
    float f[2];
    readFloats(j, f, 2, "[x, y]", limits);
    v = {f[0], f[1]};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    float f[3];
    readFloats(j, f, 3, "Euler angles [x, y, z]", limits);
    v = Quaternion::euler(f[0], f[1], f[2]);
  } else if constexpr (std::is_same_v<T, Color>) {
    if (j.is_array() && j.size() == 3) {
      float f[3];
      readFloats(j, f, 3, "[r, g, b] or [r, g, b, a]", limits);
      v = {f[0], f[1], f[2], 1};
    } else {
      float f[4];
      readFloats(j, f, 4, "[r, g, b] or [r, g, b, a]", limits);
      v = {f[0], f[1], f[2], f[3]};
    }
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) fail("expected a list, got " + describe(j));
    T out(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      pushIndex(i);
      readValue(j[i], out[i], limits);
      popIndex();
    }
    v = std::move(out);
  } else if constexpr (IsArray<T>::value) {
    if (!j.is_array() || j.size() != v.size())
      fail("expected a list of " + std::to_string(v.size()) + " entries, got " + describe(j));
    for (size_t i = 0; i < v.size(); ++i) {
      pushIndex(i);
      readValue(j[i], v[i], limits);
      popIndex();
    }
  } else if constexpr (IsHandle<T>::value) {
    using Target = typename IsHandle<T>::Target;
    if (j.is_null()) { v.reset(); return; }
    if (refStyle_ == RefStyle::Path && !j.is_string()) fail("expected an object path, got " + describe(j));
    Fixup f;
    f.value = j;
    f.field = path();
    T* slot = &v;
    f.assign = [slot](GameObject* o, std::string& err) -> bool {
      if constexpr (std::is_same_v<Target, GameObject>) {
        slot->reset(o);
        return true;
      } else {
        Target* t = o ? o->template getComponent<Target>() : nullptr;
        if (o && !t) {
          err = "the object has no component of the field's type";
          return false;
        }
        slot->reset(t);
        return true;
      }
    };
    fixups_.push_back(std::move(f));
  } else if constexpr (Reflectable<T>) {
    if (!j.is_object()) fail("expected a record {...}, got " + describe(j));
    const nlohmann::json* savedIn = in_;
    const size_t savedBegin = recordBegin_;
    in_ = &j;
    openRecord(j);
    v.reflect(*this);
    checkAllConsumed();
    members_.resize(recordBegin_);
    recordBegin_ = savedBegin;
    in_ = savedIn;
  } else {
    static_assert(sizeof(T) == 0, "field type not supported by reflection");
  }
}

template <class T>
void Reflector::writeValue(nlohmann::json& j, T& v) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    j = v;
  } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    j = v;
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      for (auto& [n, val] : EnumNames<T>::values)
        if (static_cast<int>(v) == val) { j = n; return; }
    }
    j = static_cast<long long>(v);
  } else if constexpr (std::is_same_v<T, Vector3>) {
    j = {v.x, v.y, v.z};
  } else if constexpr (std::is_same_v<T, Vector2>) {
    j = {v.x, v.y};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    Vector3 e = v.eulerAngles();
    j = {e.x, e.y, e.z};
  } else if constexpr (std::is_same_v<T, Color>) {
    j = {v.r, v.g, v.b, v.a};
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    j = nlohmann::json::array();
    for (auto& e : v) {
      nlohmann::json item;
      writeValue(item, e);
      j.push_back(std::move(item));
    }
  } else if constexpr (IsHandle<T>::value) {
    using Target = typename IsHandle<T>::Target;
    GameObject* o = nullptr;
    if constexpr (std::is_same_v<Target, GameObject>) o = v.get();
    else o = v ? v->gameObject() : nullptr;
    j = writeRef(o);
  } else if constexpr (Reflectable<T>) {
    nlohmann::json* saved = out_;
    j = nlohmann::json::object();
    out_ = &j;
    v.reflect(*this);
    out_ = saved;
  } else {
    static_assert(sizeof(T) == 0, "field type not supported by reflection");
  }
}

}  // namespace engine
