// Names and values from outside (a scene file, a script, a server's reply)
// echoed in an error line. A line quotes at most kQuoteLimit characters of
// each: a longer one is cut with "…" and its full length follows, so a
// megabyte of junk in a file makes a line of a few hundred characters.
// Control characters are written as escapes (\n, \t, \x1b), so whatever the
// input holds the error stays on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Characters (UTF-8 code points) of one name or value that a line quotes.
constexpr size_t kQuoteLimit = 200;

// The text in quote marks: "text", or "its first 200 characters…" (1048576 characters).
std::string quoteText(std::string_view text, char mark = '"');
// The text without marks: text, or its first 200 characters… (1048576 characters).
std::string clipText(std::string_view text);

}  // namespace engine
