// Reading JSON text from files the game does not control (scenes, prefabs,
// input scripts): every error of the JSON library comes back as one message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// Arrays and objects nested deeper than this are refused before parsing: the
// parsed tree is later copied, merged and printed recursively. Real files stay below 20.
inline constexpr int kMaxJsonNesting = 100;

// Parses `text`. On failure returns null and sets `error` to "bad JSON: ..."
// (bad syntax, a number beyond a double such as 1e999, nesting too deep).
nlohmann::json parseJsonText(const std::string& text, std::string& error);
// The same keeping the members of each object in the order of the text.
nlohmann::ordered_json parseOrderedJsonText(const std::string& text, std::string& error);

}  // namespace engine
