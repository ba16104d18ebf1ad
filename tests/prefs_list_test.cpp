// Listing every value of the store, as the run report does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "engine/platform/Prefs.h"

namespace {

using engine::Prefs;
using Kind = Prefs::Entry::Kind;

TEST(PrefsList, ListsEveryValueByKeyWithItsLatestKind) {
  char pattern[] = "/tmp/rr-prefs-list-XXXXXX";
  std::string dir = mkdtemp(pattern);
  Prefs prefs;
  // Listing without an open store gives an empty list, not a failure.
  EXPECT_TRUE(prefs.entries().empty());  // no store open
  ASSERT_TRUE(prefs.open(dir + "/prefs.sqlite"));
  EXPECT_TRUE(prefs.entries().empty());
  prefs.setInt("PL_Money", 250);
  prefs.setFloat("GP_Vol", 0.75f);
  prefs.setString("EN_Con", "012");
  prefs.setFloat("LE_Im", 1.5f);
  prefs.setInt("LE_Im", 4);  // a write replaces the kind as well
  prefs.setFloat("MU_Vol", std::numeric_limits<float>::quiet_NaN());
  // An empty key with an empty value is still an entry, and it sorts first.
  prefs.setString("", "");

  // Only the field that matches kind is compared; the others are fillers.
  struct Expected {
    const char* key;
    Kind kind;
    int i;
    float f;
    const char* s;
  };
  // Sorted by key, unlike the order of the writes above. LE_Im appears once, as Int 4, with its
  // earlier 1.5 gone.
  const Expected expected[] = {
      {"", Kind::String, 0, 0, ""},
      {"EN_Con", Kind::String, 0, 0, "012"},
      {"GP_Vol", Kind::Float, 0, 0.75f, ""},
      {"LE_Im", Kind::Int, 4, 0, ""},
      {"MU_Vol", Kind::Float, 0, std::numeric_limits<float>::quiet_NaN(), ""},
      {"PL_Money", Kind::Int, 250, 0, ""},
  };
  auto list = prefs.entries();
  // Fatal on purpose: the loop indexes expected by the list's size and would run past its end if
  // the list were longer.
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(list[i].key, expected[i].key);
    EXPECT_EQ(list[i].kind, expected[i].kind);
    if (expected[i].kind == Kind::Int) {
      EXPECT_EQ(list[i].intValue, expected[i].i);
    } else if (expected[i].kind == Kind::String) {
      EXPECT_EQ(list[i].stringValue, expected[i].s);
    } else if (std::isnan(expected[i].f)) {
      // NaN is unequal even to itself, so a plain comparison could not pass here.
      EXPECT_TRUE(std::isnan(list[i].floatValue));
    } else {
      EXPECT_FLOAT_EQ(list[i].floatValue, expected[i].f);
    }
  }
  // Closed first so that the store has no files open in the directory being removed.
  prefs.close();
  std::filesystem::remove_all(dir);
}

}  // namespace
