#include "engine/core/Quote.h"

namespace engine {

namespace {

// The first kQuoteLimit characters with control bytes escaped; `characters`
// is set to the length of the whole text. A byte that continues no character
// (a stray 0x80..0xBF) counts as one and is escaped too.
std::string head(std::string_view text, size_t& characters) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  characters = 0;
  size_t pending = 0;  // continuation bytes the current character still has
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool continues = pending > 0 && (c & 0xC0) == 0x80;
    if (continues) {
      --pending;
    } else {
      ++characters;
      pending = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    }
    if (characters > kQuoteLimit) continue;  // only counted from here on
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f || (!continues && (c & 0xC0) == 0x80)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string tail(size_t characters) {
  return characters > kQuoteLimit ? " (" + std::to_string(characters) + " characters)" : std::string();
}

}  // namespace

std::string quoteText(std::string_view text, char mark) {
  size_t n = 0;
  std::string out(1, mark);
  out += head(text, n);
  if (n > kQuoteLimit) out += "\xE2\x80\xA6";  // …
  out += mark;
  return out + tail(n);
}

std::string clipText(std::string_view text) {
  size_t n = 0;
  std::string out = head(text, n);
  if (n > kQuoteLimit) out += "\xE2\x80\xA6";
  return out + tail(n);
}

}  // namespace engine
