// Reading JSON text from files the game does not control (scenes, prefabs,
// input scripts): every error of the JSON library comes back as one message.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace engine {

// Arrays and objects nested deeper than this are refused before parsing: the
// parsed tree is later copied, merged and printed recursively. Real files stay below 20.
inline constexpr int kMaxJsonNesting = 100;

// Parses `text`. On failure returns null and sets `error` to "bad JSON: ..."
// (bad syntax, a number beyond a double such as 1e999, nesting too deep).
nlohmann::json parseJsonText(const std::string& text, std::string& error);
// The same keeping the members of each object in the order of the text.
nlohmann::ordered_json parseOrderedJsonText(const std::string& text, std::string& error);

// Reads the plain JSON that the game's files are written in straight into a
// tree, several times faster than the library's parser. False, with `out`
// unspecified, for anything it does not take: any fault, a \u escape, bytes
// beyond ASCII in a string, an integer beyond 64 bits, a number a double cannot
// hold, nesting deeper than kMaxJsonNesting. The caller then parses with the
// library, which also words the fault. What it takes it reads as the library
// does: the same values of the same number types, the last of a repeated key.
bool parseJsonQuick(std::string_view text, nlohmann::json& out);
// The same for the entries of a list without its brackets ("1, {...}, 3"); an
// empty or blank text is an empty list.
bool parseJsonItemsQuick(std::string_view items, nlohmann::json& list);

}  // namespace engine
