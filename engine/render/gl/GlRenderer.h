// The OpenGL 3.3 core renderer: draws a RenderFrame with forward shading,
// the sun's shadow map, point lights, fog, vertex colours, particles as
// billboards and the screen effects as post passes. Needs a current context.
#pragma once

#include <GL/glew.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/Frustum.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/gl/GlScreenPasses.h"
#include "engine/render/gl/GlShader.h"
#include "engine/render/gl/GlTextures.h"

namespace engine::gl {

// Figures of the last drawn frame.
struct RenderStats {
  int drawCalls = 0;        // glDraw* calls
  int triangles = 0;        // triangles submitted
  int meshUploads = 0;      // meshes sent to the GPU this frame
  int culled = 0;           // draws skipped: outside the camera's view or the sun's shadow box
  double cpuMs = 0;         // ms of CPU time the calling thread spent in draw() (our work and the driver's)
  double wallMs = 0;        // ms of wall time in draw(), including waits for the driver (software GL rasterises elsewhere)
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders; false with the reason in `error`.
  bool init(std::string& error);
  // Draws the frame into the default framebuffer (of frame.width x frame.height).
  void draw(const RenderFrame& frame);
  // Extra lines in world space drawn on top this frame (physics debug lines).
  void addDebugLine(const Vector3& a, const Vector3& b, const Color& c);
  const RenderStats& stats() const { return stats_; }
  Textures& textures() { return textures_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;  // GL names
    GLsizei indexCount = 0;            // indices to draw
    bool hasTangents = false;          // the mesh carries tangents (normal maps need them)
    uint64_t version = 0;              // dynamic meshes: the version uploaded
    std::weak_ptr<const MeshData> shared;       // shape meshes: expires with the mesh
    std::shared_ptr<LifeToken> owner;           // dynamic meshes: the component's life
    uint64_t lastUsed = 0;             // frame number of the last draw
    Vector3 centre;                    // m, local centre of the sphere around the vertices
    float radius = 0;                  // m, its radius
  };
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;  // GL names
    int w = 0, h = 0;                      // px
  };

  GpuMesh* meshFor(const DrawItem& item);
  // Whether the item's mesh, placed by its model matrix, touches `view`.
  static bool inside(const GpuMesh& g, const DrawItem& item, const Frustum& view);
  void upload(GpuMesh& g, const MeshData& m);
  void release(GpuMesh& g);
  void sweep();
  void ensureTarget(Target& t, int w, int h, bool withDepth);
  void drawShadowMap(const RenderFrame& f, const CameraView& cam, Matrix4& shadowMatrix);
  void drawSky(const RenderFrame& f, const CameraView& cam);
  void drawItems(const RenderFrame& f, const CameraView& cam, const Matrix4& shadowMatrix, bool shadows);
  void drawParticles(const RenderFrame& f, const CameraView& cam);
  void drawDebugLines(const CameraView& cam);
  void postProcess(const CameraView& cam, const Target& scene, int outW, int outH);
  void fullscreen();

  Shader lit_, depth_, sky_, particle_, lines_, blur_, vortex_, color_, copy_;  // programs
  ScreenPasses passes_;                                       // bloom and edge smoothing
  Textures textures_;                                         // textures by name
  std::unordered_map<const void*, GpuMesh> meshes_;           // by MeshData or DynamicMesh address
  GLuint shadowFbo_ = 0, shadowTex_ = 0;                      // sun shadow map
  int shadowSize_ = 2048;                                     // px per side
  Target scene_, ping_, pong_;                                // post-processing targets
  GLuint emptyVao_ = 0;                                       // for fullscreen triangles
  GLuint dynVao_ = 0, dynVbo_ = 0;                            // particles and lines, rewritten each frame
  std::vector<float> lineVerts_;                              // x y z r g b a per vertex
  std::vector<float> scratch_;                                // vertex staging
  std::vector<std::pair<uint64_t, size_t>> order_;            // this camera's draws: sort key, item index
  RenderStats stats_;                                         // last frame's figures
  uint64_t frameNo_ = 0;                                      // frames drawn
};

}  // namespace engine::gl
