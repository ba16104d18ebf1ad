#include "engine/render/gl/GlScreenPasses.h"

#include <algorithm>

namespace engine::gl {

namespace {

const char* kScreenPassVs = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// What is brighter than the threshold, with a soft knee (no hard edge where
// the glow begins); read with a 2x2 box so the half-size target sees every pixel.
const char* kBloomBrightFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uTexel;
out vec4 fragColor;
void main() {
  vec3 c = 0.25 * (texture(uSrc, vUv + vec2(-0.5, -0.5) * uTexel).rgb + texture(uSrc, vUv + vec2(0.5, -0.5) * uTexel).rgb +
                   texture(uSrc, vUv + vec2(-0.5, 0.5) * uTexel).rgb + texture(uSrc, vUv + vec2(0.5, 0.5) * uTexel).rgb);
  float luma = dot(c, vec3(0.299, 0.587, 0.114));
  float k = smoothstep(0.72, 0.95, luma);
  fragColor = vec4(c * k, 1.0);
}
)";

const char* kBloomBlurFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
  const float w[5] = float[](0.227027, 0.194595, 0.121622, 0.054054, 0.016216);
  vec3 c = texture(uSrc, vUv).rgb * w[0];
  for (int i = 1; i < 5; ++i) {
    c += texture(uSrc, vUv + uStep * float(i)).rgb * w[i];
    c += texture(uSrc, vUv - uStep * float(i)).rgb * w[i];
  }
  fragColor = vec4(c, 1.0);
}
)";

// The picture plus its glow, the sum rolled off towards white instead of clipping.
const char* kBloomCombineFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform sampler2D uGlow;
uniform float uStrength;
out vec4 fragColor;
void main() {
  vec3 c = texture(uSrc, vUv).rgb;
  vec3 g = texture(uGlow, vUv).rgb * uStrength;
  fragColor = vec4(c + g * (1.0 - c), 1.0);
}
)";

// Edge smoothing: where the luma of a pixel's four neighbours differs by more
// than a threshold, the pixel is blended with samples taken along the edge
// (across the steepest gradient's perpendicular), by how strong the edge is.
const char* kEdgeSmoothFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uTexel;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 m = texture(uSrc, vUv).rgb;
  float lm = luma(m);
  float ln = luma(texture(uSrc, vUv + vec2(0.0, uTexel.y)).rgb);
  float ls = luma(texture(uSrc, vUv - vec2(0.0, uTexel.y)).rgb);
  float le = luma(texture(uSrc, vUv + vec2(uTexel.x, 0.0)).rgb);
  float lw = luma(texture(uSrc, vUv - vec2(uTexel.x, 0.0)).rgb);
  float lo = min(lm, min(min(ln, ls), min(le, lw)));
  float hi = max(lm, max(max(ln, ls), max(le, lw)));
  float range = hi - lo;
  if (range < max(0.0312, hi * 0.125)) {
    fragColor = vec4(m, 1.0);
    return;
  }
  // The edge runs across the larger of the two gradients.
  vec2 dir = vec2(-((ln + ls) - 2.0 * lm), (le + lw) - 2.0 * lm);
  dir = abs(dir.x) > abs(dir.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);
  vec2 along = dir * uTexel;
  vec3 a = texture(uSrc, vUv + along * 0.5).rgb + texture(uSrc, vUv - along * 0.5).rgb;
  vec3 b = texture(uSrc, vUv + along * 1.5).rgb + texture(uSrc, vUv - along * 1.5).rgb;
  vec3 across = 0.5 * (texture(uSrc, vUv + dir.yx * uTexel * 0.5).rgb + texture(uSrc, vUv - dir.yx * uTexel * 0.5).rgb);
  vec3 blended = 0.3 * (a * 0.5) + 0.2 * (b * 0.5) + 0.5 * across;
  float blend = clamp(range * 2.0, 0.0, 0.75);
  fragColor = vec4(mix(m, blended, blend), 1.0);
}
)";

}  // namespace

ScreenPasses::~ScreenPasses() {
  for (Half* t : {&a_, &b_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->color) glDeleteTextures(1, &t->color);
  }
}

bool ScreenPasses::init(std::string& error) {
  struct Program {
    Shader* s;
    const char* fs;
    const char* name;
  };
  for (const Program& p : {Program{&bright_, kBloomBrightFs, "bloom bright"}, Program{&blur_, kBloomBlurFs, "bloom blur"},
                           Program{&combine_, kBloomCombineFs, "bloom combine"}, Program{&fxaa_, kEdgeSmoothFs, "edge smoothing"}}) {
    std::string e;
    if (!p.s->build(kScreenPassVs, p.fs, e)) {
      error = std::string("shader ") + p.name + ": " + e;
      return false;
    }
  }
  return true;
}

void attachColorTarget(GLuint& fbo, GLuint& color, int w, int h) {
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!color) glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
}

void ScreenPasses::ensure(Half& t, int w, int h) {
  if (t.fbo && t.w == w && t.h == h) return;
  attachColorTarget(t.fbo, t.color, w, h);
  t.w = w;
  t.h = h;
}

void ScreenPasses::draw(GLuint emptyVao) {
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

int ScreenPasses::bloom(GLuint src, int w, int h, GLuint dstFbo, GLuint emptyVao) {
  const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
  ensure(a_, hw, hh);
  ensure(b_, hw, hh);
  glActiveTexture(GL_TEXTURE0);
  // The bright parts at half size.
  glBindFramebuffer(GL_FRAMEBUFFER, a_.fbo);
  glViewport(0, 0, hw, hh);
  bright_.use();
  bright_.set("uSrc", 0);
  bright_.set("uTexel", 1.0f / w, 1.0f / h);
  glBindTexture(GL_TEXTURE_2D, src);
  draw(emptyVao);
  // Blurred twice each way, wider the second time (about 30 px of the 720-line reference).
  int calls = 1;
  blur_.use();
  blur_.set("uSrc", 0);
  const float reach = h / 720.0f;
  for (float spread : {1.0f, 2.5f}) {
    glBindFramebuffer(GL_FRAMEBUFFER, b_.fbo);
    blur_.set("uStep", spread * reach / hw, 0.0f);
    glBindTexture(GL_TEXTURE_2D, a_.color);
    draw(emptyVao);
    glBindFramebuffer(GL_FRAMEBUFFER, a_.fbo);
    blur_.set("uStep", 0.0f, spread * reach / hh);
    glBindTexture(GL_TEXTURE_2D, b_.color);
    draw(emptyVao);
    calls += 2;
  }
  // Added back over the picture.
  glBindFramebuffer(GL_FRAMEBUFFER, dstFbo);
  glViewport(0, 0, w, h);
  combine_.use();
  combine_.set("uSrc", 0);
  combine_.set("uGlow", 1);
  combine_.set("uStrength", 0.9f);
  glBindTexture(GL_TEXTURE_2D, src);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, a_.color);
  draw(emptyVao);
  glActiveTexture(GL_TEXTURE0);
  return calls + 1;
}

int ScreenPasses::antialias(GLuint src, int w, int h, GLuint emptyVao) {
  fxaa_.use();
  fxaa_.set("uSrc", 0);
  fxaa_.set("uTexel", 1.0f / w, 1.0f / h);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src);
  draw(emptyVao);
  return 1;
}

}  // namespace engine::gl
