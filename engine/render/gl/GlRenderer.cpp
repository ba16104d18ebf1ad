#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorSpace.h"
#include "engine/render/DynamicMesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/gl/GlLightingGlsl.h"

namespace engine::gl {

namespace {

const char* kLitVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec3 aTangent;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform mat3 uNormalMat;
uniform float uWaveHeight;
uniform float uTime;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vTangent;
out vec4 vColor;
out vec2 vUv;
out vec4 vShadow;
// Four Gerstner waves (world x z direction, wavelength m, share of the height):
// the surface's points move in circles, crests sharpen, troughs flatten.
const vec4 kWaves[4] = vec4[](vec4(1.0, 0.3, 23.0, 0.42), vec4(-0.4, 1.0, 13.0, 0.28),
                              vec4(0.7, -0.8, 7.5, 0.18), vec4(-0.9, -0.2, 4.1, 0.12));
void gerstner(inout vec3 p, out vec3 n) {
  vec3 tangentX = vec3(1.0, 0.0, 0.0), tangentZ = vec3(0.0, 0.0, 1.0);
  vec3 offset = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    vec2 d = normalize(kWaves[i].xy);
    float k = 6.2831853 / kWaves[i].z;
    float a = uWaveHeight * 0.5 * kWaves[i].w;
    float c = sqrt(9.81 / k);  // deep-water speed
    float f = k * (dot(d, p.xz) - c * uTime);
    float q = 0.6;             // steepness: < 1 keeps crests from folding over
    offset += vec3(d.x * q * a * cos(f), a * sin(f), d.y * q * a * cos(f));
    tangentX += vec3(-d.x * d.x * q * a * k * sin(f), d.x * a * k * cos(f), -d.x * d.y * q * a * k * sin(f));
    tangentZ += vec3(-d.x * d.y * q * a * k * sin(f), d.y * a * k * cos(f), -d.y * d.y * q * a * k * sin(f));
  }
  p += offset;
  n = normalize(cross(tangentZ, tangentX));
}

void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vNormal = uNormalMat * aNormal;
  if (uWaveHeight > 0.0) gerstner(w.xyz, vNormal);
  vWorld = w.xyz;
  vTangent = mat3(uModel) * aTangent;
  vColor = vec4(srgbToLinear(aColor.rgb), aColor.a);
  vUv = aUv;
  vShadow = uShadowMatrix * w;
  gl_Position = uViewProj * w;
}
)";

// Lit in linear light: colours and colour textures arrive linear (uniforms
// converted on the CPU, textures read as sRGB), the sky lights from above and
// the ground from below, the sun with its shadow; the sum is exposed, fogged
// into the sky, tone mapped and encoded to sRGB. Unlit surfaces skip the tone
// curve and show their colour as authored.
const char* kLitFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vTangent;
in vec4 vColor;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform sampler2D uEmissionTex;
uniform sampler2D uNormalTex;
uniform int uHasNormalTex;
uniform float uNormalScale;
uniform float uMetallic;
uniform float uRoughness;
uniform float uAlphaCutoff;
uniform vec2 uTexScale;
uniform int uUnlit;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[8];
uniform vec3 uPointColor[8];
uniform int uShadows;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uExposure;
uniform int uWater;
uniform float uTime;
out vec4 fragColor;

float shadowFactor(vec3 n);
float ripple(vec2 p) { return sin(p.x) * sin(p.y * 1.3 + p.x * 0.4); }

// Water: the sky mirrored by Fresnel's law over the depth's colour, the sun's
// glitter, and foam where the vertex alpha (the shore's and the piers' nearness) is low.
vec3 water(vec3 deep, float foamShare) {
  vec3 n = normalize(vNormal);
  // Small ripples over the waves, drifting.
  vec2 q = vWorld.xz * 1.7 + vec2(uTime * 0.9, uTime * 0.6);
  n = normalize(n + 0.06 * vec3(ripple(q), 0.0, ripple(q.yx * 1.3 + 2.0)));
  vec3 v = normalize(uCameraPos - vWorld);
  float cosv = max(dot(n, v), 0.0);
  float fresnel = 0.02 + 0.98 * pow(1.0 - cosv, 5.0);
  vec3 r = reflect(-v, n);
  vec3 sky = skyGlow(vec3(r.x, max(r.y, 0.02), r.z));
  float shadow = shadowFactor(n);
  vec3 body = deep * (mix(uGroundAmbient, uSkyAmbient, 0.8) + uSunColor * max(dot(n, -uSunDir), 0.0) * 0.35 * shadow);
  vec3 rgb = mix(body, sky, fresnel);
  rgb += uSunColor * pow(max(dot(r, -uSunDir), 0.0), 600.0) * 6.0 * shadow;
  // Foam: broken, moving patches, thicker right at the edge.
  float pattern = 0.5 + 0.5 * ripple(vWorld.xz * 0.9 + vec2(uTime * 0.4, -uTime * 0.3));
  float foam = smoothstep(0.45, 0.85, (1.0 - foamShare) * (0.5 + 0.7 * pattern));
  vec3 foamLight = mix(uGroundAmbient, uSkyAmbient, 0.9) + uSunColor * max(-uSunDir.y, 0.0) * shadow;
  return mix(rgb, vec3(0.9) * foamLight, foam);
}

float shadowFactor(vec3 n) {
  if (uShadows == 0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - clamp(dot(n, -uSunDir), 0.0, 1.0));
  float lit = 0.0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
  return lit / 9.0;
}

void main() {
  vec2 uv = vUv * uTexScale;
  vec4 base = uColor * vColor * texture(uTex, uv);
  if (base.a < uAlphaCutoff) discard;
  vec3 rgb = base.rgb;
  if (uWater != 0) {
    rgb = water(uColor.rgb * texture(uTex, uv).rgb, vColor.a);
    fragColor = vec4(linearToSrgb(toneMap(applyFog(rgb, vWorld) * uExposure)), 1.0);
    return;
  }
  if (uUnlit == 0) {
    vec3 n = normalize(vNormal);
    if (uHasNormalTex != 0) {
      // Tangent-space map; the bitangent completes a frame of the same handedness as the mesh.
      vec3 t = normalize(vTangent - n * dot(n, vTangent));
      vec3 b = cross(n, t);
      vec3 m = texture(uNormalTex, uv).xyz * 2.0 - 1.0;
      m.xy *= uNormalScale;
      n = normalize(t * m.x + b * m.y + n * m.z);
    }
    if (!gl_FrontFacing) n = -n;
    float sunShadow = shadowFactor(n);
    vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    float sun = max(dot(n, -uSunDir), 0.0);
    light += uSunColor * sun * sunShadow;
    for (int i = 0; i < uPointCount; ++i) {
      vec3 d = uPointPos[i].xyz - vWorld;
      float dist = length(d);
      float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
      light += uPointColor[i] * k * k * max(dot(n, d / max(dist, 1e-4)), 0.0);
    }
    // Metals take their colour into the highlight and lose most of the diffuse;
    // a fully rough surface (the default) has no highlight at all.
    vec3 f0 = mix(vec3(0.04), base.rgb, uMetallic);
    float gloss = 1.0 - uRoughness * uRoughness;
    vec3 v = normalize(uCameraPos - vWorld);
    vec3 h = normalize(v - uSunDir);
    float shininess = mix(4.0, 512.0, gloss * gloss);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.0 * sun * sunShadow;
    float fresnel = pow(1.0 - max(dot(n, v), 0.0), 5.0);
    // What a glossy surface mirrors: the sky above, the ground's bounce below.
    vec3 r = reflect(-v, n);
    vec3 env = r.y >= 0.0 ? skyGradient(r) : uGroundAmbient;
    vec3 specular = (f0 + (1.0 - f0) * fresnel * gloss) * (uSunColor * highlight + env * gloss * 0.5) * gloss;
    rgb = rgb * light * (1.0 - uMetallic * 0.8) + specular;
  }
  rgb += uEmission * texture(uEmissionTex, uv).rgb;
  if (uUnlit == 0) {
    rgb = toneMap(applyFog(rgb, vWorld) * uExposure);
  } else {
    rgb = applyFog(rgb, vWorld);
  }
  fragColor = vec4(linearToSrgb(rgb), base.a);
}
)";

// Writes depth alone for the shadow map, so the position is the one attribute it reads from the
// mesh layout.
const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";
const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// A triangle covering the screen, with uv 0..1 on the visible part.
const char* kFullscreenVs = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The sky: its gradient, the sun's disc and halo, and a layer of drifting
// clouds (value noise on a plane above the world), exposed and tone mapped
// as the lit pass is.
const char* kSkyFs = R"(
in vec2 vUv;
uniform mat4 uInvViewProj;
uniform float uCloudCover;
uniform vec2 uCloudOffset;
uniform int uCloudOctaves;
uniform float uExposure;
out vec4 fragColor;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float valueNoise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float clouds(vec2 p) {
  float sum = 0.0, amp = 0.5;
  for (int i = 0; i < uCloudOctaves; ++i) {
    sum += valueNoise(p) * amp;
    p = mat2(1.6, 1.2, -1.2, 1.6) * p;
    amp *= 0.5;
  }
  return sum / (1.0 - 2.0 * amp);  // the octaves' weights add up to 1 - 2 amp
}
void main() {
  vec4 a = uInvViewProj * vec4(vUv * 2.0 - 1.0, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = skyGlow(dir);
  float s = dot(dir, -uSunDir);
  // The disc: 0.6 deg across the radius with a soft limb.
  float disc = smoothstep(0.99993, 0.99996, s);
  c += uSunColor * disc * 12.0;
  if (dir.y > 0.0 && uCloudCover > 0.0) {
    // Where the view meets a layer 1 km up, in units of 1 km.
    vec2 p = dir.xz / (dir.y + 0.06) + uCloudOffset;
    float n = clouds(p * 1.3);
    float d = smoothstep(1.0 - uCloudCover - 0.12, 1.0 - uCloudCover + 0.25, n);
    d *= smoothstep(0.0, 0.18, dir.y);
    // Lit from the sun's side, greyer where thick; the sky shows through thin edges.
    float lit = 0.75 + 0.25 * max(s, 0.0);
    vec3 cloud = (uSunColor * 0.55 + uSkyTop * 0.6 + uSkyHorizon * 0.4) * lit * mix(1.0, 0.72, d * d);
    c = mix(c, cloud, d * 0.9);
  }
  fragColor = vec4(linearToSrgb(toneMap(c * uExposure)), 1.0);
}
)";

const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vUv = aUv;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
const char* kParticleFs = R"(
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
out vec4 fragColor;
void main() {
  float d = length(vUv * 2.0 - 1.0);
  float a = vColor.a * smoothstep(1.0, 0.4, d);
  if (a <= 0.002) discard;
  vec3 rgb = applyFog(srgbToLinear(vColor.rgb), vWorld);
  fragColor = vec4(linearToSrgb(rgb), a);
}
)";

// Reads world-space ends and a colour per vertex, in the 7-float layout of drawDebugLines().
const char* kLinesVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); }
)";
const char* kLinesFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Blurs along one axis; uStep picks the axis and spacing, so a full blur takes two passes with 9
// samples each instead of 81 in one. The centre weight plus twice the other four comes to 1, which
// keeps the brightness unchanged.
const char* kBlurFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
  const float w[5] = float[](0.227027, 0.194595, 0.121622, 0.054054, 0.016216);
  vec4 c = texture(uSrc, vUv) * w[0];
  for (int i = 1; i < 5; ++i) {
    c += texture(uSrc, vUv + uStep * float(i)) * w[i];
    c += texture(uSrc, vUv - uStep * float(i)) * w[i];
  }
  fragColor = c;
}
)";

// For each pixel, looks up the source at a point turned about the centre. Dividing by uRadius
// makes the reach an ellipse, and the turn falls off with the square: with uAngle 40, a pixel half
// way out turns 40 * 0.25 = 10 degrees, and from the edge outwards nothing moves. uRadius must not
// be zero.
const char* kVortexFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uCenter;
uniform vec2 uRadius;
uniform float uAngle;
out vec4 fragColor;
void main() {
  vec2 d = (vUv - uCenter) / uRadius;
  float r = length(d);
  float k = clamp(1.0 - r, 0.0, 1.0);
  float a = radians(uAngle) * k * k;
  float c = cos(a), s = sin(a);
  vec2 t = vec2(c * d.x - s * d.y, s * d.x + c * d.y);
  fragColor = texture(uSrc, uCenter + t * uRadius);
}
)";

// The order matters: saturation mixes with the grey value first, contrast then stretches about
// 0.5, and brightness and tint scale last. With contrast 2, a channel of 0.75 becomes 0.25 * 2 +
// 0.5 = 1.
const char* kColorFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform float uSaturation;
uniform float uContrast;
uniform float uBrightness;
uniform vec3 uTint;
out vec4 fragColor;
void main() {
  vec3 c = texture(uSrc, vUv).rgb;
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  c = mix(vec3(grey), c, uSaturation);
  c = (c - 0.5) * uContrast + 0.5;
  c = c * uBrightness * uTint;
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Used as the last pass when there is no colour correction; alpha is forced to 1 whatever the
// source holds.
const char* kCopyFs = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uSrc, vUv).rgb, 1.0); }
)";

// ms of CPU time used by the calling thread so far.
double threadCpuMs() {
  // Time spent asleep or blocked does not count. 1 s and 500000000 ns give 1000 + 500 = 1500 ms.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

// The inverse transpose keeps normals at right angles to surfaces under uneven scale: a model
// stretched by 2 along x scales the x of its normals by 0.5. Lengths may change, so the lit shader
// normalizes again.
Matrix4 normalMatrix(const Matrix4& model) { return model.inverse().transposed(); }

// Shader `s` must be the program in use, since glUniform calls act on the current one.
void setNormalMat(Shader& s, const Matrix4& model) {
  Matrix4 n = normalMatrix(model);
  // Takes the upper 3 by 3 part, column by column; entries 3, 7 and 11 are the fourth row and are
  // left out. GL_FALSE below relies on this column order.
  float m3[9] = {n.m[0], n.m[1], n.m[2], n.m[4], n.m[5], n.m[6], n.m[8], n.m[9], n.m[10]};
  glUniformMatrix3fv(s.loc("uNormalMat"), 1, GL_FALSE, m3);
}

// The sky's colours and the sun in linear units, and the fog that fades into them.
void setSkyAndFog(Shader& s, const RenderFrame& f, const CameraView& cam) {
  const Color top = toLinear(f.skyTop), horizon = toLinear(f.skyHorizon);
  s.set("uSkyTop", top.r, top.g, top.b);
  s.set("uSkyHorizon", horizon.r, horizon.g, horizon.b);
  const Vector3 sd = f.sun.present ? f.sun.direction : Vector3(0, -1, 0);
  const float si = f.sun.present ? f.sun.intensity : 0;
  const Color sun = toLinear(f.sun.color);
  s.set("uSunDir", sd.x, sd.y, sd.z);
  s.set("uSunColor", sun.r * si, sun.g * si, sun.b * si);
  s.set("uCameraPos", cam.position.x, cam.position.y, cam.position.z);
  s.set("uFogMode", f.fog ? f.fogMode + 1 : 0);
  s.set("uFogFromSky", static_cast<CameraClear>(cam.clear) == CameraClear::Sky ? 1 : 0);
  const Color fog = toLinear(f.fogColor);
  s.set("uFogColor", fog.r, fog.g, fog.b);
  s.set("uFogParams", f.fogStart, f.fogEnd, f.fogDensity);
}

}  // namespace

Renderer::Renderer() = default;

// The GL context must still be current here. Handles that are 0 were not created and are skipped.
// release() resets the map's values without erasing entries, so the loop over meshes_ stays valid.
Renderer::~Renderer() {
  for (auto& [k, g] : meshes_) release(g);
  for (Target* t : {&scene_, &ping_, &pong_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->color) glDeleteTextures(1, &t->color);
    if (t->depth) glDeleteRenderbuffers(1, &t->depth);
  }
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (dynVao_) glDeleteVertexArrays(1, &dynVao_);
  if (dynVbo_) glDeleteBuffers(1, &dynVbo_);
}

bool Renderer::init(std::string& error) {
  struct Program {
    Shader* s;
    const char* vs;
    const char* fs;
    const char* name;
  };
  const std::string litVs = glslSource({kColorGlsl, kLitVs});
  const std::string litFs = glslSource({kColorGlsl, kSkyGlsl, kFogGlsl, kLitFs});
  const std::string skyFs = glslSource({kColorGlsl, kSkyGlsl, kSkyFs});
  const std::string particleFs = glslSource({kColorGlsl, kSkyGlsl, kFogGlsl, kParticleFs});
  Program programs[] = {
      {&lit_, litVs.c_str(), litFs.c_str(), "lit"},  {&depth_, kDepthVs, kDepthFs, "depth"},
      {&sky_, kFullscreenVs, skyFs.c_str(), "sky"},  {&particle_, kParticleVs, particleFs.c_str(), "particle"},
      {&lines_, kLinesVs, kLinesFs, "lines"},   {&blur_, kFullscreenVs, kBlurFs, "blur"},
      {&vortex_, kFullscreenVs, kVortexFs, "vortex"}, {&color_, kFullscreenVs, kColorFs, "colour"},
      {&copy_, kFullscreenVs, kCopyFs, "copy"},
  };
  for (auto& p : programs) {
    std::string e;
    if (!p.s->build(p.vs, p.fs, e)) {
      error = std::string("shader ") + p.name + ": " + e;
      return false;
    }
  }
  if (!passes_.init(error)) return false;
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &dynVao_);
  glGenBuffers(1, &dynVbo_);

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow framebuffer incomplete";
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  textures_.white();
  return true;
}

// Adds two vertices of 7 floats, position then colour. Lines are kept until the end of the next
// draw(), so they show in every camera of that frame and must be added again for the following
// one.
void Renderer::addDebugLine(const Vector3& a, const Vector3& b, const Color& c) {
  for (const Vector3& p : {a, b}) lineVerts_.insert(lineVerts_.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a});
}

// Resetting the whole entry clears the handles, owner and version too, so a second release does
// nothing and meshFor() sees a mesh that needs uploading.
void Renderer::release(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = GpuMesh{};
}

void Renderer::upload(GpuMesh& g, const MeshData& m) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  size_t n = m.vertices.size();
  scratch_.resize(n * 15);
  for (size_t i = 0; i < n; ++i) {
    float* v = &scratch_[i * 15];
    const Vector3& p = m.vertices[i];
    Vector3 nn = m.normals.size() == n ? m.normals[i] : Vector3::up();
    Color c = m.colors.size() == n ? m.colors[i] : Color::white();
    Vector2 uv = m.uvs.size() == n ? m.uvs[i] : Vector2{};
    v[0] = p.x; v[1] = p.y; v[2] = p.z;
    v[3] = nn.x; v[4] = nn.y; v[5] = nn.z;
    v[6] = c.r; v[7] = c.g; v[8] = c.b; v[9] = c.a;
    v[10] = uv.x; v[11] = uv.y;
    Vector3 t = m.tangents.size() == n ? m.tangents[i] : Vector3::right();
    v[12] = t.x; v[13] = t.y; v[14] = t.z;
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data(), GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.triangles.size() * sizeof(uint32_t), m.triangles.data(), GL_DYNAMIC_DRAW);
  const GLsizei stride = 15 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(10 * sizeof(float)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12 * sizeof(float)));
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(m.triangles.size());
  g.hasTangents = m.tangents.size() == n && n > 0;
  boundingSphere(m, g.centre, g.radius);
  stats_.meshUploads++;
}

// Finds the GPU copy for an item, uploading when it is absent or stale, and marks it as used this
// frame. An item without a dynamic mesh must have a shared one. The pointer leads into meshes_ and
// must not be kept past sweep().
Renderer::GpuMesh* Renderer::meshFor(const DrawItem& item) {
  if (item.dynamic) {
    GpuMesh& g = meshes_[item.dynamic];
    // The address alone does not prove it is the same mesh, as a new one can be allocated where a
    // dead one was. The life token tells them apart; the version tells whether the data of a
    // living mesh has changed.
    if (!g.vao || !g.owner || !g.owner->alive || g.version != item.dynamic->version()) {
      if (g.owner && !g.owner->alive) release(g);
      upload(g, item.dynamic->data());
      g.version = item.dynamic->version();
      g.owner = item.dynamic->lifeToken();
    }
    g.lastUsed = frameNo_;
    return &g;
  }
  GpuMesh& g = meshes_[item.mesh.get()];
  // An expired weak reference means the old mesh is gone and its address was reused. Shared meshes
  // have no version check, so changing their data after the upload has no effect here.
  if (!g.vao || g.shared.expired()) {
    if (g.vao) release(g);
    upload(g, *item.mesh);
    g.shared = item.mesh;
  }
  g.lastUsed = frameNo_;
  return &g;
}

// Needs an entry that has been through upload(), which sets the centre and radius.
bool Renderer::inside(const GpuMesh& g, const DrawItem& item, const Frustum& view) {
  Vector3 c;
  float r = 0;
  transformSphere(item.model, g.centre, g.radius, c, r);
  return view.intersectsSphere(c, r);
}

// Frees meshes whose source is gone and those not drawn for more than 600 frames. As draw() calls
// this every 120 frames, an idle mesh goes 601 to 720 frames after its last use. If it is still
// alive and drawn again, meshFor() uploads it anew.
void Renderer::sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    GpuMesh& g = it->second;
    bool dead = g.owner ? !g.owner->alive : g.shared.expired();
    if (dead || frameNo_ - g.lastUsed > 600) {
      release(g);
      // erase() returns the next entry, so the iterator is advanced by hand just in the other
      // branch.
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::ensureTarget(Target& t, int w, int h, bool withDepth) {
  if (t.fbo && t.w == w && t.h == h) return;
  attachColorTarget(t.fbo, t.color, w, h);
  if (withDepth) {
    if (!t.depth) glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  }
  t.w = w;
  t.h = h;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws with the program in use and the framebuffer bound by the caller. Vertices 0, 1 and 2 land
// at (-1, -1), (3, -1) and (-1, 3), so one triangle covers the whole viewport without a diagonal
// seam.
void Renderer::fullscreen() {
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  stats_.drawCalls++;
}

// Renders depth as seen from the sun and returns in shadowMatrix the transform from world space to
// map coordinates. It leaves its own framebuffer and viewport bound, which draw() replaces before
// the camera's passes.
void Renderer::drawShadowMap(const RenderFrame& f, const CameraView& cam, Matrix4& shadowMatrix) {
  // The map covers a box around the part of the scene just ahead of the camera.
  const float half = 45;
  Vector3 ahead = cam.rotation * Vector3::forward();
  // Without the height, the focus stays level with the camera, 45 * 0.6 = 27 units ahead, instead
  // of sinking into the ground when the camera looks down.
  ahead.y = 0;
  Vector3 focus = cam.position + ahead.normalized() * (half * 0.6f);
  Vector3 dir = f.sun.direction;
  // A look rotation needs an up vector that is not parallel to the direction, so a nearly vertical
  // sun uses forward instead.
  Quaternion rot = Quaternion::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up());
  // Snap the focus to whole texels so the shadow edges do not crawl as the camera moves.
  Matrix4 viewNoT = Matrix4::view(Vector3::zero(), rot);
  // Rounding is done in light space because the texels line up with the light's axes, not the
  // world's. If a texel were 0.1 units wide, x = 3.27 would become 3.2.
  Vector3 fl = viewNoT.transformPoint(focus);
  float texel = 2 * half / shadowSize_;
  fl.x = std::floor(fl.x / texel) * texel;
  fl.y = std::floor(fl.y / texel) * texel;
  Matrix4 lightView = Matrix4::view(Vector3::zero(), rot);
  // The view has no translation, so the box itself is placed around the snapped focus. It is 90
  // units wide and reaches 150 units both ways in depth, so that casters well outside the visible
  // area towards the sun still count.
  Matrix4 proj = Matrix4::orthographic(fl.x - half, fl.x + half, fl.y - half, fl.y + half, fl.z - 150, fl.z + 150);
  Matrix4 lightVP = proj * lightView;
  // Clip coordinates run from -1 to 1 but texture lookups and stored depths from 0 to 1: -1 * 0.5
  // + 0.5 = 0 and 1 * 0.5 + 0.5 = 1. Drawing the map uses lightVP without this step.
  Matrix4 bias;
  bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
  bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
  shadowMatrix = bias * lightVP;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  // Both sides cast, so open or thin meshes block the sun from either direction.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths slightly away from the sun so that surfaces do not shadow themselves. It
  // works together with the bias in the lit shader.
  glPolygonOffset(1.5f, 2.0f);
  depth_.use();
  depth_.set("uViewProj", lightVP);
  // Only casters inside the map's box; those sharing a mesh go one after another.
  const Frustum box = Frustum::fromMatrix(lightVP);
  order_.clear();
  for (size_t i = 0; i < f.items.size(); ++i) {
    const DrawItem& d = f.items[i];
    if (!d.castShadows || d.transparent) continue;
    GpuMesh* g = meshFor(d);
    if (!inside(*g, d, box)) {
      // Counted per pass, so an item outside both this box and the camera's view adds more than
      // one.
      stats_.culled++;
      continue;
    }
    order_.emplace_back(g->vao, i);
  }
  // Pairs sort by vertex array and then by item index, which lets the loop below skip repeated
  // binds.
  std::sort(order_.begin(), order_.end());
  GLuint bound = 0;
  for (const auto& [key, i] : order_) {
    const DrawItem& d = f.items[i];
    GpuMesh* g = meshFor(d);
    depth_.set("uModel", d.model);
    if (g->vao != bound) glBindVertexArray(bound = g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    stats_.drawCalls++;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::drawSky(const RenderFrame& f, const CameraView& cam) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  sky_.use();
  sky_.set("uInvViewProj", (cam.projection * cam.view).inverse());
  setSkyAndFog(sky_, f, cam);
  // The layer drifts with the wind; 1 unit is 1 km at the layer's height. Wrapped
  // so the noise's inputs stay small over long sessions.
  const double drift = std::fmod(f.time * f.cloudSpeed / 1000.0, 1000.0);
  sky_.set("uCloudOffset", static_cast<float>(drift), static_cast<float>(drift * 0.35));
  sky_.set("uCloudCover", f.cloudCover);
  sky_.set("uCloudOctaves", f.quality >= 2 ? 4 : 2);
  sky_.set("uExposure", f.exposure);
  fullscreen();
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void Renderer::drawItems(const RenderFrame& f, const CameraView& cam, const Matrix4& shadowMatrix, bool shadows) {
  lit_.use();
  lit_.set("uViewProj", cam.projection * cam.view);
  lit_.set("uShadowMatrix", shadowMatrix);
  const HemisphereAmbient amb = hemisphereAmbient(f);
  lit_.set("uSkyAmbient", amb.sky.r, amb.sky.g, amb.sky.b);
  lit_.set("uGroundAmbient", amb.ground.r, amb.ground.g, amb.ground.b);
  lit_.set("uExposure", f.exposure);
  // Wrapped hourly so the waves' phases keep their precision (the water jumps once an hour).
  lit_.set("uTime", static_cast<float>(std::fmod(f.time, 3600.0)));
  setSkyAndFog(lit_, f, cam);
  lit_.set("uTex", 0);
  lit_.set("uShadowMap", 1);
  lit_.set("uNormalTex", 2);
  lit_.set("uEmissionTex", 3);
  lit_.set("uShadowTexel", 1.0f / shadowSize_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE0);

  // The eight point lights nearest the camera.
  std::vector<const PointLightItem*> lights;
  for (const auto& l : f.pointLights) lights.push_back(&l);
  std::sort(lights.begin(), lights.end(), [&](const PointLightItem* a, const PointLightItem* b) {
    return (a->position - cam.position).sqrMagnitude() < (b->position - cam.position).sqrMagnitude();
  });
  int count = std::min<int>(static_cast<int>(lights.size()), 8);
  float pos[32], col[24];
  for (int i = 0; i < count; ++i) {
    const PointLightItem& l = *lights[i];
    pos[i * 4] = l.position.x;
    pos[i * 4 + 1] = l.position.y;
    pos[i * 4 + 2] = l.position.z;
    pos[i * 4 + 3] = std::max(l.range, 0.01f);
    const Color c = toLinear(l.color);
    col[i * 3] = c.r * l.intensity;
    col[i * 3 + 1] = c.g * l.intensity;
    col[i * 3 + 2] = c.b * l.intensity;
  }
  lit_.set("uPointCount", count);
  if (count) {
    glUniform4fv(lit_.loc("uPointPos"), count, pos);
    glUniform3fv(lit_.loc("uPointColor"), count, col);
  }

  // What the camera sees: opaque items grouped by texture and mesh, then the transparent ones in their order.
  const Frustum view = Frustum::fromMatrix(cam.projection * cam.view);
  order_.clear();
  for (size_t i = 0; i < f.items.size(); ++i) {
    const DrawItem& d = f.items[i];
    GpuMesh* g = meshFor(d);
    if (!inside(*g, d, view)) {
      stats_.culled++;
      continue;
    }
    const Material& m = *d.material;
    const uint64_t tex = m.mainTexture.empty() ? textures_.white() : textures_.getColor(m.mainTexture);
    order_.emplace_back(d.transparent ? (1ull << 63) | i : (tex << 32) | g->vao, i);
  }
  std::sort(order_.begin(), order_.end());

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);
  bool blending = false;
  bool extraBound = true;  // units 2 and 3 may hold another material's maps
  GLuint boundTex = 0, boundVao = 0;
  for (const auto& [key, i] : order_) {
    const DrawItem& d = f.items[i];
    if (d.transparent && !blending) {
      blending = true;
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -1.0f);
    }
    const Material& m = *d.material;
    const bool twoSided = d.dynamic || m.doubleSided;
    if (twoSided) glDisable(GL_CULL_FACE);
    GpuMesh* g = meshFor(d);
    lit_.set("uModel", d.model);
    setNormalMat(lit_, d.model);
    const Color c = toLinear(m.color), em = toLinear(m.emission);
    lit_.set("uColor", c.r, c.g, c.b, c.a);
    float e = m.getFloat("_EmissionIntensity", 1);
    lit_.set("uEmission", em.r * e, em.g * e, em.b * e);
    lit_.set("uUnlit", m.unlit ? 1 : 0);
    lit_.set("uWater", m.water ? 1 : 0);
    lit_.set("uWaveHeight", m.water && f.quality >= 2 ? m.waveHeight : 0.0f);
    lit_.set("uShadows", shadows && d.receiveShadows ? 1 : 0);
    lit_.set("uTexScale", m.textureScale.x, m.textureScale.y);
    lit_.set("uMetallic", m.metallic);
    lit_.set("uRoughness", m.roughness);
    lit_.set("uAlphaCutoff", m.alphaMode == AlphaMode::Mask ? m.alphaCutoff : -1.0f);
    // Normal and emission maps are rare: their units are bound only when a material has one.
    const bool normalMap = !m.normalTexture.empty() && g->hasTangents;
    lit_.set("uHasNormalTex", normalMap ? 1 : 0);
    lit_.set("uNormalScale", m.normalScale);
    if (normalMap || !m.emissionTexture.empty() || extraBound) {
      glActiveTexture(GL_TEXTURE2);
      glBindTexture(GL_TEXTURE_2D, normalMap ? textures_.get(m.normalTexture) : textures_.white());
      glActiveTexture(GL_TEXTURE3);
      glBindTexture(GL_TEXTURE_2D, m.emissionTexture.empty() ? textures_.white() : textures_.getColor(m.emissionTexture));
      glActiveTexture(GL_TEXTURE0);
      extraBound = normalMap || !m.emissionTexture.empty();
    }
    const GLuint tex = m.mainTexture.empty() ? textures_.white() : textures_.getColor(m.mainTexture);
    if (tex != boundTex) glBindTexture(GL_TEXTURE_2D, boundTex = tex);
    if (g->vao != boundVao) glBindVertexArray(boundVao = g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    stats_.drawCalls++;
    stats_.triangles += g->indexCount / 3;
    if (twoSided) glEnable(GL_CULL_FACE);
  }
  if (blending) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
}

void Renderer::drawParticles(const RenderFrame& f, const CameraView& cam) {
  if (f.particles.empty()) return;
  Vector3 right = cam.rotation * Vector3::right(), up = cam.rotation * Vector3::up();
  // Far particles first so blending reads right.
  struct P {
    const Particle* p;
    float d;
  };
  std::vector<P> all;
  for (const auto& b : f.particles)
    for (const Particle& p : b.system->particles()) all.push_back({&p, (p.position - cam.position).sqrMagnitude()});
  std::sort(all.begin(), all.end(), [](const P& a, const P& b) { return a.d > b.d; });
  scratch_.clear();
  scratch_.reserve(all.size() * 6 * 9);
  static const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  for (const P& e : all) {
    const Particle& p = *e.p;
    float h = p.size * 0.5f;
    for (const auto& c : corners) {
      Vector3 v = p.position + right * (c[0] * h) + up * (c[1] * h);
      scratch_.insert(scratch_.end(), {v.x, v.y, v.z, p.color.r, p.color.g, p.color.b, p.color.a, (c[0] + 1) * 0.5f,
                                       (c[1] + 1) * 0.5f});
    }
  }
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glBufferData(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data(), GL_STREAM_DRAW);
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(7 * sizeof(float)));
  particle_.use();
  particle_.set("uViewProj", cam.projection * cam.view);
  setSkyAndFog(particle_, f, cam);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(all.size() * 6));
  stats_.drawCalls++;
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Draws the collected lines without clearing them, since the next camera needs them too.
void Renderer::drawDebugLines(const CameraView& cam) {
  if (lineVerts_.empty()) return;
  glBindVertexArray(dynVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynVbo_);
  glBufferData(GL_ARRAY_BUFFER, lineVerts_.size() * sizeof(float), lineVerts_.data(), GL_STREAM_DRAW);
  const GLsizei stride = 7 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  // drawParticles() may have left uv enabled with its own stride; the line data has no uv, so that
  // pointer would no longer fit the buffer.
  glDisableVertexAttribArray(2);
  lines_.use();
  lines_.set("uViewProj", cam.projection * cam.view);
  // With no depth test the lines show through the geometry.
  glDisable(GL_DEPTH_TEST);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVerts_.size() / 7));
  stats_.drawCalls++;
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

void Renderer::postProcess(const CameraView& cam, const Target& scene, int outW, int outH) {
  const ScreenEffects& e = cam.effects;
  int w = scene.w, h = scene.h;
  ensureTarget(ping_, w, h, false);
  ensureTarget(pong_, w, h, false);
  glDisable(GL_DEPTH_TEST);
  GLuint src = scene.color;
  bool toPing = true;
  auto pass = [&](Shader& s) {
    Target& dst = toPing ? ping_ : pong_;
    glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    glViewport(0, 0, w, h);
    s.use();
    s.set("uSrc", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    fullscreen();
    src = dst.color;
    toPing = !toPing;
  };
  if (e.vortex) {
    vortex_.use();
    vortex_.set("uCenter", e.vortexCenter.x, e.vortexCenter.y);
    vortex_.set("uRadius", std::max(e.vortexRadius.x, 0.01f), std::max(e.vortexRadius.y, 0.01f));
    vortex_.set("uAngle", e.vortexAngle);
    pass(vortex_);
  }
  if (e.blur) {
    float scale = h / 720.0f * e.blurRadius / 4.0f;
    for (int i = 0; i < e.blurIterations; ++i) {
      blur_.use();
      blur_.set("uStep", scale / w, 0.0f);
      pass(blur_);
      blur_.use();
      blur_.set("uStep", 0.0f, scale / h);
      pass(blur_);
    }
  }
  if (e.bloom) {
    Target& dst = toPing ? ping_ : pong_;
    stats_.drawCalls += passes_.bloom(src, w, h, dst.fbo, emptyVao_);
    src = dst.color;
    toPing = !toPing;
  }
  Shader& last = e.colorCorrection ? color_ : copy_;
  last.use();
  if (e.colorCorrection) {
    color_.set("uSaturation", e.saturation);
    color_.set("uContrast", e.contrast);
    color_.set("uBrightness", e.brightness);
    color_.set("uTint", e.tint.r, e.tint.g, e.tint.b);
  }
  if (e.antialias) {
    // Smoothing reads the finished picture: the colour pass goes into a target first.
    if (e.colorCorrection) pass(color_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(cam.viewport[0], cam.viewport[1], cam.viewport[2], cam.viewport[3]);
    stats_.drawCalls += passes_.antialias(src, w, h, emptyVao_);
    glEnable(GL_DEPTH_TEST);
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(cam.viewport[0], cam.viewport[1], cam.viewport[2], cam.viewport[3]);
  (void)outW;
  (void)outH;
  last.set("uSrc", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, src);
  fullscreen();
  glEnable(GL_DEPTH_TEST);
}

// Resets the statistics, draws the cameras in list order, then clears the debug lines. frameNo_ is
// raised before any mesh lookup so that the entries used now carry this frame's number.
void Renderer::draw(const RenderFrame& f) {
  auto start = std::chrono::steady_clock::now();
  const double cpuStart = threadCpuMs();
  stats_ = RenderStats{};
  frameNo_++;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, f.width, f.height);
  glDisable(GL_SCISSOR_TEST);
  // With no camera to clear the window, it is made black here rather than left with old contents.
  if (f.cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const CameraView& cam : f.cameras) {
    Matrix4 shadowMatrix;
    bool shadows = f.sun.present && f.sun.shadows;
    // Done per camera because the covered box follows the camera's position. Without shadows the
    // matrix is passed on unused, as the shader's shadow switch is then 0.
    if (shadows) drawShadowMap(f, cam, shadowMatrix);
    bool post = cam.effects.any();
    int vw = cam.viewport[2], vh = cam.viewport[3];
    if (post) {
      // The off-screen target is the size of the viewport and starts at 0, 0; the camera's place
      // in the window is applied in postProcess().
      ensureTarget(scene_, vw, vh, true);
      glBindFramebuffer(GL_FRAMEBUFFER, scene_.fbo);
      glViewport(0, 0, vw, vh);
      glDisable(GL_SCISSOR_TEST);
    } else {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(cam.viewport[0], cam.viewport[1], vw, vh);
      // glClear ignores the viewport but obeys the scissor box, so this keeps one camera's clear
      // out of the others' areas.
      glScissor(cam.viewport[0], cam.viewport[1], vw, vh);
      glEnable(GL_SCISSOR_TEST);
    }
    // Depth clears obey the write mask, so it must be on before clearing.
    glDepthMask(GL_TRUE);
    CameraClear clear = static_cast<CameraClear>(cam.clear);
    // A camera with effects clears whatever its mode, because scene_ may still hold the picture of
    // an earlier camera or frame.
    if (clear == CameraClear::SolidColor || clear == CameraClear::Sky || post) {
      Color bg = cam.background;
      glClearColor(bg.r, bg.g, bg.b, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (clear == CameraClear::DepthOnly) {
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (clear == CameraClear::Sky) drawSky(f, cam);
    drawItems(f, cam, shadowMatrix, shadows);
    drawParticles(f, cam);
    // Lines go in before the effects, so a camera's blur or colour change applies to them as well.
    drawDebugLines(cam);
    glDisable(GL_SCISSOR_TEST);
    if (post) postProcess(cam, scene_, f.width, f.height);
  }
  lineVerts_.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, f.width, f.height);
  // Runs after the last camera, when no mesh pointer from meshFor() is in use any longer.
  if (frameNo_ % 120 == 0) sweep();
  // CPU time leaves out waiting while wall time includes it, so a large gap between them means the
  // thread was blocked or not running. Neither measures the GPU, which may still be working on the
  // queued commands.
  stats_.cpuMs = threadCpuMs() - cpuStart;
  stats_.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace engine::gl
