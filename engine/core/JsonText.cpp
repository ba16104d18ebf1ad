#include "engine/core/JsonText.h"

namespace engine {

nlohmann::json parseJsonText(const std::string& text, std::string& error) {
  error.clear();
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) {
        error = "bad JSON: nested deeper than " + std::to_string(kMaxJsonNesting) + " levels";
        return nullptr;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = std::string("bad JSON: ") + e.what();
  }
  return nullptr;
}

}  // namespace engine
