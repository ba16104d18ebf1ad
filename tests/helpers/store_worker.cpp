// Started by the store's tests as a separate process, on the store at argv[1]:
//
//   store_worker FILE buy
//     Buys, in catalogue order (store_catalogue.h), every item and upgrade
//     level the store does not hold yet, through the game's purchase calls.
//     Writes 'o' to standard output once the store is open, then 'b' before
//     each purchase and '+' once it returned bought, so the test that kills it
//     knows where the kill landed. Exits 0 when everything is bought.
//   store_worker FILE count KEY N
//     Waits until standard input reaches end of file (so two copies can be let
//     go at the same moment), then adds 1 to the int KEY N times.
//
// Exits 0 only if the store opened writable, every call did its change and
// nothing was logged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"
#include "tests/helpers/store_catalogue.h"

namespace {

void say(char c) {
  if (write(STDOUT_FILENO, &c, 1) != 1) std::_Exit(4);
}

int buyAll(engine::Prefs& prefs) {
  say('o');
  for (int k = 0; k < storecat::kItems; ++k) {
    const std::string key = storecat::itemKey(k);
    if (prefs.getInt(key) != 0) continue;
    say('b');
    if (game::buyItem(prefs, key.c_str(), storecat::itemPrice(k)) != game::Purchase::Bought) return 1;
    say('+');
  }
  for (int s = 0; s < storecat::kStrings; ++s) {
    const std::string key = storecat::upgradeKey(s);
    for (int part = 0; part < 3; ++part) {
      for (;;) {
        const int level = game::readUpgrades(prefs, key)[static_cast<size_t>(part)];
        if (level >= game::kMaxUpgradeLevel) break;
        say('b');
        if (game::buyUpgradeLevel(prefs, key, part, level, storecat::upgradePrice(s, part, level)) !=
            game::Purchase::Bought)
          return 1;
        say('+');
      }
    }
  }
  return 0;
}

int count(engine::Prefs& prefs, const std::string& key, int n) {
  int32_t last = prefs.getInt(key);
  for (int i = 0; i < n; ++i) {
    const int32_t now = prefs.addInt(key, 1);
    if (now <= last) return 1;  // the add did not land
    last = now;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[2] : "";
  if (!((argc == 3 && mode == "buy") || (argc == 5 && mode == "count"))) {
    std::fprintf(stderr, "usage: store_worker FILE buy | store_worker FILE count KEY N\n");
    return 2;
  }
  if (mode == "count") {
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
  }
  engine::LogCapture log;
  engine::Prefs prefs;
  if (!prefs.open(argv[1]) || prefs.isReadOnly()) return 3;
  const int result = mode == "buy" ? buyAll(prefs) : count(prefs, argv[3], std::atoi(argv[4]));
  prefs.close();
  return result == 0 && log.lines().empty() ? 0 : 1;
}
