#include "engine/ui/gl/GlUiRenderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPointerRouter.h"

namespace engine::gl {

namespace {

// Positions arrive in screen px with y down and are turned over for clip space: on an 800 x 600
// screen (0, 0) becomes (-1, 1) and (800, 600) becomes (1, -1).
const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";
// A font atlas has only a red channel, which holds glyph coverage. uAlphaFromRed turns it into the
// alpha of a white texel, so the vertex colour alone colours the text.
const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaFromRed;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  if (uAlphaFromRed != 0) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = t * vColor;
}
)";

}  // namespace

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
  for (auto& [face, tex] : fontTextures_)
    if (tex) glDeleteTextures(1, &tex);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
}

GLuint UiRenderer::fontTexture(const FontFace& face) {
  for (const auto& [f, tex] : fontTextures_)
    if (f == &face) return tex;
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontFace::kAtlasSize, FontFace::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               face.atlas().data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  fontTextures_.emplace_back(&face, tex);
  return tex;
}

bool UiRenderer::init(Textures& textures, std::string& error) {
  textures_ = &textures;
  if (!shader_.build(kUiVs, kUiFs, error)) return false;
  for (bool bold : {false, true}) {
    const FontFace& f = FontFace::get(UiFont::Sans, bold);
    if (!f.ok()) {
      error = "cannot read font " + f.file();
      return false;
    }
  }
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

// Takes the corners in order around the quad and splits them into triangles 0-1-2 and 0-2-3.
void UiRenderer::quad(const Vector2 p[4], const Vector2 uv[4], const Color& c) {
  for (int i : {0, 1, 2, 0, 2, 3}) verts_.push_back({p[i].x, p[i].y, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a});
}

// Expects the shader and vertex array that draw() has bound. An empty batch returns early and
// costs no draw call, so callers need not check.
void UiRenderer::flush(GLuint texture, bool alphaFromRed) {
  if (verts_.empty()) return;
  shader_.set("uAlphaFromRed", alphaFromRed ? 1 : 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, verts_.size() * sizeof(Vertex), verts_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts_.size()));
  drawCalls_++;
  verts_.clear();
}

void UiRenderer::drawImage(const Image& img, const UiRect& r, float scale, const Color& tint) {
  Color c{img.color.r * tint.r, img.color.g * tint.g, img.color.b * tint.b, img.color.a * tint.a};
  if (c.a <= 0) return;
  float fill = mathf::clamp01(img.fillAmount);
  auto toScreen = [&](float lx, float ly) { return r.toCanvas.apply({lx, ly}) * scale; };
  // A full radial image skips the fan and becomes the plain quad below, where neither trimming
  // branch applies.
  if (img.fillMethod == FillMethod::Radial360 && fill < 1) {
    if (fill <= 0) return;
    // A fan from the centre, clockwise from the top (anticlockwise when reversed).
    float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // Keeps the wedges at about 7.5 degrees or less: fill 0.5 gives 24 of them over 180 degrees.
    int steps = std::max(2, static_cast<int>(std::ceil(fill * 48)));
    Vector2 centre = toScreen(cx, cy);
    for (int i = 0; i < steps; ++i) {
      float a0 = fill * 2 * kPi * i / steps, a1 = fill * 2 * kPi * (i + 1) / steps;
      float dir = img.fillReversed ? -1.0f : 1.0f;
      auto edge = [&](float a) {
        // Angle 0 points up. Dividing by the larger component pushes the ray out to the border: at
        // 45 degrees both are 0.707, k is 1.414 and the result is (1, 0), the top right corner.
        // The result is a fraction of the rectangle, so it serves as uv as well.
        float ex = std::sin(a) * dir, ey = -std::cos(a);
        // Out to the rectangle's border along the ray.
        float k = 1 / std::max(std::fabs(ex), std::fabs(ey));
        return Vector2{0.5f + 0.5f * ex * k, 0.5f + 0.5f * ey * k};
      };
      Vector2 e0 = edge(a0), e1 = edge(a1);
      // The centre is given twice, which makes quad()'s second triangle empty and leaves one
      // wedge.
      Vector2 p[4] = {centre, toScreen(r.x + e0.x * r.width, r.y + e0.y * r.height),
                      toScreen(r.x + e1.x * r.width, r.y + e1.y * r.height), centre};
      Vector2 uv[4] = {{0.5f, 0.5f}, {e0.x, e0.y}, {e1.x, e1.y}, {0.5f, 0.5f}};
      quad(p, uv, c);
    }
    return;
  }
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  // Trims uv and position by the same fractions, so the picture is cut off and not squeezed.
  // Horizontal reversed at 0.25 gives u0 = 0.75, the right quarter; vertical fills from the bottom
  // unless reversed.
  if (img.fillMethod == FillMethod::Horizontal) {
    if (img.fillReversed) u0 = 1 - fill;
    else u1 = fill;
  } else if (img.fillMethod == FillMethod::Vertical) {
    if (img.fillReversed) v1 = fill;
    else v0 = 1 - fill;
  }
  if (u1 <= u0 || v1 <= v0) return;
  float x0 = r.x + u0 * r.width, x1 = r.x + u1 * r.width, y0 = r.y + v0 * r.height, y1 = r.y + v1 * r.height;
  Vector2 p[4] = {toScreen(x0, y0), toScreen(x1, y0), toScreen(x1, y1), toScreen(x0, y1)};
  Vector2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  quad(p, uv, c);
}

void UiRenderer::nineSlice(const UiRect& r, float x0, float y0, float x1, float y1, float corner, float scale,
                           const Color& c) {
  corner = std::max(0.0f, std::min({corner, (x1 - x0) / 2, (y1 - y0) / 2}));
  const float xs[4] = {x0, x0 + corner, x1 - corner, x1}, ys[4] = {y0, y0 + corner, y1 - corner, y1};
  const float us[4] = {0, 0.5f, 0.5f, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      Vector2 p[4] = {r.toCanvas.apply({xs[i], ys[j]}) * scale, r.toCanvas.apply({xs[i + 1], ys[j]}) * scale,
                      r.toCanvas.apply({xs[i + 1], ys[j + 1]}) * scale, r.toCanvas.apply({xs[i], ys[j + 1]}) * scale};
      Vector2 uv[4] = {{us[i], us[j]}, {us[i + 1], us[j]}, {us[i + 1], us[j + 1]}, {us[i], us[j + 1]}};
      quad(p, uv, c);
    }
}

float UiRenderer::lineWidth(const std::string& text, float size, bool bold) const {
  return FontFace::get(UiFont::Sans, bold).lineWidth(text, size);
}

void UiRenderer::drawText(const Text& t, const UiRect& r, float scale) {
  const FontFace& f = t.face();
  if (!f.ok() || t.text.empty() || t.color.a <= 0) return;
  const float k = t.fontSize / FontFace::kBakeSize;
  const float lineH = f.lineHeight(t.fontSize);
  const std::vector<std::string> lines = layoutLines(
      t.text, t.wrap ? r.width : 0, [&](const std::string& line) { return f.lineWidth(line, t.fontSize); });
  int align = static_cast<int>(t.alignment);
  int hAlign = align % 3, vAlign = align / 3;
  float total = lineH * lines.size();
  float top = r.y + (vAlign == 0 ? 0 : vAlign == 1 ? (r.height - total) / 2 : r.height - total);
  for (size_t li = 0; li < lines.size(); ++li) {
    float w = f.lineWidth(lines[li], t.fontSize);
    float x = r.x + (hAlign == 0 ? 0 : hAlign == 1 ? (r.width - w) / 2 : r.width - w);
    float baseline = top + li * lineH + f.ascent(t.fontSize);
    for (uint32_t cp : decodeUtf8(lines[li])) {
      const FontFace::Glyph& g = f.glyph(cp);
      if (g.x1 > g.x0) {
        float gx0 = x + g.xoff * k, gy0 = baseline + g.yoff * k;
        float gx1 = gx0 + (g.x1 - g.x0) * k, gy1 = gy0 + (g.y1 - g.y0) * k;
        Vector2 p[4] = {r.toCanvas.apply({gx0, gy0}) * scale, r.toCanvas.apply({gx1, gy0}) * scale,
                        r.toCanvas.apply({gx1, gy1}) * scale, r.toCanvas.apply({gx0, gy1}) * scale};
        float s = 1.0f / FontFace::kAtlasSize;
        Vector2 uv[4] = {{g.x0 * s, g.y0 * s}, {g.x1 * s, g.y0 * s}, {g.x1 * s, g.y1 * s}, {g.x0 * s, g.y1 * s}};
        quad(p, uv, t.color);
      }
      x += g.advance * k;
    }
  }
}

void UiRenderer::draw(World& world, int width, int height) {
  width_ = width;
  height_ = height;
  drawCalls_ = 0;
  Canvas::setScreenSize(width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);
  shader_.use();
  shader_.set("uScreen", static_cast<float>(width), static_cast<float>(height));
  shader_.set("uTex", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  GLuint batchTex = 0;
  bool batchFont = false;
  auto use = [&](GLuint tex, bool font) {
    if (!verts_.empty() && (tex != batchTex || font != batchFont)) flush(batchTex, batchFont);
    batchTex = tex;
    batchFont = font;
  };
  const UiPointerRouter* router = world.findSystem<UiPointerRouter>();
  const GameObject* focused = router ? router->focused() : nullptr;
  UiClip activeClip;  // the scissor in force (off at first)
  auto useClip = [&](const UiClip& c, float scale) {
    if (c.on == activeClip.on && (!c.on || (c.minX == activeClip.minX && c.minY == activeClip.minY &&
                                             c.maxX == activeClip.maxX && c.maxY == activeClip.maxY)))
      return;
    flush(batchTex, batchFont);
    activeClip = c;
    if (!c.on) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    glEnable(GL_SCISSOR_TEST);
    const int x0 = static_cast<int>(std::floor(c.minX * scale)), x1 = static_cast<int>(std::ceil(c.maxX * scale));
    const int y0 = static_cast<int>(std::floor(c.minY * scale)), y1 = static_cast<int>(std::ceil(c.maxY * scale));
    glScissor(x0, height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
  };
  for (Canvas* canvas : canvasesInOrder(world)) {
    float scale = canvas->scaleFactor();
    for (const UiElement& e : layoutCanvas(*canvas)) {
      useClip(e.clip, scale);
      if (const Image* img = e.object->getComponent<Image>(); img && img->enabled()) {
        Color tint = Color::white();
        if (const Button* b = e.object->getComponent<Button>(); b && b->enabled()) tint = b->tint(e.object == focused);
        const UiRect& r = e.rect;
        if (img->shadow > 0 && img->color.a * tint.a > 0) {
          // A blurred dark copy a little larger and lower, under the image.
          use(textures_->get("soft"), false);
          const float k = img->shadow;
          nineSlice(r, r.x - k, r.y - k * 0.6f, r.x + r.width + k, r.y + r.height + k * 1.4f, img->cornerRadius + 2 * k,
                    scale, Color{0, 0, 0, 0.55f * img->color.a * tint.a});
        }
        if (img->cornerRadius > 0 && img->sprite.empty() && img->fillMethod != FillMethod::Radial360) {
          // A plain rounded rectangle: the disc's quarters at the corners, cut by a bar's fill.
          use(textures_->get("circle"), false);
          const Color c{img->color.r * tint.r, img->color.g * tint.g, img->color.b * tint.b, img->color.a * tint.a};
          const float fill = img->fillMethod == FillMethod::None ? 1.0f : mathf::clamp01(img->fillAmount);
          float x0 = r.x, x1 = r.x + r.width, y0 = r.y, y1 = r.y + r.height;
          if (img->fillMethod == FillMethod::Horizontal) {
            if (img->fillReversed) x0 = x1 - fill * r.width;
            else x1 = x0 + fill * r.width;
          } else if (img->fillMethod == FillMethod::Vertical) {
            if (img->fillReversed) y1 = y0 + fill * r.height;
            else y0 = y1 - fill * r.height;
          }
          if (c.a > 0 && fill > 0) nineSlice(r, x0, y0, x1, y1, img->cornerRadius, scale, c);
        } else {
          use(img->sprite.empty() ? textures_->white() : textures_->get(img->sprite), false);
          drawImage(*img, r, scale, tint);
        }
      }
      if (const Text* t = e.object->getComponent<Text>(); t && t->enabled()) {
        use(fontTexture(t->face()), true);
        drawText(*t, e.rect, scale);
      }
      if (e.object == focused) {
        // The focus highlight: a bright frame just outside the button.
        use(textures_->white(), false);
        const float k = 4;  // px of the reference
        const UiRect& r = e.rect;
        const float xs[4][4] = {{r.x - k, r.y - k, r.x + r.width + k, r.y},
                                {r.x - k, r.y + r.height, r.x + r.width + k, r.y + r.height + k},
                                {r.x - k, r.y, r.x, r.y + r.height},
                                {r.x + r.width, r.y, r.x + r.width + k, r.y + r.height}};
        for (const auto& q : xs) {
          Vector2 p[4] = {r.toCanvas.apply({q[0], q[1]}) * scale, r.toCanvas.apply({q[2], q[1]}) * scale,
                          r.toCanvas.apply({q[2], q[3]}) * scale, r.toCanvas.apply({q[0], q[3]}) * scale};
          Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
          quad(p, uv, Color{1.0f, 0.85f, 0.2f, 1});
        }
      }
    }
  }
  flush(batchTex, batchFont);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace engine::gl
