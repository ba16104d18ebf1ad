#include "engine/ui/Text.h"

#include "engine/core/Reflect.h"

REDLINE_ENUM_NAMES(engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                   {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})

REDLINE_ENUM_NAMES(engine::UiFont, {"Sans", 0}, {"Display", 1})

namespace engine {

void Text::reflect(Reflector& r) {
  reflectGraphic(r);
  r.field("text", text);
  r.field("fontSize", fontSize);
  r.field("alignment", alignment);
  r.field("bold", bold);
  r.field("font", font);
  r.field("wrap", wrap);
}

std::vector<std::string> layoutLines(const std::string& text, float maxWidth,
                                     const std::function<float(const std::string&)>& measure) {
  std::vector<std::string> out;
  size_t start = 0;
  // Runs one step past the end so the last paragraph is handled too; empty text therefore gives
  // one empty line.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != '\n') continue;
    const std::string para = text.substr(start, i - start);
    start = i + 1;
    if (maxWidth <= 0 || measure(para) <= maxWidth) {
      out.push_back(para);
      continue;
    }
    std::string line;
    size_t w = 0;
    while (w < para.size()) {
      while (w < para.size() && para[w] == ' ') ++w;
      size_t e = para.find(' ', w);
      if (e == std::string::npos) e = para.size();
      // Only trailing spaces were left.
      if (e == w) break;
      const std::string word = para.substr(w, e - w);
      const std::string tryLine = line.empty() ? word : line + " " + word;
      // At 10 px a character and a width of 50, "ab cd ef" gives "ab cd" and "ef". An empty line
      // takes its word unmeasured, so an overlong word stays whole and no blank line precedes it.
      if (!line.empty() && measure(tryLine) > maxWidth) {
        out.push_back(line);
        line = word;
      } else {
        line = tryLine;
      }
      w = e;
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace engine
