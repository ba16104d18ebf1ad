// The quick JSON reader: what it takes it reads exactly as the library does,
// and what it does not take falls to the library.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/JsonText.h"

namespace {

using engine::parseJsonItemsQuick;
using engine::parseJsonQuick;
using nlohmann::json;

// Equal trees with equal types: the library's == takes 1 and 1.0 (and signed and unsigned 5) as equal.
::testing::AssertionResult sameTree(const json& a, const json& b, const std::string& at = "") {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << "at '" << at << "': " << a.type_name() << " " << a.dump() << " against "
                                         << b.type_name() << " " << b.dump();
  if (a.is_object()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "at '" << at << "': member counts differ";
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!b.contains(it.key())) return ::testing::AssertionFailure() << "at '" << at << "': no " << it.key();
      if (auto r = sameTree(it.value(), b.at(it.key()), at + "." + it.key()); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "at '" << at << "': lengths differ";
    for (size_t i = 0; i < a.size(); ++i)
      if (auto r = sameTree(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    return ::testing::AssertionSuccess();
  }
  if (a.is_number_float() && std::signbit(a.get<double>()) != std::signbit(b.get<double>()))
    return ::testing::AssertionFailure() << "at '" << at << "': signs of zero differ";
  if (a != b) return ::testing::AssertionFailure() << "at '" << at << "': " << a.dump() << " against " << b.dump();
  return ::testing::AssertionSuccess();
}

TEST(QuickJson, ReadsWhatItTakesAsTheLibraryDoes) {
  const std::vector<std::string> texts = {
      R"({"name": "Ramp", "position": [1, -2.5, 3e2], "components": [{"type": "Box", "size": [1, 1, 1]}], "children": []})",
      " \t\r\n[ ] ",
      "{}",
      R"({"a": 1, "a": {"b": 2}})",  // a repeated key: the last stays
      R"(["\"\\\/\b\f\n\r\t", "", "plain", "a long string well beyond any small-string buffer"])",
      "[0, -0, 7, -7, 18446744073709551615, -9223372036854775808, 9223372036854775808]",
      "[0.5, -0.0, 1E3, 1e+3, 2.5e-3, 1.7976931348623157e308, 0.1, 123456789012345678901234567890.0]",
      "[true, false, null, [[[]]], {\"x\": {\"y\": {}}}]",
      "42",
      "\"alone\"",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    json quick;
    ASSERT_TRUE(parseJsonQuick(text, quick));
    EXPECT_TRUE(sameTree(quick, json::parse(text)));
  }
  // Numbers at the bottom of a double's range: taken or left, never read otherwise.
  for (const char* text : {"[1e-400]", "[4.9e-324]", "[2.2250738585072011e-308]"}) {
    SCOPED_TRACE(text);
    json quick;
    if (parseJsonQuick(text, quick)) {
      EXPECT_TRUE(sameTree(quick, json::parse(text)));
    }
  }
}

TEST(QuickJson, RefusesFaultsAndLeavesTheRestToTheLibrary) {
  // Faults the library refuses as well.
  const std::vector<std::string> faults = {
      "", "   ", "01", "1.", ".5", "-", "+1", "1e", "1e+", "[1,]", "[,1]", "{\"a\": 1,}", "{\"a\" 1}", "{a: 1}",
      "[1 2]", "[1] x", "tru", "nul", "\"open", "\"a\nb\"", "\"\\x\"", "[1e999]", "{\"a\": [}", "[\"\\\"]",
  };
  for (const std::string& text : faults) {
    SCOPED_TRACE(text);
    json quick;
    EXPECT_FALSE(parseJsonQuick(text, quick));
    EXPECT_FALSE(json::accept(text));
  }
  // Good JSON the quick reader does not take: the library reads it, through parseJsonText.
  const std::vector<std::string> others = {
      "\"\\u00e9t\\u00e9\"", "\"\xc3\xa9t\xc3\xa9\"", "18446744073709551616", "[1e-400]", "\xef\xbb\xbf[1]",
      std::string(101, '[') + std::string(101, ']'),
  };
  for (const std::string& text : others) {
    SCOPED_TRACE(text);
    json quick;
    EXPECT_FALSE(parseJsonQuick(text, quick));
    std::string error;
    const json read = engine::parseJsonText(text, error);
    if (text[0] == '[' && text.size() > 200) {
      EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;  // refused before parsing
    } else {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(sameTree(read, json::parse(text)));
    }
  }
}

TEST(QuickJson, ReadsTheEntriesOfAListWithoutItsBrackets) {
  json list;
  ASSERT_TRUE(parseJsonItemsQuick(R"( 1 , {"a": [2, "x"]},"three" )", list));
  EXPECT_TRUE(sameTree(list, json::parse(R"([1, {"a": [2, "x"]}, "three"])")));
  for (const char* empty : {"", " \n "}) {
    ASSERT_TRUE(parseJsonItemsQuick(empty, list));
    EXPECT_TRUE(sameTree(list, json::array()));
  }
  for (const char* fault : {"1,", ",1", "1 2", "1]", "[1"}) {
    SCOPED_TRACE(fault);
    EXPECT_FALSE(parseJsonItemsQuick(fault, list));
  }
}

}  // namespace
