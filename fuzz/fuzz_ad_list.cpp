// Fuzzes the readers of the ad server's replies: the ad list (members by
// position) and the registration's game identifier.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/services/AdList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  game::AdList list = game::readAdList(text);
  if (list.ok && list.ads.size() > game::kMaxAds) __builtin_trap();
  if (!list.ok && list.error.empty()) __builtin_trap();
  std::string id, error;
  if (game::readGameId(text, id, error) == id.empty()) __builtin_trap();
  return 0;
}
