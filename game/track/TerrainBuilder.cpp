#include "game/track/TerrainBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "game/track/TrackWalk.h"

namespace game {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kBucket = 32;        // m, side of a cell of the segment grid
constexpr float kQuery = 160;        // m, farthest the track is looked for (beyond it the land is as it grows)
constexpr float kSegment = 4;        // m, length of the centre line's pieces
constexpr float kCoarsePatch = 256;  // m, side of a coarse patch (made of coarse cells where no fine patch lies)
constexpr float kSkirt = 8;          // m, depth of the skirts round a fine patch
constexpr float kSeaSurface = -4;    // m, level frame: the water's surface round the water tracks (settings/Water)
const Color kSeaColour{0.05f, 0.24f, 0.33f, 1};  // the deep water's colour, as the setting's sea has it

float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
Color mix(const Color& a, const Color& b, float k) {
  return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1};
}
uint32_t hash3(int x, int z, uint32_t s) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(z) * 0xd8163841u ^ s * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

}  // namespace

TerrainBuilder::TerrainBuilder(const TrackWalk& walk, TrackTheme theme, uint32_t seed, float floorY)
    : theme_(theme), seed_(seed), floorY_(floorY) {
  switch (theme) {
    case TrackTheme::Water: rise_ = 0.9f; break;    // island cliffs
    case TrackTheme::Canyon: rise_ = 2.4f; break;   // walls
    case TrackTheme::Circuit: rise_ = 0.3f; break;  // hills
  }
  // The centre line in pieces of about kSegment m (gaps included: the land stays low under a jump too).
  const auto& pts = walk.points;
  std::vector<const TrackPoint*> kept;
  for (size_t i = 0; i < pts.size(); ++i) {
    const bool edgeOfRun = pts[i].newRun || (i + 1 < pts.size() && pts[i + 1].newRun);
    if (kept.empty() || i + 1 == pts.size() || edgeOfRun || pts[i].distance - kept.back()->distance >= kSegment)
      kept.push_back(&pts[i]);
  }
  if (kept.size() == 1) kept.push_back(kept.front());
  Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (size_t i = 0; i + 1 < kept.size(); ++i) {
    const TrackPoint &p = *kept[i], &q = *kept[i + 1];
    segments_.push_back({{p.position.x, p.position.z}, {q.position.x, q.position.z}, p.position.y, q.position.y,
                         std::max(p.width, q.width) / 2});
    for (const TrackPoint* t : {&p, &q}) {
      lo = {std::min(lo.x, t->position.x), std::min(lo.y, t->position.z)};
      hi = {std::max(hi.x, t->position.x), std::max(hi.y, t->position.z)};
    }
  }
  // Each segment is listed in every bucket within kQuery of it, so a look-up reads one bucket.
  gridLo_ = {lo.x - kQuery - kBucket, lo.y - kQuery - kBucket};
  gridW_ = static_cast<int>(std::ceil((hi.x - lo.x + 2 * (kQuery + kBucket)) / kBucket)) + 1;
  gridH_ = static_cast<int>(std::ceil((hi.y - lo.y + 2 * (kQuery + kBucket)) / kBucket)) + 1;
  buckets_.assign(static_cast<size_t>(gridW_) * gridH_, {});
  for (size_t s = 0; s < segments_.size(); ++s) {
    const Segment& g = segments_[s];
    const float reach = kQuery + g.halfWidth;
    const int x0 = static_cast<int>((std::min(g.a.x, g.b.x) - reach - gridLo_.x) / kBucket);
    const int x1 = static_cast<int>((std::max(g.a.x, g.b.x) + reach - gridLo_.x) / kBucket);
    const int z0 = static_cast<int>((std::min(g.a.y, g.b.y) - reach - gridLo_.y) / kBucket);
    const int z1 = static_cast<int>((std::max(g.a.y, g.b.y) + reach - gridLo_.y) / kBucket);
    for (int z = std::max(z0, 0); z <= std::min(z1, gridH_ - 1); ++z)
      for (int x = std::max(x0, 0); x <= std::min(x1, gridW_ - 1); ++x)
        buckets_[static_cast<size_t>(z) * gridW_ + x].push_back(static_cast<int>(s));
  }

  // Fine patches wherever the track is near; coarse ones fill the rest of the land.
  const float x0 = std::floor((lo.x - kMargin) / kCoarsePatch) * kCoarsePatch;
  const float z0 = std::floor((lo.y - kMargin) / kCoarsePatch) * kCoarsePatch;
  const float x1 = std::ceil((hi.x + kMargin) / kCoarsePatch) * kCoarsePatch;
  const float z1 = std::ceil((hi.y + kMargin) / kCoarsePatch) * kCoarsePatch;
  const float halfDiagonal = kPatch * 0.7072f;
  for (float z = z0; z < z1; z += kCoarsePatch)
    for (float x = x0; x < x1; x += kCoarsePatch) {
      bool anyCoarse = false;
      for (float pz = z; pz < z + kCoarsePatch; pz += kPatch)
        for (float px = x; px < x + kCoarsePatch; px += kPatch) {
          const Vector2 c{px + kPatch / 2, pz + kPatch / 2};
          const float d = distanceToTrack(c.x, c.y) - halfDiagonal;
          if (d < kFineReach) patches_.push_back({c, d < kColliderReach ? kNearCell : kMidCell, d < kColliderReach});
          else anyCoarse = true;
        }
      if (anyCoarse) patches_.push_back({{x + kCoarsePatch / 2, z + kCoarsePatch / 2}, kFarCell, false});
    }
}

float TerrainBuilder::distanceToTrack(float x, float z, float* surfaceY) const {
  if (surfaceY) *surfaceY = 0;
  const int bx = static_cast<int>(std::floor((x - gridLo_.x) / kBucket));
  const int bz = static_cast<int>(std::floor((z - gridLo_.y) / kBucket));
  if (bx < 0 || bz < 0 || bx >= gridW_ || bz >= gridH_) return 1e4f;
  float best = 1e4f, bestY = 0;
  for (int s : buckets_[static_cast<size_t>(bz) * gridW_ + bx]) {
    const Segment& g = segments_[s];
    const float dx = g.b.x - g.a.x, dz = g.b.y - g.a.y;
    const float len2 = dx * dx + dz * dz;
    const float t = len2 > 1e-6f ? std::clamp(((x - g.a.x) * dx + (z - g.a.y) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    const float ex = g.a.x + dx * t - x, ez = g.a.y + dz * t - z;
    const float d = std::sqrt(ex * ex + ez * ez) - g.halfWidth;
    if (d < best) {
      best = d;
      bestY = g.ya + (g.yb - g.ya) * t;
    }
  }
  if (surfaceY) *surfaceY = bestY;
  return best;
}

float TerrainBuilder::valueNoise(float x, float z, uint32_t salt) const {
  const float fx = std::floor(x), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
  const float u = x - fx, v = z - fz;
  const float su = u * u * (3 - 2 * u), sv = v * v * (3 - 2 * v);
  auto at = [&](int dx, int dz) { return (hash3(ix + dx, iz + dz, seed_ * 31u + salt) & 0xffffu) / 65535.0f; };
  const float a = at(0, 0) + (at(1, 0) - at(0, 0)) * su;
  const float b = at(0, 1) + (at(1, 1) - at(0, 1)) * su;
  return a + (b - a) * sv;
}

float TerrainBuilder::fbm(float x, float z, int octaves, uint32_t salt) const {
  float sum = 0, amp = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += valueNoise(x, z, salt + static_cast<uint32_t>(i) * 7919u) * amp;
    total += amp;
    const float nx = 1.6f * x + 1.2f * z, nz = -1.2f * x + 1.6f * z;  // turned and doubled: no grid-aligned ridges
    x = nx;
    z = nz;
    amp *= 0.5f;
  }
  return sum / total;
}

float TerrainBuilder::natural(float x, float z, float d, float surfaceY) const {
  // How much of the theme's relief gathers along the route (1 beside it, 0 far out).
  const float nearRoute = 1 - smoothstep(40, 150, d);
  switch (theme_) {
    case TrackTheme::Water: {
      const float surface = kSeaSurface;
      float h = -16 + 4 * fbm(x / 60, z / 60, 3, 1);                              // dunes on the sea floor
      h = h + (surface - 0.6f - h) * smoothstep(0.58f, 0.72f, fbm(x / 150, z / 150, 2, 2));  // sand banks
      const float isle = fbm(x / 110, z / 110, 4, 3) + 0.14f * nearRoute;
      const float top = surface + 6 + 30 * fbm(x / 45, z / 45, 3, 4);
      // A narrow rise makes the cliffs; a little sand ring round their feet.
      h = std::max(h, surface - 0.5f + (top - surface) * smoothstep(0.62f, 0.68f, isle) + 1.2f * smoothstep(0.58f, 0.62f, isle));
      return h;
    }
    case TrackTheme::Canyon: {
      // A winding dry riverbed cut into the floor.
      const float meander = std::fabs(fbm(x / 320, z / 320, 2, 5) - 0.5f);
      float h = floorY_ + 2 - 2.5f * (1 - smoothstep(0.0f, 0.035f, meander));
      // Mesas and walls, more of them along the route, eroded into strata steps.
      const float m = fbm(x / 150, z / 150, 4, 6) + 0.3f * nearRoute;
      const float top = std::max(surfaceY, 0.0f) + 25 + 30 * fbm(x / 90, z / 90, 2, 7) - floorY_;
      float wall = top * smoothstep(0.46f, 0.56f, m);
      const float step = 9;
      const float t = wall / step;
      wall = step * (std::floor(t) + smoothstep(0.3f, 0.7f, t - std::floor(t)));
      // Scree: aprons of fallen rock at the walls' feet.
      const float scree = 10 * smoothstep(0.36f, 0.5f, m);
      return std::max(h + scree, floorY_ + wall);
    }
    case TrackTheme::Circuit: {
      const float hills = fbm(x / 230, z / 230, 4, 8);
      return floorY_ + 28 * std::pow(hills, 2.2f);
    }
  }
  return floorY_;
}

float TerrainBuilder::height(float x, float z) const {
  float surfaceY = 0;
  const float d = distanceToTrack(x, z, &surfaceY);
  return heightAt(x, z, d, surfaceY);
}

float TerrainBuilder::heightAt(float x, float z, float d, float surfaceY) const {
  float h = std::max(natural(x, z, d, surfaceY), floorY_);
  if (d < kQuery) {
    // Low under the surface and its run-off (a cell more, so no triangle between
    // two low corners rises into it), then free to climb at the theme's slope.
    // The canyon drops to its floor; beside a water track the land stays under the sea's surface.
    float base = surfaceY - kClearBelow;
    if (theme_ == TrackTheme::Canyon) base = floorY_;
    if (theme_ == TrackTheme::Water) base = std::min(base, kSeaSurface - 1.5f);
    h = std::min(h, base + rise_ * std::max(0.0f, d - kRunOff - kNearCell));
  }
  return h;
}

Color TerrainBuilder::colour(float x, float z, float y, float slopeUp, float beyondEdge) const {
  const Color rock{0.46f, 0.43f, 0.40f, 1};
  const float steep = smoothstep(0.82f, 0.6f, slopeUp);  // 0 flat .. 1 a cliff
  const float speckle = 0.9f + 0.2f * valueNoise(x / 3, z / 3, 11);
  Color c;
  switch (theme_) {
    case TrackTheme::Water: {
      const Color seabed{0.42f, 0.46f, 0.38f, 1}, sand{0.82f, 0.75f, 0.58f, 1}, turf{0.36f, 0.5f, 0.26f, 1};
      c = mix(seabed, sand, smoothstep(-7, -4.5f, y));
      c = mix(c, turf, smoothstep(-1, 3, y) * (1 - steep));
      c = mix(c, rock, std::max(steep, smoothstep(-3.5f, -2, y) * 0.5f * (1 - smoothstep(0.9f, 0.97f, slopeUp))));
      break;
    }
    case TrackTheme::Canyon: {
      // Strata: bands of three sandstones, wavering with the noise.
      const Color band[3] = {{0.74f, 0.45f, 0.3f, 1}, {0.84f, 0.62f, 0.43f, 1}, {0.62f, 0.36f, 0.25f, 1}};
      const int k = static_cast<int>(std::floor((y + 3 * valueNoise(x / 40, z / 40, 12)) / 3.5f));
      const Color strata = band[((k % 3) + 3) % 3];
      const Color dust{0.8f, 0.64f, 0.47f, 1}, bed{0.86f, 0.78f, 0.64f, 1};
      const float riverbed = 1 - smoothstep(floorY_ - 0.2f, floorY_ + 0.6f, y);
      c = mix(mix(dust, bed, riverbed), strata, std::max(steep, 0.35f * smoothstep(0.97f, 0.9f, slopeUp)));
      break;
    }
    case TrackTheme::Circuit: {
      const Color grass{0.3f, 0.52f, 0.22f, 1}, dry{0.5f, 0.56f, 0.28f, 1}, gravel{0.66f, 0.64f, 0.58f, 1};
      c = mix(grass, dry, smoothstep(0.55f, 0.8f, valueNoise(x / 35, z / 35, 13)));
      c = mix(c, gravel, 1 - smoothstep(kRunOff - 6, kRunOff - 3, beyondEdge));  // run-offs
      c = mix(c, rock, steep);
      break;
    }
  }
  return {c.r * speckle, c.g * speckle, c.b * speckle, 1};
}

engine::MeshData TerrainBuilder::patchMesh(const Patch& p) const {
  engine::MeshData m;
  const bool coarse = p.cell >= kFarCell;
  const float side = coarse ? kCoarsePatch : kPatch;
  const int n = static_cast<int>(std::lround(side / p.cell));
  const float x0 = p.centre.x - side / 2, z0 = p.centre.y - side / 2;
  // Heights on the grid and one ring round it (for the normals).
  const int w = n + 3;
  std::vector<float> hs(static_cast<size_t>(w) * w), ds(hs.size());
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < w; ++i) {
      const float x = x0 + (i - 1) * p.cell, z = z0 + (j - 1) * p.cell;
      float surfaceY = 0;
      const size_t k = static_cast<size_t>(j) * w + i;
      ds[k] = distanceToTrack(x, z, &surfaceY);
      hs[k] = heightAt(x, z, ds[k], surfaceY);
    }
  auto H = [&](int i, int j) { return hs[static_cast<size_t>(j + 1) * w + (i + 1)]; };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = x0 + i * p.cell, z = z0 + j * p.cell, y = H(i, j);
      const Vector3 normal = Vector3{H(i - 1, j) - H(i + 1, j), 2 * p.cell, H(i, j - 1) - H(i, j + 1)}.normalized();
      m.vertices.push_back({x - p.centre.x, y, z - p.centre.y});
      m.normals.push_back(normal);
      m.uvs.push_back({x / 8, z / 8});
      m.colors.push_back(colour(x, z, y, normal.y, ds[static_cast<size_t>(j + 1) * w + (i + 1)]));
    }
  auto index = [&](int i, int j) { return static_cast<uint32_t>(j * (n + 1) + i); };
  // A coarse patch leaves out the squares that fine patches cover.
  std::vector<char> fine;
  if (coarse) {
    const int per = static_cast<int>(kPatch / kFarCell);
    fine.assign(static_cast<size_t>(n / per) * (n / per), 0);
    for (const Patch& q : patches_) {
      if (q.cell >= kFarCell) continue;
      const int fi = static_cast<int>(std::floor((q.centre.x - x0) / kPatch));
      const int fj = static_cast<int>(std::floor((q.centre.y - z0) / kPatch));
      if (fi >= 0 && fj >= 0 && fi < n / per && fj < n / per) fine[static_cast<size_t>(fj) * (n / per) + fi] = 1;
    }
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (coarse) {
        const int per = static_cast<int>(kPatch / kFarCell);
        if (fine[static_cast<size_t>(j / per) * (n / per) + i / per]) continue;
      }
      // Clockwise seen from above.
      m.triangles.insert(m.triangles.end(), {index(i, j), index(i, j + 1), index(i + 1, j)});
      m.triangles.insert(m.triangles.end(), {index(i + 1, j), index(i, j + 1), index(i + 1, j + 1)});
    }
  if (!coarse) {
    // Skirts hanging from the edges hide the seams against coarser land (both faces).
    auto skirt = [&](int ia, int ja, int ib, int jb) {
      const uint32_t a = index(ia, ja), b = index(ib, jb);
      const auto base = static_cast<uint32_t>(m.vertices.size());
      for (uint32_t v : {a, b}) {
        m.vertices.push_back(m.vertices[v] - Vector3{0, kSkirt, 0});
        m.normals.push_back(m.normals[v]);
        m.uvs.push_back(m.uvs[v]);
        m.colors.push_back(m.colors[v]);
      }
      m.triangles.insert(m.triangles.end(), {a, b, base, b, base + 1, base, a, base, b, b, base, base + 1});
    };
    for (int k = 0; k < n; ++k) {
      skirt(k, 0, k + 1, 0);
      skirt(k, n, k + 1, n);
      skirt(0, k, 0, k + 1);
      skirt(n, k, n, k + 1);
    }
  }
  return m;
}

engine::MeshData TerrainBuilder::seaMesh(const Patch& p) const {
  engine::MeshData m;
  const int n = static_cast<int>(std::lround(kPatch / p.cell));
  const float x0 = p.centre.x - kPatch / 2, z0 = p.centre.y - kPatch / 2;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = x0 + i * p.cell, z = z0 + j * p.cell;
      const float d = distanceToTrack(x, z);
      // Foam (low alpha) where the sea floor comes near the surface and round the track's sides and piers.
      const float shore = smoothstep(-1.0f, -0.2f, height(x, z) - kSeaSurface);
      const float pier = 1 - smoothstep(0.3f, 2.5f, d);
      m.vertices.push_back({x - p.centre.x, kSeaSurface, z - p.centre.y});
      m.normals.push_back({0, 1, 0});
      m.uvs.push_back({x / 16, z / 16});
      m.colors.push_back({1, 1, 1, 1 - std::max(shore, pier)});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto at = [&](int a, int b) { return static_cast<uint32_t>(b * (n + 1) + a); };
      m.triangles.insert(m.triangles.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
    }
  return m;
}

engine::GameObject* TerrainBuilder::build(engine::GameObject* level) const {
  engine::World& world = level->world();
  engine::GameObject* terrain = world.createObject("Terrain", level);
  terrain->setActive(false);
  int k = 0;
  for (const Patch& p : patches_) {
    engine::GameObject* o = world.createObject("Patch_" + std::to_string(k++), terrain);
    o->transform().setLocalPosition({p.centre.x, 0, p.centre.y});
    auto mesh = std::make_shared<engine::MeshData>(patchMesh(p));
    if (p.collides) {
      // The grid alone collides (the skirts after it hang under the land).
      const size_t gridVerts = static_cast<size_t>(std::lround(kPatch / p.cell) + 1) * (std::lround(kPatch / p.cell) + 1);
      const size_t gridTris = static_cast<size_t>(std::lround(kPatch / p.cell)) * std::lround(kPatch / p.cell) * 6;
      auto* c = o->addComponent<engine::MeshCollider>();
      c->vertices.assign(mesh->vertices.begin(), mesh->vertices.begin() + static_cast<std::ptrdiff_t>(gridVerts));
      c->triangles.assign(mesh->triangles.begin(), mesh->triangles.begin() + static_cast<std::ptrdiff_t>(gridTris));
    }
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->setMesh(std::move(mesh));
    r->material.mainTexture = "noise";
    r->castShadows = p.collides;  // the shadow map covers 90 m round the view: the near land is what it shows
    if (theme_ == TrackTheme::Water && p.cell < kFarCell) {
      // The sea near the track, finely gridded for its waves (the setting's flat sea lies farther out).
      engine::GameObject* sea = world.createObject("Sea", o);
      auto* s = sea->addComponent<engine::MeshRenderer>();
      s->setMesh(std::make_shared<engine::MeshData>(seaMesh(p)));
      s->material.color = kSeaColour;
      s->material.water = true;
      s->material.waveHeight = 0.45f;
      s->castShadows = false;
    }
  }
  return terrain;
}

}  // namespace game
