/*
 * Parses the ad server's replies and turns bad input into text the caller can log. An ad list
 * passes an outer array check, then each object goes through a lookup by member position that adds
 * a line to the shared problems list for whatever it cannot use. A reply that is no array leaves
 * ok false, while a faulty ad only leaves blanks. The registration reply is read by name and
 * either yields an identifier or fails.
 */
#include "game/services/AdList.h"

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"

namespace game {

namespace {

// The phrases carry their article so they fit after "is" in a message; all three number types read
// the same.
const char* kindOf(const nlohmann::ordered_json& j) {
  switch (j.type()) {
    case nlohmann::ordered_json::value_t::null: return "null";
    case nlohmann::ordered_json::value_t::object: return "an object";
    case nlohmann::ordered_json::value_t::array: return "a list";
    case nlohmann::ordered_json::value_t::string: return "a string";
    case nlohmann::ordered_json::value_t::boolean: return "a boolean";
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
    case nlohmann::ordered_json::value_t::number_float: return "a number";
    default: return "not a value";
  }
}

// The string at `position` of the ad object, or "" with a line in problems.
std::string member(const nlohmann::ordered_json& ad, int position, const char* what, size_t index,
                   std::vector<std::string>& problems) {
  const std::string where = "ad " + std::to_string(index) + ": member " + std::to_string(position) + " (" + what + ")";
  // Must come before the iterator moves: five members occupy positions 0 to 4, so asking for
  // position 5 stops here.
  if (ad.size() <= static_cast<size_t>(position)) {
    problems.push_back(where + " is missing");
    return "";
  }
  // Position is meaningful only because ordered_json keeps members in reply order; plain
  // nlohmann::json sorts them by key.
  auto it = ad.begin();
  std::advance(it, position);
  if (!it->is_string()) {
    problems.push_back(where + " is " + kindOf(*it) + ", not a string");
    return "";
  }
  return it->get<std::string>();
}

}  // namespace

AdList readAdList(const std::string& text) {
  AdList out;
  std::string error;
  nlohmann::ordered_json j = engine::parseOrderedJsonText(text, error);
  if (!error.empty()) {
    out.error = "the ad list is not JSON (" + error + ")";
    return out;
  }
  if (!j.is_array()) {
    out.error = std::string("the ad list is ") + kindOf(j) + ", not a list";
    return out;
  }
  out.ok = true;
  const size_t n = std::min(j.size(), kMaxAds);
  if (j.size() > kMaxAds)
    out.problems.push_back("the ad list has " + std::to_string(j.size()) + " ads; the first " +
                           std::to_string(kMaxAds) + " are used");
  // Sized up front so a skipped ad keeps its slot: if ad 1 of 3 is no object, ads[1] stays blank
  // and ads[2] is still the third ad.
  out.ads.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& ad = j[i];
    if (!ad.is_object()) {
      out.problems.push_back("ad " + std::to_string(i) + " is " + kindOf(ad) + ", not an object");
      continue;
    }
    out.ads[i].link = member(ad, kAdLinkMember, "link", i, out.problems);
    out.ads[i].id = member(ad, kAdIdMember, "identifier", i, out.problems);
    out.ads[i].picture = member(ad, kAdPictureMember, "picture", i, out.problems);
  }
  return out;
}

bool readGameId(const std::string& text, std::string& gameId, std::string& error) {
  gameId.clear();
  nlohmann::json j = engine::parseJsonText(text, error);
  if (!error.empty()) {
    error = "the registration reply is not JSON (" + error + ")";
    return false;
  }
  // The order matters: operator[] on a non-const json throws for a string or number and inserts
  // null for an absent key, so both cases are ruled out first.
  if (!j.is_object() || !j.contains("gameId") || !j["gameId"].is_string() ||
      j["gameId"].get<std::string>().empty()) {
    error = "the registration reply has no \"gameId\" string";
    return false;
  }
  gameId = j["gameId"].get<std::string>();
  return true;
}

}  // namespace game
