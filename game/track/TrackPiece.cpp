#include "game/track/TrackPiece.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Quote.h"

namespace game {

namespace {

constexpr std::pair<TrackPieceKind, const char*> kKinds[] = {
    {TrackPieceKind::Straight, "straight"}, {TrackPieceKind::Curve, "curve"},
    {TrackPieceKind::Climb, "climb"},       {TrackPieceKind::Drop, "drop"},
    {TrackPieceKind::Kicker, "kicker"},     {TrackPieceKind::Bridge, "bridge"},
    {TrackPieceKind::Plank, "plank"},       {TrackPieceKind::Checkpoint, "checkpoint"},
    {TrackPieceKind::Nitro, "nitro"},       {TrackPieceKind::Finish, "finish"},
    {TrackPieceKind::Boulder, "boulder"},   {TrackPieceKind::Logs, "logs"},
    {TrackPieceKind::Landslide, "landslide"}, {TrackPieceKind::Windmill, "windmill"},
    {TrackPieceKind::FerrisWheel, "ferris"},  {TrackPieceKind::Crushers, "crushers"},
    {TrackPieceKind::Volcano, "volcano"},   {TrackPieceKind::Water, "water"},
    {TrackPieceKind::Crates, "crates"},
};

// Keep this exception type: TrackRecipe::check catches std::invalid_argument around parse, and
// another type would pass it by without the piece's index.
[[noreturn]] void fail(const std::string& what) { throw std::invalid_argument(what); }

// %g drops trailing zeros, so a limit of 2 reads "2" in a message where std::to_string would give
// "2.000000".
std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Reads the fields of one record; every key must be one it knows.
class Fields {
 public:
  Fields(nlohmann::json j, std::string where) : j_(std::move(j)), where_(std::move(where)) {
    if (!j_.is_object()) fail(where_ + ": expects a record {...}, got " + std::string(j_.type_name()));
  }
  // A number in [lo, hi] (lo itself excluded when `aboveLo`); `fallback` when absent and not `required`.
  float number(const char* key, float lo, float hi, bool aboveLo, bool required, float fallback) {
    taken_.push_back(key);
    auto it = j_.find(key);
    if (it == j_.end()) {
      if (required) fail(where_ + ": needs '" + key + "'");
      return fallback;
    }
    if (!it->is_number()) fail(where_ + ": '" + key + "' expects a number, got " + std::string(it->type_name()));
    const double v = it->get<double>();
    const bool ok = std::isfinite(v) && (aboveLo ? v > lo : v >= lo) && v <= hi;
    if (!ok)
      fail(where_ + ": '" + key + "' must be " + (aboveLo ? "above " : "from ") + num(lo) + (aboveLo ? " up to " : " to ") +
           num(hi) + ", got " + it->dump());
    return static_cast<float>(v);
  }
  bool flag(const char* key, bool fallback) {
    taken_.push_back(key);
    auto it = j_.find(key);
    if (it == j_.end()) return fallback;
    if (!it->is_boolean()) fail(where_ + ": '" + key + "' expects true or false");
    return it->get<bool>();
  }
  void done() const {
    for (auto it = j_.begin(); it != j_.end(); ++it) {
      bool known = !it.key().empty() && it.key()[0] == '$';
      for (const std::string& t : taken_) known = known || t == it.key();
      if (!known) fail(where_ + ": has no field " + engine::quoteText(it.key(), '\''));
    }
  }

 private:
  nlohmann::json j_;  // the record (a copy: callers may hand in a temporary)
  std::string where_;
  // Keys asked for so far, whether or not the record has them.
  std::vector<std::string> taken_;
};

}  // namespace

const char* TrackPiece::kindName(TrackPieceKind k) {
  for (auto& [kind, name] : kKinds)
    if (kind == k) return name;
  return "?";
}

TrackPiece TrackPiece::parse(const nlohmann::json& j, float trackWidth) {
  if (!j.is_object()) fail("a piece is a record like {\"straight\": 40}, got " + std::string(j.type_name()));
  TrackPiece p;
  const char* kindKey = nullptr;
  for (auto& [kind, name] : kKinds) {
    if (!j.contains(name)) continue;
    if (kindKey) fail(std::string("a piece has one kind, this one has both '") + kindKey + "' and '" + name + "'");
    kindKey = name;
    p.kind = kind;
  }
  if (!kindKey) {
    std::string names;
    for (auto& [kind, name] : kKinds) names += std::string(names.empty() ? "" : ", ") + name;
    fail("no piece kind (one of " + names + ") in " + j.dump());
  }
  // Only a kicker carries keys beside its kind: its gap and its landing.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == kindKey || (!k.empty() && k[0] == '$')) continue;
    if (p.kind == TrackPieceKind::Kicker && (k == "gap" || k == "landing")) continue;
    fail(std::string(kindKey) + ": unknown key " + engine::quoteText(k, '\'') +
         (p.kind == TrackPieceKind::Kicker ? " (a kicker takes 'gap' and 'landing')" : ""));
  }
  const nlohmann::json& body = j[kindKey];
  const std::string where = kindKey;
  switch (p.kind) {
    case TrackPieceKind::Straight:
      if (body.is_number()) {
        Fields f(nlohmann::json{{"length", body}}, where);
        p.length = f.number("length", 0, 2000, true, true, 0);
      } else {
        Fields f(body, where);
        p.length = f.number("length", 0, 2000, true, true, 0);
        f.done();
      }
      break;
    case TrackPieceKind::Curve: {
      Fields f(body, where);
      p.radius = f.number("radius", std::max(trackWidth, 8.0f), 2000, false, true, 0);
      p.angle = f.number("angle", -360, 360, false, true, 0);
      p.bank = f.number("bank", 0, 40, false, false, 0);
      f.done();
      if (p.angle == 0) fail("curve: 'angle' must turn: + right, - left, got 0");
      break;
    }
    case TrackPieceKind::Climb:
    case TrackPieceKind::Drop: {
      Fields f(body, where);
      p.length = f.number("length", 0, 2000, true, true, 0);
      p.rise = f.number("rise", 0, 200, true, true, 0);
      f.done();
      // The height changes along an eased S, steepest in the middle.
      const float steepest = std::atan(engine::kPi * p.rise / (2 * p.length)) * engine::kRad2Deg;
      if (steepest > 30)
        fail(where + ": too steep, " + num(std::round(steepest)) + " deg in its middle, at most 30 (lengthen it or rise less)");
      break;
    }
    case TrackPieceKind::Kicker: {
      Fields f(body, where);
      p.height = f.number("height", 0, 6, true, true, 0);
      p.angle = f.number("angle", 5, 40, false, true, 0);
      f.done();
      if (!j.contains("gap")) fail("kicker: needs a 'gap' (m from its lip to the landing)");
      {
        Fields g(nlohmann::json{{"gap", j["gap"]}}, "kicker");
        p.gap = g.number("gap", 0, 40, true, true, 0);
      }
      p.landingAngle = p.angle;
      if (j.contains("landing")) {
        Fields l(j["landing"], "kicker: landing");
        p.landingAngle = l.number("angle", 5, 45, false, false, p.angle);
        l.done();
      }
      break;
    }
    case TrackPieceKind::Bridge: {
      Fields f(body, where);
      p.length = f.number("length", 0, 500, true, true, 0);
      p.width = f.number("width", 2, 40, false, false, 0);
      p.rails = f.flag("rails", true);
      f.done();
      break;
    }
    case TrackPieceKind::Plank: {
      Fields f(body, where);
      p.length = f.number("length", 0, 200, true, true, 0);
      p.width = f.number("width", 0.6f, 40, false, true, 0);
      f.done();
      if (p.width >= trackWidth)
        fail("plank: 'width' must be narrower than the track (" + num(trackWidth) + " m), got " + num(p.width));
      break;
    }
    case TrackPieceKind::Checkpoint: {
      Fields f(body, where);
      f.done();
      break;
    }
    case TrackPieceKind::Nitro: {
      Fields f(body, where);
      p.offset = f.number("offset", -trackWidth / 2, trackWidth / 2, false, false, 0);
      f.done();
      break;
    }
    case TrackPieceKind::Finish: {
      Fields f(body, where);
      p.length = f.number("runout", 0, 500, false, false, 30);
      f.done();
      break;
    }
    // A boulder high above the track, released when the bike rides past the mark.
    case TrackPieceKind::Boulder: {
      Fields f(body, where);
      p.ahead = f.number("ahead", 5, 200, false, false, 30);
      p.offset = f.number("offset", -trackWidth / 2, trackWidth / 2, false, false, 0);
      p.height = f.number("height", 3, 100, false, false, 22);
      p.size = f.number("size", 0.5f, 6, false, false, 2.6f);
      p.rolls = f.flag("rolls", false);
      f.done();
      break;
    }
    // A stack of crates on the track that bursts apart when the bike rides into it.
    case TrackPieceKind::Crates: {
      Fields f(body, where);
      p.ahead = f.number("ahead", 2, 200, false, false, 20);
      p.offset = f.number("offset", -trackWidth / 2, trackWidth / 2, false, false, 0);
      p.count = static_cast<int>(f.number("count", 1, 8, false, false, 3));
      f.done();
      break;
    }
    // Logs hanging over the track on a frame, swinging across it.
    case TrackPieceKind::Logs: {
      Fields f(body, where);
      p.count = static_cast<int>(f.number("count", 1, 12, false, false, 3));
      p.ahead = f.number("ahead", 0, 200, false, false, 10);
      p.spacing = f.number("spacing", 3, 60, false, false, 10);
      p.speed = f.number("period", 0.5f, 20, false, false, 2.4f);
      p.phase = f.number("phase", 0, 20, false, false, 0);
      p.swinging = f.flag("swinging", false);
      f.done();
      break;
    }
    // A slope beside the track that rolls stones across it.
    case TrackPieceKind::Landslide: {
      Fields f(body, where);
      p.offset = f.number("offset", -60, 60, false, false, 14);
      p.count = static_cast<int>(f.number("stones", 1, 100, false, false, 8));
      p.timeGap = f.number("timeGap", 0.2f, 30, false, false, 1.5f);
      f.done();
      if (std::fabs(p.offset) < trackWidth / 2 + 4)
        fail(where + ": 'offset' must put the slope beside the track, at least " + num(trackWidth / 2 + 4) + " m out");
      break;
    }
    // A windmill standing over the gap of the kicker just before the mark (or over the track there).
    case TrackPieceKind::Windmill: {
      Fields f(body, where);
      p.speed = f.number("speed", -720, 720, false, false, 0);
      p.phase = f.number("phase", 0, 360, false, false, 0);
      f.done();
      break;
    }
    // A ferris wheel turning across the track: its cabins sweep the road.
    case TrackPieceKind::FerrisWheel: {
      Fields f(body, where);
      p.ahead = f.number("ahead", 0, 200, false, false, 15);
      p.size = f.number("radius", 5, 30, false, false, 10);
      p.speed = f.number("speed", -180, 180, false, false, 24);
      p.count = static_cast<int>(f.number("cabins", 2, 16, false, false, 6));
      p.phase = f.number("phase", 0, 360, false, false, 0);
      f.done();
      if (p.speed == 0) fail(where + ": 'speed' must turn the wheel, got 0");
      break;
    }
    // Blocks that slam down onto the track and rise again.
    case TrackPieceKind::Crushers: {
      Fields f(body, where);
      p.count = static_cast<int>(f.number("count", 1, 12, false, false, 3));
      p.ahead = f.number("ahead", 0, 200, false, false, 10);
      p.spacing = f.number("spacing", 4, 60, false, false, 14);
      p.speed = f.number("period", 1, 20, false, false, 3);
      p.pace = f.number("pace", 20, 200, false, false, 90);
      p.phase = f.number("phase", 0, 20, false, false, 0);
      f.done();
      break;
    }
    // A volcano beside the track throwing rocks.
    case TrackPieceKind::Volcano: {
      Fields f(body, where);
      p.offset = f.number("offset", -200, 200, false, false, 40);
      p.timeGap = f.number("timeGap", 0.2f, 30, false, false, 2);
      p.bomb = f.number("bomb", 0, 200, false, false, 0);
      f.done();
      if (std::fabs(p.offset) < trackWidth / 2 + 12)
        fail(where + ": 'offset' must put the cone beside the track, at least " + num(trackWidth / 2 + 12) + " m out");
      break;
    }
    // A flooded stretch: the bike rides through water over the track.
    case TrackPieceKind::Water: {
      Fields f(body, where);
      p.length = f.number("length", 2, 200, false, false, 20);
      p.size = f.number("depth", 0.3f, 4, false, false, 1.6f);
      f.done();
      break;
    }
  }
  return p;
}

}  // namespace game
