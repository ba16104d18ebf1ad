#include "engine/core/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdint>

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

// Recursive descent over the text; every value is read into its place in the tree.
class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool document(nlohmann::json& out) {
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    return p_ == end_;
  }

  bool items(nlohmann::json& list) {
    list = nlohmann::json::array();
    skipSpace();
    if (p_ == end_) return true;
    return sequence(*list.get_ptr<nlohmann::json::array_t*>(), 1) && p_ == end_;
  }

 private:
  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool value(nlohmann::json& out, int depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[': {
        if (depth + 1 > kMaxJsonNesting) return false;
        ++p_;
        out = nlohmann::json::array();
        auto& list = *out.get_ptr<nlohmann::json::array_t*>();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
          ++p_;
          return true;
        }
        if (!sequence(list, depth + 1) || p_ == end_ || *p_ != ']') return false;
        ++p_;
        return true;
      }
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out = std::move(s);
        return true;
      }
      case 't':
        return literal("true", out, true);
      case 'f':
        return literal("false", out, false);
      case 'n':
        return literal("null", out, nullptr);
      default:
        return number(out);
    }
  }

  // value (',' value)*, appended to `list`; stops before what follows.
  bool sequence(nlohmann::json::array_t& list, int depth) {
    for (;;) {
      list.emplace_back();
      if (!value(list.back(), depth)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ',') return true;
      ++p_;
      skipSpace();
    }
  }

  bool object(nlohmann::json& out, int depth) {
    if (depth > kMaxJsonNesting) return false;
    ++p_;
    out = nlohmann::json::object();
    auto& members = *out.get_ptr<nlohmann::json::object_t*>();
    skipSpace();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    std::string key;
    for (;;) {
      if (p_ == end_ || *p_ != '"' || !string(key)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skipSpace();
      nlohmann::json& slot = members[std::move(key)];
      key.clear();
      if (!value(slot, depth)) return false;  // a repeated key: the last value stays, as in the library
      skipSpace();
      if (p_ == end_) return false;
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      if (*p_ != ',') return false;
      ++p_;
      skipSpace();
    }
  }

  // A string at p_ (its opening quote); the plain run between escapes is copied at once.
  bool string(std::string& out) {
    ++p_;
    for (;;) {
      const char* run = p_;
      while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20 &&
             static_cast<unsigned char>(*p_) < 0x80)
        ++p_;
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      if (*p_ != '\\' || ++p_ == end_) return false;  // a control character or a byte beyond ASCII
      switch (*p_++) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;  // \u and anything unknown
      }
    }
  }

  template <class T>
  bool literal(std::string_view word, nlohmann::json& out, T v) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    out = v;
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, read as the library reads it:
  // unsigned when it has neither sign, fraction nor exponent, signed with a
  // minus alone, a double otherwise.
  bool number(nlohmann::json& out) {
    const char* start = p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ != from;
    };
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    if (*p_ == '0') ++p_;
    else if (!digits()) return false;
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!digits()) return false;
      integer = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!digits()) return false;
      integer = false;
    }
    if (integer && !negative) {
      uint64_t v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_) return false;
      out = v;
    } else if (integer) {
      int64_t v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_) return false;
      out = v;
    } else {
      double v = 0;
      auto [at, ec] = std::from_chars(start, p_, v);
      if (ec != std::errc() || at != p_ || !std::isfinite(v)) return false;
      out = v;
    }
    return true;
  }

  const char* p_;          // the next character
  const char* const end_;  // one past the text
};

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
  error.clear();
  nlohmann::json j;
  if (parseJsonQuick(text, j)) return j;
  return parseChecked<nlohmann::json>(text, error);
}

nlohmann::ordered_json parseOrderedJsonText(const std::string& text, std::string& error) {
  return parseChecked<nlohmann::ordered_json>(text, error);
}

bool parseJsonQuick(std::string_view text, nlohmann::json& out) { return QuickReader(text).document(out); }

bool parseJsonItemsQuick(std::string_view items, nlohmann::json& list) { return QuickReader(items).items(list); }

}  // namespace engine
