#include "game/common/PrefsKeys.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Quote.h"

namespace game {

namespace {

// Progress keys in the order of each mode enumeration.
constexpr const char* kByGameMode[] = {keys::kProgressChallenge, keys::kProgressImpossible,
                                       keys::kProgressRacing};
// The first two entries are swapped against kByGameMode: index 0 is challenge there and impossible
// here, so an index of one enumeration must not go to the other's functions.
constexpr const char* kBySelectMode[] = {keys::kProgressImpossible, keys::kProgressChallenge,
                                         keys::kProgressRacing};

// Index 0 (Enduro, outfit 0) has no key: always owned.
constexpr const char* kBikeOwned[kBikeCount] = {nullptr, keys::kBikeOwnedScooty,
                                                keys::kBikeOwnedKtm, keys::kBikeOwnedR1};
constexpr const char* kRiderOwned[kRiderCount] = {nullptr, keys::kRiderOwned1, keys::kRiderOwned2,
                                                  keys::kRiderOwned3, keys::kRiderOwned4};
constexpr const char* kUpgrades[kBikeCount] = {keys::kUpgradesEnduro, keys::kUpgradesScooty,
                                               keys::kUpgradesKtm, keys::kUpgradesR1};

constexpr const char* kPaint[kBikeCount] = {keys::kPaintEnduro, keys::kPaintScooty, keys::kPaintKtm,
                                            keys::kPaintR1};

// Gives -1 for anything but a hex digit, which readPaint uses to reject the text; 'b' and 'B' both
// give 11.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// N is deduced from the table, so the bound follows the array's size. Null comes back both for an
// index out of range and for an entry that is itself null.
template <size_t N>
const char* lookup(const char* const (&table)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? table[index] : nullptr;
}

int readKey(const engine::Prefs& prefs, const char* key) { return key ? prefs.getInt(key) : 0; }
void writeKey(engine::Prefs& prefs, const char* key, int value) {
  if (key) prefs.setInt(key, value);
}

bool isLevelDigit(char c) { return c >= '0' && c <= '0' + kMaxUpgradeLevel; }

}  // namespace

std::string starKeyRace(int levelIndex) {
  return keys::kStarsRacingPrefix + std::to_string(levelIndex);
}
std::string starKeyImpossible(int levelIndex) {
  return keys::kStarsImpossiblePrefix + std::to_string(levelIndex);
}
std::string starKeyChallenge(int levelIndex) {
  return keys::kStarsChallengePrefix + std::to_string(levelIndex);
}

const char* progressKeyByGameMode(int gameMode) { return lookup(kByGameMode, gameMode); }
const char* progressKeyBySelectMode(int selectMode) { return lookup(kBySelectMode, selectMode); }

int readProgressByGameMode(const engine::Prefs& prefs, int gameMode) {
  return readKey(prefs, progressKeyByGameMode(gameMode));
}
void writeProgressByGameMode(engine::Prefs& prefs, int gameMode, int value) {
  writeKey(prefs, progressKeyByGameMode(gameMode), value);
}
int readProgressBySelectMode(const engine::Prefs& prefs, int selectMode) {
  return readKey(prefs, progressKeyBySelectMode(selectMode));
}
void writeProgressBySelectMode(engine::Prefs& prefs, int selectMode, int value) {
  writeKey(prefs, progressKeyBySelectMode(selectMode), value);
}

const char* bikeOwnedKey(int bike) { return lookup(kBikeOwned, bike); }
const char* riderOwnedKey(int outfit) { return lookup(kRiderOwned, outfit); }
const char* upgradeKey(int bike) { return lookup(kUpgrades, bike); }

// Bike 0 is answered before the lookup because its null key would read as 0, meaning not owned.
bool isBikeOwned(const engine::Prefs& prefs, int bike) {
  if (bike == 0) return true;
  return readKey(prefs, bikeOwnedKey(bike)) != 0;
}
bool isRiderOwned(const engine::Prefs& prefs, int outfit) {
  if (outfit == 0) return true;
  return readKey(prefs, riderOwnedKey(outfit)) != 0;
}

UpgradeLevels readUpgrades(engine::Prefs& prefs, const std::string& key) {
  const std::string stored = prefs.getString(key);
  if (stored.empty()) {
    prefs.setString(key, "000");
    return {0, 0, 0};
  }
  std::string sound = "000";
  for (size_t i = 0; i < sound.size() && i < stored.size(); ++i) {
    if (isLevelDigit(stored[i])) sound[i] = stored[i];
  }
  if (sound != stored) {
    engine::log_error("upgrades: \"" + key + "\" held malformed " + engine::quoteText(stored) + "; repaired to \"" +
                      sound + "\"");
    prefs.setString(key, sound);
  }
  return {sound[0] - '0', sound[1] - '0', sound[2] - '0'};
}

bool setUpgradeLevel(engine::Prefs& prefs, const std::string& key, int index, int level) {
  if (index < 0 || index > kUpgradeEngine || level < 0 || level > kMaxUpgradeLevel) return false;
  // Going through readUpgrades first guarantees three valid digits to edit, whatever was stored.
  // With 2 an allowed level, setting index 1 to 2 turns "000" into "020".
  const UpgradeLevels levels = readUpgrades(prefs, key);
  std::string text;
  for (int l : levels) text += static_cast<char>('0' + l);
  text[static_cast<size_t>(index)] = static_cast<char>('0' + level);
  prefs.setString(key, text);
  return true;
}

// Volumes are stored inverted: a slider at 0.75 is kept as 0.25, and a stored 0 reads back as full
// volume.
float volumeToStored(float slider) { return 1.0f - slider; }
float storedToVolume(float stored) { return 1.0f - stored; }

float readVolume(const engine::Prefs& prefs, const std::string& key) {
  return storedToVolume(prefs.getFloat(key));
}
void writeVolume(engine::Prefs& prefs, const std::string& key, float slider) {
  prefs.setFloat(key, volumeToStored(slider));
}

const char* paintKey(int bike) { return lookup(kPaint, bike); }

// The colour is written only on success. A missing key or an empty value returns false silently;
// only malformed text is logged.
bool readPaint(const engine::Prefs& prefs, int bike, engine::Color& colour) {
  const char* key = paintKey(bike);
  if (!key) return false;
  const std::string v = prefs.getString(key);
  if (v.empty()) return false;
  float ch[3] = {};
  bool ok = v.size() == 7 && v[0] == '#';
  for (int i = 0; ok && i < 3; ++i) {
    // Pair i sits at characters 1 + 2i and 2 + 2i. In "#FF8000" the green pair is '8' and '0',
    // giving 8 * 16 + 0 = 128, about 0.502. The loop tests ok first, so text of the wrong length
    // is not indexed.
    const int hi = hexDigit(v[1 + 2 * i]), lo = hexDigit(v[2 + 2 * i]);
    ok = hi >= 0 && lo >= 0;
    ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  if (!ok) {
    engine::log_error(std::string("Respray colour under \"") + key + "\" is not #RRGGBB; the bike keeps its own colour");
    return false;
  }
  colour = engine::Color{ch[0], ch[1], ch[2], 1};
  return true;
}

// Alpha is not stored; readPaint sets it to 1.
bool writePaint(engine::Prefs& prefs, int bike, const engine::Color& colour) {
  const char* key = paintKey(bike);
  if (!key) return false;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string v = "#";
  for (float c : {colour.r, colour.g, colour.b}) {
    // A channel that is not finite becomes 0 and the others are clamped, which keeps the byte
    // within 0..255 and both lookups inside kHex. A channel of 0.5 gives 127.5, rounded to 128 and
    // written as "80".
    const float k = std::isfinite(c) ? engine::mathf::clamp01(c) : 0.0f;
    const int byte = static_cast<int>(std::lround(k * 255));
    v += kHex[byte / 16];
    v += kHex[byte % 16];
  }
  prefs.setString(key, v);
  return true;
}

engine::DisplaySettings readDisplay(const engine::Prefs& prefs) {
  engine::DisplaySettings d;
  d.fullscreen = prefs.getInt(keys::kDisplayFullscreen) != 0;
  d.vsync = prefs.getInt(keys::kDisplayNoVsync) == 0;
  const int cap = prefs.getInt(keys::kDisplayFrameCap);
  if (cap >= 0) d.frameCap = cap;
  else engine::log_error("display: frame cap " + std::to_string(cap) + " is not a rate; no cap");
  d.shadows = prefs.getInt(keys::kDisplayNoShadows) == 0;
  d.bloom = prefs.getInt(keys::kDisplayNoBloom) == 0;
  d.antialias = prefs.getInt(keys::kDisplayNoAntialias) == 0;
  const int ui = prefs.getInt(keys::kDisplayUiScale);
  if (ui == 0) d.uiScale = 1;
  else if (ui >= 50 && ui <= 100) d.uiScale = ui / 100.0f;
  else engine::log_error("display: UI scale " + std::to_string(ui) + " % is not 50 to 100 %; 100 %");
  const std::string size = prefs.getString(keys::kDisplaySize);
  if (!size.empty()) {
    int w = 0, h = 0;
    char rest = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &rest) == 2 && w >= 320 && h >= 320 && w <= 16384 && h <= 16384) {
      d.width = w;
      d.height = h;
    } else {
      engine::log_error("display: window size \"" + size + "\" is not WIDTHxHEIGHT; 1280x720");
    }
  }
  return d;
}

void writeDisplay(engine::Prefs& prefs, const engine::DisplaySettings& d) {
  prefs.setInt(keys::kDisplayFullscreen, d.fullscreen ? 1 : 0);
  prefs.setString(keys::kDisplaySize, std::to_string(d.width) + "x" + std::to_string(d.height));
  prefs.setInt(keys::kDisplayNoVsync, d.vsync ? 0 : 1);
  prefs.setInt(keys::kDisplayFrameCap, d.frameCap);
  prefs.setInt(keys::kDisplayUiScale, static_cast<int>(std::lround(d.uiScale * 100)));
  prefs.setInt(keys::kDisplayNoShadows, d.shadows ? 0 : 1);
  prefs.setInt(keys::kDisplayNoBloom, d.bloom ? 0 : 1);
  prefs.setInt(keys::kDisplayNoAntialias, d.antialias ? 0 : 1);
}

bool isSecretPrefsKey(const std::string& key) { return key == kAdApiKeyKey; }

}  // namespace game
