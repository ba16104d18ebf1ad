// The saved-progress keys and their rules: key texts, star keys, the two mode
// tables, upgrade strings, the volume rule and what a fresh store reads as.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"

namespace {

using engine::LogCapture;
using engine::Prefs;
using game::PrefsType;
using ::testing::HasSubstr;

// Each TEST_F gets its own store in a new directory, so a value written by one test cannot reach
// another. Tests that look only at key texts and tables use the plain PrefsKeysTableTest suite
// instead and open no store.
class PrefsKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rr-prefs-keys-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern has to be a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(prefs_.open(dir_ + "/prefs.db"));
  }
  void TearDown() override {
    // The store is closed before its directory goes, so it holds no file there during the removal.
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    prefs_.close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;  // temp directory holding the store
  Prefs prefs_;      // store under test, open in dir_
};

TEST(PrefsKeysTableTest, FixedKeysAreTheSavedNamesWithTheirTypes) {
  // The saved files of players depend on these exact texts and types.
  const std::set<std::pair<std::string, PrefsType>> expected = {
      {"PL_Money", PrefsType::Int},     {"First_Bonus", PrefsType::Int},
      {"LE_Ra", PrefsType::Int},        {"LE_Im", PrefsType::Int},
      {"LE_Ch", PrefsType::Int},        {"STAT_Rac", PrefsType::Int},
      {"STAT_Won", PrefsType::Int},     {"STAT_Cra", PrefsType::Int},
      {"GP_Vol", PrefsType::Float},     {"MU_Vol", PrefsType::Float},
      {"GP_Gra", PrefsType::Int},       {"Gra_DSP", PrefsType::Int},
      {"BI_Las", PrefsType::Int},       {"RI_Las", PrefsType::Int},
      {"RI_1", PrefsType::Int},         {"RI_2", PrefsType::Int},
      {"RI_3", PrefsType::Int},         {"RI_4", PrefsType::Int},
      {"UL_SC", PrefsType::Int},        {"UL_KTM", PrefsType::Int},
      {"UL_R1", PrefsType::Int},        {"EN_Con", PrefsType::String},
      {"SC_Con", PrefsType::String},    {"KT_Con", PrefsType::String},
      {"R1_Con", PrefsType::String},    {"URL_Games", PrefsType::Int},
      {"EN_Col", PrefsType::String},    {"SC_Col", PrefsType::String},
      {"KT_Col", PrefsType::String},    {"R1_Col", PrefsType::String},
      {"gameID_pref", PrefsType::String},
      {"DS_Full", PrefsType::Int},      {"DS_Size", PrefsType::String},
      {"DS_NoVsync", PrefsType::Int},   {"DS_Cap", PrefsType::Int},
      {"DS_UiScale", PrefsType::Int},   {"DS_NoShadows", PrefsType::Int},
      {"DS_NoBloom", PrefsType::Int},   {"DS_NoAA", PrefsType::Int},
  };
  std::set<std::pair<std::string, PrefsType>> actual;
  for (const auto& k : game::kFixedKeys) {
    EXPECT_TRUE(actual.emplace(k.key, k.type).second) << "listed twice: " << k.key;
  }
  EXPECT_EQ(actual, expected);
}

TEST(PrefsKeysTableTest, GarageTablesMapIndicesToKeys) {
  const std::vector<std::pair<int, const char*>> bikes = {{1, "UL_SC"}, {2, "UL_KTM"}, {3, "UL_R1"}};
  for (const auto& [bike, key] : bikes) EXPECT_STREQ(game::bikeOwnedKey(bike), key) << bike;
  const std::vector<std::pair<int, const char*>> upgrades = {
      {0, "EN_Con"}, {1, "SC_Con"}, {2, "KT_Con"}, {3, "R1_Con"}};
  for (const auto& [bike, key] : upgrades) EXPECT_STREQ(game::upgradeKey(bike), key) << bike;
  for (int outfit = 1; outfit <= 4; ++outfit)
    EXPECT_EQ(game::riderOwnedKey(outfit), "RI_" + std::to_string(outfit));
  // The always-owned first entries have no key; neither do indices past the ends.
  for (int i : {-1, 0, 4}) EXPECT_EQ(game::bikeOwnedKey(i), nullptr) << i;
  // Riders have four keys and bikes three, so the first index past the end is 5 here and 4 above.
  // For upgrades 0 is not in the list, because the always-owned bike still has an upgrade string,
  // EN_Con.
  for (int i : {-1, 0, 5}) EXPECT_EQ(game::riderOwnedKey(i), nullptr) << i;
  for (int i : {-1, 4}) EXPECT_EQ(game::upgradeKey(i), nullptr) << i;
}

TEST(PrefsKeysTableTest, StarKeysAppendThePlainDecimalLevelIndex) {
  struct Case {
    std::string (*make)(int);  // star key helper of one mode
    int level;                 // 0-based level index
    const char* expected;      // full key
  };
  // One, two and three digit levels show that the number is neither padded nor cut: 7 gives "7",
  // not "07", and 105 keeps all its digits.
  const Case cases[] = {
      {game::starKeyRace, 0, "ST_Race0"},         {game::starKeyRace, 12, "ST_Race12"},
      {game::starKeyImpossible, 7, "ST_Impo7"},   {game::starKeyImpossible, 105, "ST_Impo105"},
      {game::starKeyChallenge, 12, "ST_Chal12"},  {game::starKeyChallenge, 10, "ST_Chal10"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.make(c.level), c.expected);
}

TEST(PrefsKeysTableTest, ModeTablesOrderTheProgressKeysByTheirOwnEnumeration) {
  // Both tables hold the same three keys and differ only in the first two places. Using one mode
  // number with the other table would swap Challenge and Impossible while Race still looked right.
  const char* const byGameMode[] = {"LE_Ch", "LE_Im", "LE_Ra"};    // Challenge, Impossible, Race
  const char* const bySelectMode[] = {"LE_Im", "LE_Ch", "LE_Ra"};  // Impossible, Challenge, Racing
  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_STREQ(game::progressKeyByGameMode(mode), byGameMode[mode]) << mode;
    EXPECT_STREQ(game::progressKeyBySelectMode(mode), bySelectMode[mode]) << mode;
  }
  for (int mode : {-1, 3, 100}) {
    EXPECT_EQ(game::progressKeyByGameMode(mode), nullptr) << mode;
    EXPECT_EQ(game::progressKeyBySelectMode(mode), nullptr) << mode;
  }
}

TEST_F(PrefsKeysTest, ProgressWrittenByGameModeIsReadByTheMatchingSelectionMode) {
  // Game mode -> selection mode of the same kind: Challenge 0->1, Impossible 1->0, Race 2->2.
  const std::pair<int, int> sameMode[] = {{0, 1}, {1, 0}, {2, 2}};
  for (const auto& [gameMode, selectMode] : sameMode) {
    // The value differs per mode, so a write to the wrong key shows up. Game mode 0 stores 10
    // under LE_Ch, which selection mode 1 must read back; game mode 1 stores 11 under LE_Im, read
    // by selection mode 0.
    game::writeProgressByGameMode(prefs_, gameMode, 10 + gameMode);
    EXPECT_EQ(game::readProgressBySelectMode(prefs_, selectMode), 10 + gameMode);
  }
  EXPECT_EQ(prefs_.getInt("LE_Ch"), 10);
  EXPECT_EQ(prefs_.getInt("LE_Im"), 11);
  EXPECT_EQ(prefs_.getInt("LE_Ra"), 12);

  // Finishing an earlier level again lowers the value: it is replaced, not raised.
  game::writeProgressBySelectMode(prefs_, 2, 3);
  EXPECT_EQ(game::readProgressByGameMode(prefs_, 2), 3);

  // A mode outside 0 to 2 has no key: its write is dropped and its read gives 0. The checks after
  // the loop prove that 99 did not land under one of the real keys.
  for (int mode : {-1, 3, 100}) {
    game::writeProgressByGameMode(prefs_, mode, 99);
    game::writeProgressBySelectMode(prefs_, mode, 99);
    EXPECT_EQ(game::readProgressByGameMode(prefs_, mode), 0);
    EXPECT_EQ(game::readProgressBySelectMode(prefs_, mode), 0);
  }
  EXPECT_EQ(prefs_.getInt("LE_Ch"), 10);
  EXPECT_EQ(prefs_.getInt("LE_Im"), 11);
  EXPECT_EQ(prefs_.getInt("LE_Ra"), 3);
}

TEST_F(PrefsKeysTest, EmptyUpgradeStringIsWrittenBackAsZeros) {
  EXPECT_EQ(prefs_.getString("KT_Con"), "");
  // Reading has a side effect here: the levels come back as zeros and the full three-digit string
  // is saved. The check before it shows that nothing was stored yet, so the "000" below can only
  // come from this call.
  EXPECT_EQ(game::readUpgrades(prefs_, "KT_Con"), (game::UpgradeLevels{0, 0, 0}));
  EXPECT_EQ(prefs_.getString("KT_Con"), "000");
}

TEST_F(PrefsKeysTest, RaisingOneUpgradeReplacesOnlyItsDigit) {
  LogCapture log;
  const struct {
    int index;             // part raised
    int level;             // new level
    const char* expected;  // stored string afterwards
  } steps[] = {
      {game::kUpgradeBrakes, 2, "020"},
      {game::kUpgradeEngine, 3, "023"},
      {game::kUpgradeHandling, 1, "123"},
      {game::kUpgradeBrakes, 3, "133"},
  };
  // The steps build on each other, starting from a key never written. Handling is the first digit,
  // brakes the second and engine the third, so brakes 2 gives "020", then engine 3 gives "023".
  for (const auto& s : steps) {
    EXPECT_TRUE(game::setUpgradeLevel(prefs_, "SC_Con", s.index, s.level));
    EXPECT_EQ(prefs_.getString("SC_Con"), s.expected);
  }
  EXPECT_EQ(game::readUpgrades(prefs_, "SC_Con"), (game::UpgradeLevels{1, 3, 3}));

  // Each pair breaks one bound: part -1 or 3, level 4 or -1. Such a call reports only through its
  // false result; it leaves the string alone and logs nothing.
  const std::pair<int, int> outOfRange[] = {{-1, 1}, {3, 1}, {0, 4}, {0, -1}};
  for (const auto& [index, level] : outOfRange) {
    EXPECT_FALSE(game::setUpgradeLevel(prefs_, "SC_Con", index, level)) << index << "," << level;
  }
  EXPECT_EQ(prefs_.getString("SC_Con"), "133");
  EXPECT_THAT(log.texts(), ::testing::IsEmpty());
}

TEST_F(PrefsKeysTest, MalformedUpgradeStringIsRepairedWrittenBackAndLogged) {
  // Missing digits are filled with 0 at the end, extra ones are cut, and a character outside '0'
  // to '3' becomes 0 in its own place. So "393" turns into "303", and the blank in " 12" counts as
  // a digit position.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"12", "120"}, {"1234", "123"}, {"1x3", "103"}, {"393", "303"}, {"abc", "000"}, {" 12", "012"}};
  for (const auto& [stored, repaired] : cases) {
    prefs_.setString("R1_Con", stored);
    // Created anew for each case, so the line counts below start from zero.
    LogCapture log;
    const game::UpgradeLevels levels = game::readUpgrades(prefs_, "R1_Con");
    EXPECT_EQ(levels, (game::UpgradeLevels{repaired[0] - '0', repaired[1] - '0', repaired[2] - '0'}))
        << stored;
    EXPECT_EQ(prefs_.getString("R1_Con"), repaired) << stored;
    ASSERT_EQ(log.lines().size(), 1u) << stored;
    EXPECT_TRUE(log.lines()[0].error);
    EXPECT_THAT(log.lines()[0].text, HasSubstr("\"R1_Con\""));
    // Once repaired it reads quietly.
    game::readUpgrades(prefs_, "R1_Con");
    EXPECT_EQ(log.lines().size(), 1u) << stored;
  }
}

TEST_F(PrefsKeysTest, VolumeIsStoredAsOneMinusTheSlider) {
  // The raw stored value is checked as well as the round trip, since a writer and reader that both
  // forgot the inversion would still agree with each other.
  const std::pair<float, float> cases[] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {1.0f, 0.0f}};
  for (const auto& [slider, stored] : cases) {
    game::writeVolume(prefs_, "MU_Vol", slider);
    EXPECT_FLOAT_EQ(prefs_.getFloat("MU_Vol"), stored) << slider;
    EXPECT_FLOAT_EQ(game::readVolume(prefs_, "MU_Vol"), slider) << slider;
  }
}

TEST_F(PrefsKeysTest, FreshStoreIsANewPlayer) {
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), 0);
  EXPECT_EQ(prefs_.getInt(game::keys::kFirstBonus), 0);
  // A missing float reads as 0, and 1 - 0 = 1, so a new player starts at full volume without
  // anything being written.
  EXPECT_EQ(game::readVolume(prefs_, game::keys::kSoundVolume), 1.0f);
  EXPECT_EQ(game::readVolume(prefs_, game::keys::kMusicVolume), 1.0f);
  EXPECT_EQ(prefs_.getInt(game::keys::kGraphicsLow), 0) << "graphics start high";
  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_EQ(game::readProgressByGameMode(prefs_, mode), 0);
    EXPECT_EQ(game::readProgressBySelectMode(prefs_, mode), 0);
  }
  for (int level : {0, 1, 29}) {
    EXPECT_EQ(prefs_.getInt(game::starKeyRace(level)), 0);
    EXPECT_EQ(prefs_.getInt(game::starKeyImpossible(level)), 0);
    EXPECT_EQ(prefs_.getInt(game::starKeyChallenge(level)), 0);
  }
  // Entry 0 has no key in the store, so its ownership cannot depend on a saved value.
  EXPECT_TRUE(game::isBikeOwned(prefs_, 0));
  EXPECT_TRUE(game::isRiderOwned(prefs_, 0));
  for (int bike = 1; bike < game::kBikeCount; ++bike) EXPECT_FALSE(game::isBikeOwned(prefs_, bike));
  for (int r = 1; r < game::kRiderCount; ++r) EXPECT_FALSE(game::isRiderOwned(prefs_, r));

  // Buying flips only the bought entry.
  prefs_.setInt(game::keys::kBikeOwnedKtm, 1);
  prefs_.setInt(game::keys::kRiderOwned3, 1);
  for (int bike = 0; bike < game::kBikeCount; ++bike)
    EXPECT_EQ(game::isBikeOwned(prefs_, bike), bike == 0 || bike == 2) << bike;
  for (int r = 0; r < game::kRiderCount; ++r)
    EXPECT_EQ(game::isRiderOwned(prefs_, r), r == 0 || r == 3) << r;
  // An index past the end has no key either, yet it must read as not owned: a null key alone does
  // not mean owned.
  EXPECT_FALSE(game::isBikeOwned(prefs_, 9));
}

}  // namespace
