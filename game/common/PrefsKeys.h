// Every key of the saved progress, with the small rules that go with them.
//
// The key texts are the on-disk format of a player's progress: never rename one.
// All values live in engine::Prefs; a key never written reads 0, 0.0f or "".
#pragma once

#include <array>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/DisplaySettings.h"
#include "engine/platform/Prefs.h"

namespace game {

namespace keys {

// Coin balance (int).
inline constexpr char kMoney[] = "PL_Money";
// 1 once the one-time start bonus has been paid (int).
inline constexpr char kFirstBonus[] = "First_Bonus";

// Progress per mode: index of the last finished level + 1 (int).
inline constexpr char kProgressRacing[] = "LE_Ra";
inline constexpr char kProgressImpossible[] = "LE_Im";
inline constexpr char kProgressChallenge[] = "LE_Ch";

// Star key prefixes; the level index follows (see the starKey helpers).
inline constexpr char kStarsRacingPrefix[] = "ST_Race";
inline constexpr char kStarsImpossiblePrefix[] = "ST_Impo";
inline constexpr char kStarsChallengePrefix[] = "ST_Chal";

// Statistics (int): races started, races won, crash-state changes.
inline constexpr char kStatRaces[] = "STAT_Rac";
inline constexpr char kStatWon[] = "STAT_Won";
inline constexpr char kStatCrashes[] = "STAT_Cra";

// Volumes (float), stored as 1 - slider value: see readVolume/writeVolume.
inline constexpr char kSoundVolume[] = "GP_Vol";
inline constexpr char kMusicVolume[] = "MU_Vol";

// Graphics level (int): non-zero = low, 0 = high. Written by the menu and by
// the low-graphics settings of a level scene alike.
inline constexpr char kGraphicsLow[] = "GP_Gra";
// 1 = do not show the low-frame-rate prompt again (int).
inline constexpr char kHideLowFpsPrompt[] = "Gra_DSP";

// Last chosen bike (0 Enduro, 1 Scooty, 2 KTM, 3 R1) and rider outfit (int).
inline constexpr char kLastBike[] = "BI_Las";
inline constexpr char kLastRider[] = "RI_Las";

// 1 = rider outfit 1..4 bought (int); outfit 0 is always available.
inline constexpr char kRiderOwned1[] = "RI_1";
inline constexpr char kRiderOwned2[] = "RI_2";
inline constexpr char kRiderOwned3[] = "RI_3";
inline constexpr char kRiderOwned4[] = "RI_4";

// 1 = bike bought (int); the Enduro is always owned and has no key.
inline constexpr char kBikeOwnedScooty[] = "UL_SC";
inline constexpr char kBikeOwnedKtm[] = "UL_KTM";
inline constexpr char kBikeOwnedR1[] = "UL_R1";

// Upgrade strings (string) of each bike: see readUpgrades.
inline constexpr char kUpgradesEnduro[] = "EN_Con";
inline constexpr char kUpgradesScooty[] = "SC_Con";
inline constexpr char kUpgradesKtm[] = "KT_Con";
inline constexpr char kUpgradesR1[] = "R1_Con";

// Respray colour of each bike (string "#RRGGBB"): see readPaint. Never
// written means the bike keeps the colour its prefab gives it.
inline constexpr char kPaintEnduro[] = "EN_Col";
inline constexpr char kPaintScooty[] = "SC_Col";
inline constexpr char kPaintKtm[] = "KT_Col";
inline constexpr char kPaintR1[] = "R1_Col";

// Display (see engine::DisplaySettings): 1 = fullscreen (int); the window's
// size as "WIDTHxHEIGHT" (string, "" = 1280x720); 1 = no vertical sync (int);
// the frame cap in frames per second (int, 0 = none).
inline constexpr char kDisplayFullscreen[] = "DS_Full";
inline constexpr char kDisplaySize[] = "DS_Size";
inline constexpr char kDisplayNoVsync[] = "DS_NoVsync";
inline constexpr char kDisplayFrameCap[] = "DS_Cap";
// The UI scale in percent (int, 0 = 100); 1 = no sun shadows, 1 = no bloom,
// 1 = no edge smoothing (ints).
inline constexpr char kDisplayUiScale[] = "DS_UiScale";
inline constexpr char kDisplayNoShadows[] = "DS_NoShadows";
inline constexpr char kDisplayNoBloom[] = "DS_NoBloom";
inline constexpr char kDisplayNoAntialias[] = "DS_NoAA";

// Index of the next promoted game in the bonus window (int).
inline constexpr char kPromotedGameIndex[] = "URL_Games";
// Game identifier returned by the exit-ad server at registration (string).
inline constexpr char kGameId[] = "gameID_pref";

}  // namespace keys

// Kind of value a fixed key holds.
enum class PrefsType { Int, Float, String };

struct FixedKey {
  const char* key;  // key text as stored
  PrefsType type;   // kind of value under it
};

// Every fixed key above once (star keys are composite and not listed).
inline constexpr FixedKey kFixedKeys[] = {
    {keys::kMoney, PrefsType::Int},
    {keys::kFirstBonus, PrefsType::Int},
    {keys::kProgressRacing, PrefsType::Int},
    {keys::kProgressImpossible, PrefsType::Int},
    {keys::kProgressChallenge, PrefsType::Int},
    {keys::kStatRaces, PrefsType::Int},
    {keys::kStatWon, PrefsType::Int},
    {keys::kStatCrashes, PrefsType::Int},
    {keys::kSoundVolume, PrefsType::Float},
    {keys::kMusicVolume, PrefsType::Float},
    {keys::kGraphicsLow, PrefsType::Int},
    {keys::kHideLowFpsPrompt, PrefsType::Int},
    {keys::kLastBike, PrefsType::Int},
    {keys::kLastRider, PrefsType::Int},
    {keys::kRiderOwned1, PrefsType::Int},
    {keys::kRiderOwned2, PrefsType::Int},
    {keys::kRiderOwned3, PrefsType::Int},
    {keys::kRiderOwned4, PrefsType::Int},
    {keys::kBikeOwnedScooty, PrefsType::Int},
    {keys::kBikeOwnedKtm, PrefsType::Int},
    {keys::kBikeOwnedR1, PrefsType::Int},
    {keys::kUpgradesEnduro, PrefsType::String},
    {keys::kUpgradesScooty, PrefsType::String},
    {keys::kUpgradesKtm, PrefsType::String},
    {keys::kUpgradesR1, PrefsType::String},
    {keys::kPaintEnduro, PrefsType::String},
    {keys::kPaintScooty, PrefsType::String},
    {keys::kPaintKtm, PrefsType::String},
    {keys::kPaintR1, PrefsType::String},
    {keys::kDisplayFullscreen, PrefsType::Int},
    {keys::kDisplaySize, PrefsType::String},
    {keys::kDisplayNoVsync, PrefsType::Int},
    {keys::kDisplayFrameCap, PrefsType::Int},
    {keys::kDisplayUiScale, PrefsType::Int},
    {keys::kDisplayNoShadows, PrefsType::Int},
    {keys::kDisplayNoBloom, PrefsType::Int},
    {keys::kDisplayNoAntialias, PrefsType::Int},
    {keys::kPromotedGameIndex, PrefsType::Int},
    {keys::kGameId, PrefsType::String},
};

// Number of bikes and rider outfits in the garage.
inline constexpr int kBikeCount = 4;
// The bikes' names by index, as the garage and the log show them.
inline constexpr const char* kBikeNames[kBikeCount] = {"Enduro", "Scooty", "KTM", "R1"};
inline constexpr int kRiderCount = 5;

// Star keys: prefix + 0-based level index in plain decimal ("ST_Race12").
std::string starKeyRace(int levelIndex);
std::string starKeyImpossible(int levelIndex);
std::string starKeyChallenge(int levelIndex);

// Progress key by the race's game mode (Challenge = 0, Impossible = 1,
// Race = 2); nullptr for any other number.
const char* progressKeyByGameMode(int gameMode);
// Progress key by the level-selection mode (Impossible = 0, Challenge = 1,
// Racing = 2); nullptr for any other number.
const char* progressKeyBySelectMode(int selectMode);

// Progress reads/writes by mode number; a number outside 0..2 reads 0 and
// writes nothing.
int readProgressByGameMode(const engine::Prefs& prefs, int gameMode);
void writeProgressByGameMode(engine::Prefs& prefs, int gameMode, int value);
int readProgressBySelectMode(const engine::Prefs& prefs, int selectMode);
void writeProgressBySelectMode(engine::Prefs& prefs, int selectMode, int value);

// Ownership keys by garage index; nullptr for the always-owned first entry
// and for indices out of range.
const char* bikeOwnedKey(int bike);
const char* riderOwnedKey(int outfit);
// True for the Enduro / outfit 0, else whether the key holds non-zero.
bool isBikeOwned(const engine::Prefs& prefs, int bike);
bool isRiderOwned(const engine::Prefs& prefs, int outfit);
// Upgrade-string key of a bike (0..3); nullptr out of range.
const char* upgradeKey(int bike);

// Upgrade strings hold three digits 0..3: handling, brakes, engine.
inline constexpr int kUpgradeHandling = 0;  // index of the handling level
inline constexpr int kUpgradeBrakes = 1;    // index of the brakes level
inline constexpr int kUpgradeEngine = 2;    // index of the engine level
inline constexpr int kMaxUpgradeLevel = 3;  // highest level of each part
using UpgradeLevels = std::array<int, 3>;   // levels by the indices above

// Reads the upgrade levels under key. An empty value is written back as "000".
// A malformed value (wrong length, or a character other than '0'..'3') is a
// fault: it is repaired by keeping each valid digit in place, turning every
// other position into '0' and dropping characters past the third, then the
// repaired string is written back and the repair is logged as an error.
UpgradeLevels readUpgrades(engine::Prefs& prefs, const std::string& key);
// Sets one level (index 0..2, level 0..3), replacing only that character.
// Returns false and writes nothing for an index or level out of range.
bool setUpgradeLevel(engine::Prefs& prefs, const std::string& key, int index, int level);

// Respray colour key of a bike (0..3); nullptr out of range.
const char* paintKey(int bike);
// The respray colour of a bike: true and `colour` (alpha 1) when the key holds
// "#RRGGBB"; false when it was never written. A value of any other form is a
// fault: one error line, false, and the value is left as it is.
bool readPaint(const engine::Prefs& prefs, int bike, engine::Color& colour);
// Stores the colour's red, green and blue (clamped to 0..1) as "#RRGGBB".
// Returns false and writes nothing for a bike out of range.
bool writePaint(engine::Prefs& prefs, int bike, const engine::Color& colour);

// The display settings in the store: unwritten keys read as the defaults; a
// size that is not "WxH" with both from 320 to 16384, a negative cap, or a UI
// scale outside 50..100 %, is one error line and the default.
engine::DisplaySettings readDisplay(const engine::Prefs& prefs);
void writeDisplay(engine::Prefs& prefs, const engine::DisplaySettings& d);

// Volumes: the store keeps 1 - slider, so a never-written key means full volume.
float volumeToStored(float slider);
float storedToVolume(float stored);
float readVolume(const engine::Prefs& prefs, const std::string& key);
void writeVolume(engine::Prefs& prefs, const std::string& key, float slider);

// Store keys of the ad server's settings (text values).
inline constexpr char kAdServerKey[] = "adServer_pref";
inline constexpr char kAdApiKeyKey[] = "adApiKey_pref";
// Values that must never be written out in the clear (the report's store
// listing, a replay's copy of the store).
bool isSecretPrefsKey(const std::string& key);

}  // namespace game
