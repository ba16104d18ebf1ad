#include "engine/ui/FontFace.h"

#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr char kSansDir[] = "/usr/share/fonts/truetype/dejavu/";
constexpr char kDisplayFile[] = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf";

}  // namespace

std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    uint32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back(cp);
    i += n;
  }
  return out;
}

bool FontFace::load(const std::string& file, std::string& error) {
  ok_ = false;
  file_ = file;
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    error = "cannot read font " + file;
    return false;
  }
  stbtt_fontinfo info;
  const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
    error = "not a font: " + file;
    return false;
  }
  atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  std::vector<stbtt_bakedchar> baked(kCount);
  const int rows = stbtt_BakeFontBitmap(data.data(), offset, kBakeSize, atlas_.data(), kAtlasSize, kAtlasSize,
                                        static_cast<int>(kFirst), static_cast<int>(kCount), baked.data());
  if (rows <= 0) {
    error = "font atlas too small for " + file;
    return false;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  ascent_ = ascent * s;
  descent_ = descent * s;
  glyphs_.clear();
  for (const auto& b : baked)
    glyphs_.push_back({float(b.x0), float(b.y0), float(b.x1), float(b.y1), b.xoff, b.yoff, b.xadvance});
  ok_ = true;
  return true;
}

const FontFace::Glyph& FontFace::glyph(uint32_t cp) const {
  if (cp < kFirst || cp >= kFirst + kCount) cp = '?';
  return glyphs_[cp - kFirst];
}

float FontFace::lineWidth(const std::string& text, float size) const {
  if (!ok_) return 0;
  float w = 0;
  for (uint32_t cp : decodeUtf8(text)) w += glyph(cp).advance;
  return w * size / kBakeSize;
}

const FontFace& FontFace::get(UiFont font, bool bold) {
  static FontFace faces[3];  // sans regular, sans bold, display
  static bool tried[3] = {false, false, false};
  const int sans = bold ? 1 : 0;
  const int i = font == UiFont::Display ? 2 : sans;
  if (!tried[i]) {
    tried[i] = true;
    std::string error;
    const std::string file = i == 2 ? std::string(kDisplayFile)
                                    : std::string(kSansDir) + (i == 1 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    if (!faces[i].load(file, error)) log_error("ui: " + error + (i == 2 ? "; titles use DejaVu Sans" : ""));
  }
  if (i == 2 && !faces[2].ok()) return get(UiFont::Sans, bold);
  return faces[i];
}

}  // namespace engine
