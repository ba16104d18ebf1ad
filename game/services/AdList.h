// Reading the ad server's replies: the ad list (a JSON array of ad objects
// read by member position) and the registration's game identifier.
#pragma once

#include <string>
#include <vector>

namespace game {

// One ad of the list. A member that is missing or not a JSON string is left
// empty, and that is said in AdList::problems.
struct AdEntry {
  std::string link;     // click-through address (member 3)
  std::string id;       // the server's identifier of the ad (member 4)
  std::string picture;  // picture address (member 5)
};

struct AdList {
  bool ok = false;                    // the reply was a JSON array
  std::string error;                  // why not, one line
  std::vector<AdEntry> ads;           // by position in the reply
  std::vector<std::string> problems;  // one line per member that could not be used
};

// Positions of the members read from each ad object, counting from 0 in the
// order they appear in the reply.
inline constexpr int kAdLinkMember = 3;
inline constexpr int kAdIdMember = 4;
inline constexpr int kAdPictureMember = 5;

// The longest ad list taken; entries past it are ignored (and said so).
inline constexpr size_t kMaxAds = 1000;

AdList readAdList(const std::string& text);

// The registration reply's "gameId"; false (with why) when the reply is not a
// JSON object with a non-empty string member of that name.
bool readGameId(const std::string& text, std::string& gameId, std::string& error);

}  // namespace game
