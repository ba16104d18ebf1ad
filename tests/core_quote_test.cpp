// Quoting names and values from outside in error lines: at most 200
// characters of each, cut on a character, with "…" and the full length, and
// control characters escaped so a line stays one line.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Quote.h"

namespace {

using engine::clipText;
using engine::quoteText;

TEST(Quote, LongTextIsCutAt200CharactersWithItsLength) {
  const std::string e = "\xC3\xA9";         // é, two bytes
  const std::string ellipsis = "\xE2\x80\xA6";
  const struct {
    std::string text;
    std::string quoted;  // quoteText(text)
  } cases[] = {
      {"", "\"\""},
      {"shfit", "\"shfit\""},
      {std::string(200, 'a'), "\"" + std::string(200, 'a') + "\""},
      {std::string(201, 'a'), "\"" + std::string(200, 'a') + ellipsis + "\" (201 characters)"},
      {std::string(1 << 20, 'a'), "\"" + std::string(200, 'a') + ellipsis + "\" (1048576 characters)"},
      // Characters, not bytes: 300 é are 600 bytes; the cut falls between two of them.
      {[&] { std::string s; for (int i = 0; i < 300; ++i) s += e; return s; }(),
       [&] { std::string s = "\""; for (int i = 0; i < 200; ++i) s += e; return s + ellipsis + "\" (300 characters)"; }()},
      // A line break, a tab, an escape byte and DEL are written as escapes.
      {"a\nb\tc\x1b" "d\x7f", "\"a\\nb\\tc\\x1bd\\x7f\""},
      // Bytes that continue no character count one each and are escaped.
      {std::string(1000, '\x80'),
       [] { std::string s = "\""; for (int i = 0; i < 200; ++i) s += "\\x80"; return s + "\xE2\x80\xA6\" (1000 characters)"; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(quoteText(c.text), c.quoted);
    // The unquoted form is the same without the marks.
    std::string bare = c.quoted;
    bare.erase(0, 1);
    bare.erase(bare.find('"'), 1);
    EXPECT_EQ(clipText(c.text), bare);
  }
  EXPECT_EQ(quoteText("Root/Bike", '\''), "'Root/Bike'");
}

}  // namespace
