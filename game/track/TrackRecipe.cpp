/*
 * Checks a recipe and hands it to LevelBuilder. Reading through reflect runs check, which parses
 * the pieces and walks them into a layout; onCreated then calls build, which reuses that layout
 * or, when there is none, runs check itself. check throws ReflectError: reflect lets it through to
 * its caller, while build logs it and returns false.
 */
#include "game/track/TrackRecipe.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/track/LevelBuilder.h"

namespace game {

void TrackRecipe::check(const nlohmann::json& list, float trackWidth, bool withWalls, std::vector<TrackPiece>& out,
                        TrackWalk& walkOut) {
  // Written as a negated range so that NaN is refused as well.
  if (!(trackWidth >= 2 && trackWidth <= 40))
    throw engine::ReflectError("width", "the track's width must be from 2 to 40 m, got " + std::to_string(trackWidth));
  if (!list.is_array()) throw engine::ReflectError("pieces", "expected a list of pieces, got " + std::string(list.type_name()));
  std::vector<TrackPiece> read;
  read.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    try {
      read.push_back(TrackPiece::parse(list[i], trackWidth));
    } catch (const std::invalid_argument& e) {
      throw engine::ReflectError("pieces[" + std::to_string(i) + "]", e.what());
    }
  }
  try {
    walkOut = TrackWalk::walk(read, trackWidth, withWalls);
  } catch (const TrackWalkError& e) {
    // A negative index means the error belongs to no single piece, so the whole list is named.
    throw engine::ReflectError(e.piece < 0 ? std::string("pieces") : "pieces[" + std::to_string(e.piece) + "]", e.what());
  }
  // Handed over last: if a piece or the walk fails, both outputs keep their old values.
  out = std::move(read);
}

void TrackRecipe::reflect(engine::Reflector& r) {
  if (r.mode() != engine::Reflector::Mode::Read) {
    r.field("width", width);
    r.field("theme", theme);
    r.field("walls", walls);
    r.field("trackColor", trackColor);
    r.field("accentColor", accentColor);
    r.field("sceneryColor", sceneryColor);
    r.field("pieces", pieces);
    return;
  }
  // Read into copies and keep them only once the whole recipe can be built.
  float w = width;
  TrackTheme th = theme;
  bool wl = walls;
  nlohmann::json list = pieces;
  r.field("width", w);
  r.field("theme", th);
  r.field("walls", wl);
  r.field("trackColor", trackColor);
  r.field("accentColor", accentColor);
  r.field("sceneryColor", sceneryColor);
  r.field("pieces", list);
  std::vector<TrackPiece> read;
  TrackWalk walked;
  // walled() would look at the old members here, so its rule is repeated on the new values.
  check(list, w, wl || th == TrackTheme::Circuit, read, walked);
  width = w;
  theme = th;
  walls = wl;
  pieces = std::move(list);
  parsed = std::move(read);
  layout = std::move(walked);
}

void TrackRecipe::onCreated() { build(); }

bool TrackRecipe::build() {
  // An empty layout means no successful check has filled it yet.
  if (layout.points.empty()) {
    // Made by code rather than read from a scene: check it now.
    try {
      check(pieces, width, walled(), parsed, layout);
    } catch (const engine::ReflectError& e) {
      engine::log_error("TrackRecipe on " + gameObject()->path() + ": field '" + e.field + "': " + e.what());
      return false;
    }
  }
  LevelBuilder::build(*this);
  return true;
}

}  // namespace game
