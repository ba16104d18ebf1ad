/*
 * Turns JSON text into a tree and reports library exceptions as a message. Both public functions
 * share one template, which scans bracket depth before it parses. The text "null" also yields a
 * null tree, so an empty error is what marks success.
 */
#include "engine/core/JsonText.h"

namespace engine {

namespace {

// False (with the error set) when arrays and objects nest deeper than the limit.
bool nestingWithinLimit(const std::string& text, std::string& error) {
  error.clear();
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and brackets after it stay
      // uncounted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) {
        error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
        return false;
      }
    } else if (c == ']' || c == '}') {
      // Can drop below zero on stray closers; the parser then rejects the text.
      --depth;
    }
  }
  return true;
}

template <class Json>
Json parseChecked(const std::string& text, std::string& error) {
  if (!nestingWithinLimit(text, error)) return nullptr;
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("bad JSON: ") + e.what();
  }
  return nullptr;
}

}  // namespace

nlohmann::json parseJsonText(const std::string& text, std::string& error) {
  return parseChecked<nlohmann::json>(text, error);
}

nlohmann::ordered_json parseOrderedJsonText(const std::string& text, std::string& error) {
  return parseChecked<nlohmann::ordered_json>(text, error);
}

}  // namespace engine
