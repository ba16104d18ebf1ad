#include "game/track/LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/KeyframeMotion.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/LodSwitch.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLibrary.h"
#include "game/bike/logHitter.h"
#include "game/common/SoundBank.h"
#include "game/camera/JumpCamera.h"
#include "game/camera/followCam.h"
#include "game/hazards/Custom_Trigger.h"
#include "game/hazards/Eruption.h"
#include "game/hazards/Hazard_Hit.h"
#include "game/hazards/Land_Slide.h"
#include "game/hazards/MachineSleep.h"
#include "game/hazards/Rotate.h"
#include "game/hazards/Volcano_Glow.h"
#include "game/hazards/Volcano_Rock.h"
#include "game/ai/AI_Path.h"
#include "game/ai/Node_Speed_Info.h"
#include "game/bike/Nitro_Script.h"
#include "game/race/Arrow_Manager.h"
#include "game/race/Level_Stats.h"
#include "game/track/TrackRecipe.h"
#include "game/track/TerrainBuilder.h"
#include "game/track/TrackStrip.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

namespace {

const Color kWood{0.55f, 0.38f, 0.22f, 1};
const Color kWhite{0.95f, 0.95f, 0.92f, 1};
const Color kRed{0.85f, 0.12f, 0.1f, 1};
constexpr float kArrowCurveAngle = 25;   // deg, curves turning at least this far get a row of guidance arrows...
constexpr float kArrowCurveRadius = 150;  // m, ...when no wider than this
constexpr int kArrowsPerCurve = 5;        // boards in a row
constexpr float kLodDistance = 45;  // m, repeated props show their far level of detail beyond this
constexpr float kWaterY = -4;       // m, the open water's surface round the water levels (settings/Water)
constexpr float kNitroLift = 1.0f;  // m, a nitro pickup's centre over the track at the low point of its bob

// A small fixed hash, so the scenery of a level is the same every time it is built.
float noise(int i, int salt) {
  // The casts to unsigned make the multiplications wrap, which is well defined, where signed ones
  // could overflow. A different salt gives another value for the same index, so one rock can draw
  // its width, depth and height separately.
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low 16 bits are scaled to 0 to 1, both ends included, so 4 + 4 * noise lies between 4 and
  // 8.
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// A factor under 1 darkens; alpha is left as it is, so a translucent colour stays equally
// translucent.
Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Quaternion yaw(float heading) { return Quaternion::euler(0, heading, 0); }

// Builds children of one level; each is configured while inactive and switched on when complete.
class Builder {
 public:
  // Both the recipe and its layout are held by reference, so the recipe must outlive the builder
  // and its layout must not be rebuilt while the builder works.
  Builder(TrackRecipe& recipe) : recipe_(recipe), level_(recipe.gameObject()), walk_(recipe.layout) {}

  GameObject* object(GameObject* parent, const std::string& name, const Vector3& pos, const Quaternion& rot,
                     const std::string& tag = "Untagged") {
    GameObject* o = level_->world().createObject(name, parent);
    o->setActive(false);
    o->setTag(tag);
    o->transform().setLocalPosition(pos);
    o->transform().setLocalRotation(rot);
    pending_.push_back(o);
    return o;
  }
  // Leaves an object made here switched off when the level is switched on.
  void keepOff(GameObject* o) { pending_.erase(std::remove(pending_.begin(), pending_.end(), o), pending_.end()); }
  GameObject* object(const std::string& name, const Vector3& pos, const Quaternion& rot, const std::string& tag = "Untagged") {
    return object(level_, name, pos, rot, tag);
  }
  // A drawn box, solid unless `solid` is false.
  GameObject* box(GameObject* parent, const std::string& name, const Vector3& pos, const Quaternion& rot,
                  const Vector3& size, const Color& color, bool solid, const std::string& texture = "") {
    GameObject* o = object(parent, name, pos, rot);
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Box;
    r->size = size;
    r->material.color = color;
    r->material.mainTexture = texture;
    if (solid) o->addComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  GameObject* post(GameObject* parent, const std::string& name, const Vector3& bottom, float height, float radius,
                   const Color& color) {
    GameObject* o = object(parent, name, bottom + Vector3{0, height / 2, 0}, Quaternion::identity());
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Cylinder;
    r->radius = radius;
    r->height = height;
    r->segments = 10;
    r->material.color = color;
    return o;
  }
  // A model from content/models drawn at `pos` (no colliders of its own); the
  // plain shapes stand in (`fallback`) when it cannot be read, with one error line.
  GameObject* model(GameObject* parent, const std::string& name, const std::string& path, const Vector3& pos,
                    const Quaternion& rot, const Vector3& scale = Vector3::one()) {
    std::string error;
    GameObject* o = engine::ModelLibrary::instantiate(level_->world(), parent, path, name, error);
    if (!o) {
      engine::log_error("level " + level_->name() + ": " + error);
      return nullptr;
    }
    o->transform().setLocalPosition(pos);
    o->transform().setLocalRotation(rot);
    o->transform().setLocalScale(scale);
    return o;
  }
  // Draws `shape` with a model (its collider stays, its own renderer is hidden); the
  // model's origin `at` and `scale` are in the shape's frame. Null, the shape drawn as before, when unreadable.
  GameObject* cover(GameObject* shape, const std::string& path, const Vector3& at = Vector3::zero(),
                    const Vector3& scale = Vector3::one()) {
    GameObject* look = model(shape, "Look", path, at, Quaternion::identity(), scale);
    if (look)
      if (auto* r = shape->getComponent<engine::MeshRenderer>()) r->setEnabled(false);
    return look;
  }
  static void paint(GameObject* look, const std::string& materialName, const Color& color, const std::string& texture = "") {
    if (!look) return;
    for (auto* mr : look->getComponentsInChildren<engine::MeshRenderer>(true))
      if (mr->material.name == materialName) {
        mr->material.color = color;
        if (!texture.empty()) mr->material.mainTexture = texture;
      }
  }
  // A repeated prop ("props/Cone"): its two levels of detail, switched by the camera's distance.
  GameObject* lodModel(GameObject* parent, const std::string& name, const std::string& path, const Vector3& pos,
                       const Quaternion& rot, const Vector3& scale = Vector3::one()) {
    const std::string node = path.substr(path.rfind('/') + 1);
    GameObject* o = model(parent, name, path + ":" + node, pos, rot, scale);
    if (o) o->addComponent<engine::LodSwitch>()->distance = kLodDistance;
    return o;
  }
  // A trigger volume: `size` about a centre `lift` m above `pos`.
  GameObject* volume(const std::string& name, const std::string& tag, const Vector3& pos, float heading,
                     const Vector3& size, float lift) {
    GameObject* o = object(name, pos, yaw(heading), tag);
    auto* c = o->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    c->size = size;
    c->center = {0, lift, 0};
    return o;
  }
  // Switches everything made on, children before their parents are shown.
  void finish() {
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) (*it)->setActive(true);
    pending_.clear();
  }

  // This is the level the ground parts stand on, in the level's frame and always under the lowest
  // track point. For water, a lowest point of 0 gives -5, and one of -6 gives -7.5. The return
  // after the switch covers a theme value outside the listed ones.
  float theFloor() const {
    const float lowest = walk_.lowestY();
    switch (recipe_.theme) {
      case TrackTheme::Water: return std::min(lowest - 1.5f, -5.0f);
      case TrackTheme::Canyon: return lowest - 4;
      case TrackTheme::Circuit: return lowest - 3;
    }
    return lowest - 3;
  }

  void track() {
    GameObject* o = object("Track", {}, Quaternion::identity(), recipe_.theme == TrackTheme::Canyon ? "dirt" : "street");
    auto* strip = o->addComponent<TrackStrip>();
    strip->width = recipe_.width;
    strip->baseY = theFloor();
    strip->uvMetres = 4;
    const Color surface = Color::white();
    // The strip's points, banks, widths, colours and bases are parallel lists: each pass must add
    // exactly one entry to each of them, or later points would take their neighbours' values.
    for (size_t i = 0; i < walk_.points.size(); ++i) {
      const TrackPoint& p = walk_.points[i];
      strip->points.push_back(p.position);
      strip->banks.push_back(p.bank);
      strip->widths.push_back(p.width);
      // A break is the index at which a new run begins, so the strip is not joined across a gap.
      // The first run needs no entry here.
      if (p.newRun && i > 0) strip->breaks.push_back(static_cast<int>(i));
      Color tint = surface;
      float base = strip->baseY;
      switch (p.kind) {
        case TrackPieceKind::Kicker: tint = recipe_.accentColor; break;
        case TrackPieceKind::Plank:
          tint = kWood;
          // Planks and bridges get a thin underside that follows the surface, so there is open
          // space beneath them; other pieces reach down to the common floor.
          base = p.position.y - 0.35f;
          break;
        case TrackPieceKind::Bridge:
          tint = kWood;
          base = p.position.y - 0.6f;
          break;
        default: break;
      }
      strip->colors.push_back(tint);
      strip->bases.push_back(base);
    }
    o->addComponent<engine::MeshCollider>();
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Custom;
    r->castShadows = true;
    r->material.color = recipe_.trackColor;
    r->material.mainTexture = recipe_.theme == TrackTheme::Canyon ? "dirt" : "asphalt";

    // Start and finish lines, painted just above the surface.
    const TrackPoint& f = walk_.finish.at;
    // The start line sits at the level's origin with heading 0, where the track begins. The 2 cm
    // lift keeps the painted plane from flickering against the surface at the same height.
    stripe(o, "StartLine", {0, 0.02f, 0}, 0, recipe_.width, kWhite, "");
    stripe(o, "FinishLine", f.position + Vector3{0, 0.02f, 0}, f.heading, f.width, kWhite, "checker");
  }
  void stripe(GameObject* parent, const std::string& name, const Vector3& pos, float heading, float width,
              const Color& color, const std::string& texture) {
    GameObject* o = object(parent, name, pos, yaw(heading));
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Plane;
    r->size = {width, 0, 1.2f};
    r->castShadows = false;
    r->material.color = color;
    r->material.mainTexture = texture;
  }

  // A gate over the track: two poles and a banner.
  // The poles are drawn as truss towers and a truss beam runs over the banner (props/Gate).
  // A checkpoint's gate (`arch`) is drawn as an inflatable arch in its colour (props/Arch), the banner on it.
  void gate(GameObject* parent, const TrackPoint& at, const Color& color, const std::string& texture, bool arch = false) {
    const float half = at.width / 2 + 0.6f;
    constexpr float kArchHalf = 4.6f;  // m, half the arch model's span
    std::vector<GameObject*> plain;  // poles and banner, hidden when the arch draws the gate
    auto tint = [&](GameObject* look) {
      for (auto* mr : look->getComponentsInChildren<engine::MeshRenderer>(true))
        if (mr->material.name == "truss") mr->material.color = color;
    };
    for (float side : {-1.0f, 1.0f}) {
      GameObject* pole = post(parent, side < 0 ? "PoleL" : "PoleR", Vector3{side * half, 0, 0}, 4.2f, 0.12f, color);
      plain.push_back(pole);
      if (arch) continue;
      if (GameObject* look = model(parent, side < 0 ? "PillarL" : "PillarR", "props/Gate:Pillar",
                                   Vector3{side * half, 0, 0}, Quaternion::identity())) {
        pole->getComponent<engine::MeshRenderer>()->setEnabled(false);
        tint(look);
      }
    }
    plain.push_back(box(parent, "Banner", {0, 4.0f, 0}, Quaternion::identity(), {2 * half, 0.7f, 0.1f}, color, false, texture));
    if (arch) {
      if (GameObject* look = model(parent, "Arch", "props/Arch:Span", Vector3::zero(), Quaternion::identity(),
                                   {half / kArchHalf, 1, 1})) {
        paint(look, "tube", color);
        for (GameObject* o : plain) o->getComponent<engine::MeshRenderer>()->setEnabled(false);
      }
      return;
    }
    if (GameObject* look = model(parent, "Beam", "props/Gate:Beam", {0, 4.5f, 0}, Quaternion::identity(), {2 * half, 1, 1}))
      tint(look);
  }

  void marks() {
    int k = 0;
    for (const TrackMark& m : walk_.checkpoints) {
      GameObject* o = volume("Checkpoint_" + std::to_string(++k), "Checkpoint", m.at.position, m.at.heading,
                             {m.at.width + 2, 6, 1.0f}, 2.5f);
      gate(o, m.at, {0.2f, 0.75f, 0.95f, 1}, "", true);
    }
    const TrackPoint& f = walk_.finish.at;
    GameObject* fin = volume("Finish", "Finish", f.position, f.heading, {f.width + 2, 6, 1.0f}, 2.5f);
    gate(fin, f, kWhite, "checker");
    // The start gantry over the start line, drawn only, with the start lights under its beam.
    GameObject* start = object("StartGantry", Vector3::zero(), Quaternion::identity());
    gate(start, walk_.points.front(), recipe_.accentColor, "checker");
    model(start, "Lights", "props/Gate:Lights", {0, 3.3f, 0}, Quaternion::identity());

    object("StartPoint", {0, LevelBuilder::kRideHeight, 0}, Quaternion::identity());
    object("FinishPoint", f.position, yaw(f.heading));
    k = 0;
    for (const TrackMark& m : walk_.nitros) nitroPickup("Nitro_" + std::to_string(++k), m.at);
  }

  // A floating nitro canister over the track, with the trigger volume that hands its charge to a bike.
  void nitroPickup(const std::string& name, const TrackPoint& at) {
    GameObject* o = object(name, at.position + Vector3{0, kNitroLift, 0}, yaw(at.heading));
    auto* c = o->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    // Reaches down to a bike's body, and stays clear of the surface under it.
    c->size = {2.4f, 1.4f, 2.4f};
    auto* nitro = o->addComponent<Nitro_Script>();
    const Color blue{0.1f, 0.45f, 1.0f, 1};
    // The canister bobs; the volume stays where it is, at the bob's lowest.
    GameObject* can = object(o, "Canister", Vector3::zero(), Quaternion::identity());
    nitro->bobbing = can;
    if (model(can, "Model", "props/Nitro:Canister", Vector3::zero(), Quaternion::identity())) return;
    auto* r = can->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Cylinder;
    r->radius = 0.3f;
    r->height = 0.8f;
    r->segments = 14;
    r->material.color = blue;
    r->material.emission = shade(blue, 0.6f);
    for (float y : {-0.42f, 0.42f}) {
      GameObject* band = object(can, "Band", {0, y, 0}, Quaternion::identity());
      auto* b = band->addComponent<engine::MeshRenderer>();
      b->shape = engine::MeshShape::Cylinder;
      b->radius = 0.34f;
      b->height = 0.08f;
      b->segments = 14;
      b->material.color = kWhite;
    }
  }

  void deadZones() {
    int k = 0;
    auto zone = [&](const Vector3& topCentre, float heading, const Vector3& size) {
      // `topCentre` is the middle of the volume's top face.
      volume("DeadZone_" + std::to_string(++k), "DeadZone", topCentre, heading, size, -size.y / 2)
          ->setLayer(LevelBuilder::kDeadZoneLayer);
    };
    const float depth = LevelBuilder::kDeadZoneDepth;
    // Under every gap, from just inside the kicker to just inside the landing.
    for (const TrackJump& j : walk_.jumps) {
      const Vector3 mid = (j.lip.position + j.landing.position) * 0.5f;
      zone({mid.x, j.floorY - LevelBuilder::kDeadZoneBelow, mid.z}, j.lip.heading, {j.lip.width + 4, depth, j.gap + 2});
    }
    // Beside every edge without walls, in pieces of at most 12 m or 15 degrees.
    const auto& pts = walk_.points;
    size_t a = 0;
    while (a + 1 < pts.size()) {
      size_t b = a + 1;
      if (pts[b].newRun || pts[a].walled || pts[b].walled) {
        a = b;
        continue;
      }
      while (b + 1 < pts.size() && !pts[b + 1].newRun && !pts[b + 1].walled &&
             pts[b + 1].distance - pts[a].distance <= 12 &&
             std::fabs(engine::mathf::shortestDifference(pts[a].heading, pts[b + 1].heading)) <= 15)
        ++b;
      for (float side : {-1.0f, 1.0f}) {
        const Vector3 ea = pts[a].edge(side), eb = pts[b].edge(side);
        Vector3 along = eb - ea;
        along.y = 0;
        const float length = along.magnitude();
        if (length < 0.05f) continue;
        float top = 1e9f;
        float radius = 1e9f;
        for (size_t i = a; i <= b; ++i) {
          top = std::min(top, pts[i].edge(side).y);
          // On the inside of a curve the volume must stop short of the curve's centre.
          if (pts[i].curvature * side > 0) radius = std::min(radius, 1 / std::fabs(pts[i].curvature) - pts[i].width / 2);
        }
        float reach = std::max(2.0f, std::min(LevelBuilder::kDeadZoneReach, 0.8f * radius));
        const float heading = std::atan2(along.x, along.z) * engine::kRad2Deg;
        const Vector3 out = Vector3{std::cos(heading * engine::kDeg2Rad), 0, -std::sin(heading * engine::kDeg2Rad)} * side;
        const Vector3 dir = along * (1 / length);
        const Vector3 mid = (ea + eb) * 0.5f;
        // Another stretch of the same track beside this one, low enough to reach into the volume: stop short of it.
        const float here = (pts[a].distance + pts[b].distance) / 2;
        for (const TrackPoint& q : pts) {
          if (std::fabs(q.distance - here) < 30) continue;
          const float low = std::min(q.edge(-1).y, q.edge(1).y);
          const float boxTop = top - LevelBuilder::kDeadZoneBelow;
          if (low < boxTop - LevelBuilder::kDeadZoneDepth || low > boxTop + 0.5f) continue;
          Vector3 v = q.position - mid;
          v.y = 0;
          const float lateral = Vector3::dot(v, out), lengthwise = Vector3::dot(v, dir);
          if (lateral <= 0 || std::fabs(lengthwise) > length / 2 + q.width / 2 + 2) continue;
          reach = std::min(reach, lateral - q.width / 2 - 2.5f);
        }
        if (reach < 1) continue;
        const Vector3 centre = mid + out * (0.5f + reach / 2);
        zone({centre.x, top - LevelBuilder::kDeadZoneBelow, centre.z}, heading, {reach, depth, length + 1.5f});
      }
      a = b;
    }
    // Past both ends of the track.
    const TrackPoint& first = pts.front();
    const TrackPoint& last = pts.back();
    const float wide = recipe_.width + 2 * LevelBuilder::kDeadZoneReach;
    zone(first.position - first.forward() * 8 + Vector3{0, -LevelBuilder::kDeadZoneBelow, 0}, first.heading, {wide, depth, 15});
    zone(last.position + last.forward() * 8 + Vector3{0, -LevelBuilder::kDeadZoneBelow, 0}, last.heading, {wide, depth, 15});
  }

  void barriers() {
    if (!recipe_.walled()) return;
    GameObject* o = object("Barriers", {}, Quaternion::identity(), "Untagged");
    auto* strip = o->addComponent<TrackStrip>();
    strip->width = 0.45f;
    strip->baseY = theFloor();
    const auto& pts = walk_.points;
    for (float side : {-1.0f, 1.0f}) {
      bool open = false;  // a run of barrier is being laid
      int stripe = 0;
      for (size_t i = 0; i < pts.size(); ++i) {
        const TrackPoint& p = pts[i];
        const bool walled = p.walled && p.kind != TrackPieceKind::Bridge;
        if (!walled || (p.newRun && open)) open = false;
        if (!walled) continue;
        if (!open) strip->breaks.push_back(static_cast<int>(strip->points.size()));
        open = true;
        // A fence along the edge, 0.9 m over the surface, standing on the track's own side.
        const Vector3 foot = p.edge(side) + p.right() * (side * 0.3f);
        strip->points.push_back(foot + Vector3{0, 0.9f, 0});
        strip->bases.push_back(foot.y - 0.4f);
        strip->colors.push_back((stripe++ / 2) % 2 ? kRed : kWhite);
      }
    }
    auto* r = o->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Custom;
    r->material.color = Color::white();
    barrierRuns(o, *strip);
  }

  // The barrier is drawn whole but collides run by run ("Run_N", one side's
  // unbroken stretch each), with the whole mesh's triangles of that run: one
  // collider for both sides has a box that holds the road, so every bike and
  // every ray on it would be tested against the barrier's triangles, while a
  // straight side's box lies beside the road. A run is not cut further: a bike
  // brushing a joint would meet two colliders and be pushed otherwise.
  void barrierRuns(GameObject* barriers, const TrackStrip& whole) {
    std::vector<int> pointOf;  // each vertex's point
    const engine::MeshData mesh = whole.build(&pointOf);
    const size_t n = whole.points.size();
    std::vector<int> runOf(n, 0);  // each point's run
    std::vector<int> starts(whole.breaks);
    std::sort(starts.begin(), starts.end());
    int run = 0;
    for (size_t i = 0, b = 0; i < n; ++i) {
      while (b < starts.size() && starts[b] <= static_cast<int>(i)) {
        if (starts[b] > 0 && starts[b] == static_cast<int>(i)) ++run;
        ++b;
      }
      runOf[i] = run;
    }
    std::vector<std::vector<int>> triangles(static_cast<size_t>(run) + 1);
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
      auto& list = triangles[static_cast<size_t>(runOf[static_cast<size_t>(pointOf[mesh.triangles[t]])])];
      for (size_t j = 0; j < 3; ++j) list.push_back(static_cast<int>(mesh.triangles[t + j]));
    }
    std::vector<int> local(mesh.vertices.size(), -1);  // a vertex's index in the run being made
    int k = 0;
    for (const std::vector<int>& list : triangles) {
      if (list.empty()) continue;
      GameObject* o = object(barriers, "Run_" + std::to_string(++k), {}, Quaternion::identity(), barriers->tag());
      auto* c = o->addComponent<engine::MeshCollider>();
      for (int v : list) {
        int& l = local[static_cast<size_t>(v)];
        if (l < 0) {
          l = static_cast<int>(c->vertices.size());
          c->vertices.push_back(mesh.vertices[static_cast<size_t>(v)]);
        }
        c->triangles.push_back(l);
      }
    }
  }

  void bridges(GameObject* scenery) {
    const auto& pts = walk_.points;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (pts[i].kind != TrackPieceKind::Bridge || !pts[i].newRun) continue;
      size_t j = i;
      while (j + 1 < pts.size() && pts[j + 1].piece == pts[i].piece && !pts[j + 1].newRun) ++j;
      const TrackPoint& a = pts[i];
      const TrackPoint& b = pts[j];
      const float length = Vector3::distance(a.position, b.position);
      if (length < 0.5f) continue;
      const Vector3 mid = (a.position + b.position) * 0.5f;
      const float floor = theFloor() - 40;
      if (a.walled)
        for (float side : {-1.0f, 1.0f}) {
          GameObject* rail = box(scenery, "Railing", mid + a.right() * (side * (a.width / 2 + 0.15f)) + Vector3{0, 0.55f, 0},
                                 yaw(a.heading), {0.3f, 1.1f, length}, kWood, true);
          // Drawn as railing modules of 2 m (props/Bridge:Railing), stretched to fit.
          const int modules = std::max(1, static_cast<int>(std::lround(length / 2)));
          const float each = length / modules;
          bool drawn = true;
          for (int k = 0; k < modules && drawn; ++k)
            drawn = model(rail, "Look", "props/Bridge:Railing", {0, -0.55f, -length / 2 + each * (k + 0.5f)},
                          Quaternion::identity(), {1, 1, each / 2}) != nullptr;
          if (drawn) rail->getComponent<engine::MeshRenderer>()->setEnabled(false);
        }
      for (float s = 4; s < length; s += 10)
        for (float side : {-1.0f, 1.0f}) {
          const Vector3 at = a.position + a.forward() * s + a.right() * (side * a.width * 0.35f);
          const float h = a.position.y - 0.6f - floor;
          GameObject* pier = post(scenery, "Pillar", {at.x, floor, at.z}, h, 0.4f, recipe_.sceneryColor);
          if (GameObject* look = cover(pier, "props/Bridge:Pillar", {0, -h / 2, 0}, {1, h, 1})) {
            paint(look, "pier", recipe_.sceneryColor);
            paint(model(pier, "Cap", "props/Bridge:PillarCap", {0, h / 2, 0}, Quaternion::identity()), "pier",
                  recipe_.sceneryColor);
          }
        }
    }
  }

  // Boards on both sides where the racing line starts to brake for what comes.
  void brakeSigns(GameObject* parent) {
    const auto& line = walk_.racingLine;
    int k = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      if (!line[i].brake || (i > 0 && line[i - 1].brake)) continue;
      // Only where it matters: the zone ends at least 15 km/h slower.
      size_t end = i;
      while (end + 1 < line.size() && line[end].brake) ++end;
      if (line[i].speedKmh - line[end].speedKmh < 15) continue;
      Vector3 along = line[i + 1].position - line[i].position;
      along.y = 0;
      if (along.magnitude() < 1e-3f) continue;
      const float heading = std::atan2(along.x, along.z) * engine::kRad2Deg;
      GameObject* sign = object(parent, "BrakeSign_" + std::to_string(++k), line[i].position, yaw(heading));
      for (float side : {-1.0f, 1.0f}) {
        const Vector3 offset = Vector3{side * (recipe_.width / 2 + 1.2f), 0, 0};
        GameObject* legs = model(sign, "Legs", "props/Sign:Legs", offset + Vector3{0, 0.2f, 0}, Quaternion::identity(),
                                 {1.2f / 1.1f, 1, 1});
        if (!legs) post(sign, "Post", offset + Vector3{0, -0.6f, 0}, 2.4f, 0.06f, kWhite);
        box(sign, "Board", offset + Vector3{0, 1.5f, 0}, Quaternion::identity(), {1.2f, 0.8f, 0.06f}, recipe_.accentColor,
            false, "stripes");
      }
    }
  }

  // A row of chevron boards on the outside of every marked curve, lit one after another in the turn's direction.
  void curveArrows(GameObject* parent) {
    const auto& pts = walk_.points;
    int k = 0;
    for (size_t i = 0; i < recipe_.parsed.size(); ++i) {
      const TrackPiece& pc = recipe_.parsed[i];
      if (pc.kind != TrackPieceKind::Curve || std::fabs(pc.angle) < kArrowCurveAngle || pc.radius > kArrowCurveRadius) continue;
      std::vector<const TrackPoint*> curve;
      for (const TrackPoint& p : pts)
        if (p.piece == static_cast<int>(i)) curve.push_back(&p);
      if (curve.size() < 2) continue;
      const float outside = pc.angle > 0 ? -1.0f : 1.0f;  // a right turn's outside is on the left
      const float start = curve.front()->distance;
      const float span = std::min(curve.back()->distance - start, 30.0f);
      GameObject* row = object(parent, "Arrows_" + std::to_string(++k), Vector3::zero(), Quaternion::identity());
      auto* manager = row->addComponent<Arrow_Manager>();
      manager->timeGlow = 0.15f;
      manager->normalMat.color = {0.75f, 0.75f, 0.75f, 1};
      manager->normalMat.mainTexture = "chevron";
      manager->glowingMat.color = {1, 0.85f, 0.1f, 1};
      manager->glowingMat.mainTexture = "chevron";
      manager->glowingMat.emission = {0.9f, 0.7f, 0.05f, 1};
      size_t at = 0;
      for (int a = 0; a < kArrowsPerCurve; ++a) {
        const float d = start + span * static_cast<float>(a) / (kArrowsPerCurve - 1);
        while (at + 1 < curve.size() && curve[at + 1]->distance <= d) ++at;
        const TrackPoint& p = *curve[at];
        const float gap = recipe_.walled() ? 1.6f : 1.0f;
        const Vector3 foot = p.edge(outside) + p.right() * (outside * gap);
        GameObject* board = object(row, "Arrow", foot + Vector3{0, 1.3f, 0},
                                   Quaternion::euler(0, p.heading, outside > 0 ? 180.0f : 0.0f));
        auto* r = board->addComponent<engine::MeshRenderer>();
        r->shape = engine::MeshShape::Box;
        r->size = {1.1f, 0.8f, 0.06f};
        r->castShadows = false;
        r->material = manager->normalMat;
        manager->allArrows.emplace_back(r);
        if (!model(row, "Legs", "props/Sign:Legs", foot, yaw(p.heading)))
          post(row, "Post", foot + Vector3{0, -0.5f, 0}, 1.4f, 0.05f, kWhite);
      }
    }
  }

  // True when `at` is at least `clear` m beside every point of the track (measured on the ground plane).
  bool clearOfTrack(const Vector3& at, float clear) const {
    for (const TrackPoint& q : walk_.points) {
      const float dx = q.position.x - at.x, dz = q.position.z - at.z, r = q.width / 2 + clear;
      if (dx * dx + dz * dz < r * r) return false;
    }
    return true;
  }

  // Drawn-only props along the track (no colliders): cones at every kicker's foot; tyre walls
  // behind the barrier on the outside of the circuit's curves and trees beyond it; cacti on the
  // canyon's lower rock towers (placed with the towers); buoys on the open water.
  void trackside(GameObject* s) {
    const auto& pts = walk_.points;
    for (size_t i = 0; i < pts.size(); ++i) {
      const TrackPoint& p = pts[i];
      if (p.kind != TrackPieceKind::Kicker || (i > 0 && pts[i - 1].piece == p.piece)) continue;
      for (float side : {-1.0f, 1.0f})
        for (float along : {-1.5f, 0.0f})
          lodModel(s, "Cone", "props/Cone", p.edge(side) + p.right() * (side * 0.5f) + p.forward() * along,
                   yaw(p.heading + 30 * side));
    }
    // Hazard stripes across every kicker's face at its lip.
    constexpr float kBandWidth = 8;  // m, the stripe band model's width
    for (const TrackJump& j : walk_.jumps)
      model(s, "LipBand", "props/Ramp:LipBand", j.lip.position + Vector3{0, 0.03f, 0},
            yaw(j.lip.heading) * Quaternion::euler(-j.angle, 0, 0), {j.lip.width / kBandWidth, 1, 1});
    switch (recipe_.theme) {
      case TrackTheme::Circuit: {
        constexpr float kTyreModule = 2;  // m, the length of one tyre-wall model
        for (size_t i = 0; i < recipe_.parsed.size(); ++i) {
          const TrackPiece& pc = recipe_.parsed[i];
          if (pc.kind != TrackPieceKind::Curve || std::fabs(pc.angle) < kArrowCurveAngle || !recipe_.walled()) continue;
          const float outside = pc.angle > 0 ? -1.0f : 1.0f;
          float next = -1;
          for (const TrackPoint& p : pts) {
            if (p.piece != static_cast<int>(i) || p.distance < next) continue;
            next = p.distance + kTyreModule * 0.9f;
            const Vector3 at = p.edge(outside) + p.right() * (outside * 2.6f);  // behind the barrier and the arrow boards
            // The model's face (+x) towards the track.
            lodModel(s, "TyreWall", "props/TyreWall", at + Vector3{0, -0.1f, 0}, yaw(p.heading + (outside > 0 ? 180.0f : 0.0f)));
          }
        }
        float next = 10;
        int n = 0;
        for (const TrackPoint& p : pts) {
          if (p.distance < next) continue;
          next = p.distance + 9 + 10 * noise(n, 21);
          ++n;
          // The right-hand side, where no stands are; now and then the left too, farther out.
          for (float side : {1.0f, -1.0f}) {
            if (side < 0 && noise(n, 22) < 0.6f) continue;
            const float out = (side > 0 ? 11 : 22) + 14 * noise(n, 23 + static_cast<int>(side));
            const Vector3 at = p.edge(side) + p.right() * (side * out);
            if (!clearOfTrack(at, 6)) continue;
            const float k = 0.8f + 0.45f * noise(n, 25);
            lodModel(s, "Tree", "props/Tree", at + Vector3{0, -0.4f, 0}, yaw(360 * noise(n, 26)), {k, k, k});
          }
        }
        break;
      }
      case TrackTheme::Water: {
        // Buoys marking the channel, a little outside the marker posts, red to the left and green to the right.
        float next = 8;
        for (const TrackPoint& p : pts) {
          if (p.distance < next || p.kind == TrackPieceKind::Bridge) continue;
          next = p.distance + 24;
          for (float side : {-1.0f, 1.0f}) {
            const Vector3 at = p.edge(side) + p.right() * (side * 5.0f);
            if (!clearOfTrack(at, 3)) continue;
            GameObject* b = lodModel(s, "Buoy", "props/Buoy", {at.x, kWaterY, at.z}, yaw(p.heading), {2, 2, 2});
            if (b && side > 0)
              for (auto* mr : b->getComponentsInChildren<engine::MeshRenderer>(true))
                if (mr->material.name == "paint") mr->material.color = {0.1f, 0.6f, 0.2f, 1};
          }
        }
        break;
      }
      case TrackTheme::Canyon: break;
    }
  }

  void scenery() {
    GameObject* s = object("Scenery", {}, Quaternion::identity());
    bridges(s);
    brakeSigns(s);
    curveArrows(s);
    trackside(s);
    const auto& pts = walk_.points;
    const float floor = theFloor();
    switch (recipe_.theme) {
      case TrackTheme::Water: {
        // Marker posts along both edges, red on the left, white on the right, standing out of the water.
        float next = 0;
        for (const TrackPoint& p : pts) {
          if (p.distance < next || p.kind == TrackPieceKind::Bridge) continue;
          next = p.distance + 16;
          for (float side : {-1.0f, 1.0f}) {
            const Vector3 at = p.edge(side) + p.right() * (side * 1.6f);
            const float h = at.y + 1.4f - floor;
            GameObject* pile = post(s, "Marker", {at.x, floor, at.z}, h, 0.18f, side < 0 ? kRed : kWhite);
            if (GameObject* look = cover(pile, "props/Bridge:Pile", {0, -h / 2, 0}, {1, h, 1})) {
              paint(look, "pile", side < 0 ? kRed : kWhite);
              model(pile, "Cap", "props/Bridge:PileCap", {0, h / 2, 0}, Quaternion::identity());
            }
          }
        }
        break;
      }
      case TrackTheme::Canyon: {
        // Rock towers beside the ledge, left and right in turn, and rock under the track.
        float next = 0;
        int n = 0;
        for (const TrackPoint& p : pts) {
          if (p.distance < next) continue;
          next = p.distance + 14;
          ++n;
          const float side = n % 2 ? -1.0f : 1.0f;
          const float w = 4 + 4 * noise(n, 1), d = 4 + 4 * noise(n, 2), up = 3 + 14 * noise(n, 3);
          const Vector3 at = p.edge(side) + p.right() * (side * (LevelBuilder::kDeadZoneReach + 1 + w / 2 + 3 * noise(n, 4)));
          const float bottom = floor - 40, top = p.position.y + up;
          const Vector3 size{w, top - bottom, d};
          GameObject* rock = box(s, "Rock", {at.x, (bottom + top) / 2, at.z}, yaw(p.heading + 40 * noise(n, 5)), size,
                                 recipe_.sceneryColor, true, "noise");
          // The tower's look is the rock model stretched over its collider, in the level's colour.
          if (GameObject* look = model(rock, "Model", "props/Rock", Vector3::zero(), Quaternion::identity(), size)) {
            rock->getComponent<engine::MeshRenderer>()->setEnabled(false);
            for (auto* mr : look->getComponentsInChildren<engine::MeshRenderer>(true)) {
              mr->material.color = recipe_.sceneryColor;
              mr->material.mainTexture = "noise";
              mr->material.textureScale = {4, 4};
            }
          }
          // A cactus or two on the lower towers' tops.
          if (up < 11)
            for (int c = 0; c < 1 + static_cast<int>(noise(n, 6) * 2); ++c) {
              const float k = 0.7f + 0.5f * noise(n, 7 + c);
              const Vector3 on{at.x + (noise(n, 9 + c) - 0.5f) * w * 0.5f, top - 0.03f * size.y, at.z + (noise(n, 11 + c) - 0.5f) * d * 0.5f};
              lodModel(s, "Cactus", "props/Cactus", on, yaw(360 * noise(n, 13 + c)), {k, k, k});
            }
          if (n % 2 == 0 && p.kind != TrackPieceKind::Plank && p.kind != TrackPieceKind::Bridge)
            box(s, "Footing", {p.position.x, floor - 20, p.position.z}, yaw(p.heading), {p.width * 0.7f, 40, 6},
                shade(recipe_.sceneryColor, 0.8f), false, "noise");
        }
        break;
      }
      case TrackTheme::Circuit: {
        // Grandstands behind the barrier along the long straights, on the left.
        for (size_t i = 0; i < recipe_.parsed.size(); ++i) {
          const TrackPiece& pc = recipe_.parsed[i];
          if (pc.kind != TrackPieceKind::Straight || pc.length < 40) continue;
          auto first = std::find_if(pts.begin(), pts.end(), [&](const TrackPoint& p) { return p.piece == static_cast<int>(i); });
          if (first == pts.end()) continue;
          const TrackPoint& p = *first;
          const float length = pc.length * 0.7f;
          const Vector3 base = p.position + p.forward() * (pc.length / 2) - p.right() * (p.width / 2 + 9);
          GameObject* stand = object(s, "Stand", base, yaw(p.heading));
          std::vector<GameObject*> tiers;
          for (int t = 0; t < 3; ++t)
            tiers.push_back(box(stand, "Tier", {-1.6f * t, 0.6f + 0.6f * t, 0}, Quaternion::identity(),
                                {1.6f, 1.2f + 1.2f * t, length},
                                t % 2 ? recipe_.sceneryColor : shade(recipe_.sceneryColor, 0.85f), true));
          GameObject* roof = box(stand, "Roof", {-1.6f, 5.2f, 0}, Quaternion::identity(), {6, 0.2f, length}, kRed, false);
          // Drawn as grandstand modules of 10 m with their crowd, the tiers' colliders as they are.
          const int modules = std::max(1, static_cast<int>(std::lround(length / 10)));
          const float each = length / modules;
          bool drawn = true;
          for (int k = 0; k < modules && drawn; ++k)
            drawn = model(stand, "Module", "props/Grandstand", {0, 0, -length / 2 + each * (k + 0.5f)},
                          Quaternion::identity(), {1, 1, each / 10}) != nullptr;
          if (drawn) {
            for (GameObject* t : tiers) t->getComponent<engine::MeshRenderer>()->setEnabled(false);
            roof->getComponent<engine::MeshRenderer>()->setEnabled(false);
          }
        }
        // Kerbs on the edges of every curve (a level without curves has none).
        std::vector<int> breaks;
        std::vector<Vector3> points;
        std::vector<float> banks;
        std::vector<engine::Color> colors;
        int stripe = 0;
        for (float side : {-1.0f, 1.0f}) {
          bool open = false;
          for (const TrackPoint& p : pts) {
            const bool curving = p.kind == TrackPieceKind::Curve && p.curvature != 0;
            if (!curving) {
              open = false;
              continue;
            }
            if (!open) breaks.push_back(static_cast<int>(points.size()));
            open = true;
            points.push_back(p.edge(side) - p.right() * (side * 0.5f));
            banks.push_back(p.bank);
            colors.push_back(stripe++ % 2 ? kRed : kWhite);
          }
        }
        if (points.size() >= 2) {
          GameObject* k = object(s, "Kerbs", {0, 0.03f, 0}, Quaternion::identity());
          auto* strip = k->addComponent<TrackStrip>();
          strip->width = 1.0f;
          strip->breaks = std::move(breaks);
          strip->points = std::move(points);
          strip->banks = std::move(banks);
          strip->colors = std::move(colors);
          strip->baseY = -0.2f;
          auto* r = k->addComponent<engine::MeshRenderer>();
          r->shape = engine::MeshShape::Custom;
          r->castShadows = false;
        }
        break;
      }
    }
  }

  // Beside every jump of kLongGap m or more, a roadside camera that follows
  // the bike over the gap and zooms in (followCam), put on screen by a
  // JumpCamera trigger at the lip.
  void jumpCameras() {
    constexpr float kLongGap = 10;  // m
    int k = 0;
    for (const TrackJump& j : walk_.jumps) {
      if (j.gap < kLongGap) continue;
      const std::string name = "JumpCam_" + std::to_string(++k);
      const Vector3 mid = (j.lip.position + j.landing.position) * 0.5f;
      const Vector3 from = mid + j.lip.right() * (j.lip.width / 2 + 9) - j.lip.forward() * 4 + Vector3{0, 3, 0};
      GameObject* cam = object(name, from, Quaternion::lookRotation((j.lip.position - from).normalized()));
      auto* c = cam->addComponent<engine::Camera>();
      c->fieldOfView = 55;
      c->depth = 5;  // over the chase camera
      auto* f = cam->addComponent<followCam>();
      f->allowZoom = true;
      f->zoomSpeed = 0.35f;
      f->minCamFOV = 24;
      f->thisCam = c;
      f->initPOV = c->fieldOfView;
      keepOff(cam);
      GameObject* t = object(name + "_Trigger", j.lip.position, yaw(j.lip.heading));
      auto* box = t->addComponent<engine::BoxCollider>();
      box->isTrigger = true;
      box->size = {j.lip.width + 2, 5, 1.5f};
      box->center = {0, 2.5f, 0};
      t->addComponent<JumpCamera>()->view = f;
    }
  }

  // The land round the level, seeded by the level's name (TerrainBuilder).
  void terrain() {
    float floor = theFloor() + 0.5f;                                       // the circuit's field
    if (recipe_.theme == TrackTheme::Water) floor = -20;                   // the deepest sea floor
    if (recipe_.theme == TrackTheme::Canyon) floor = theFloor() - 52;      // the canyon's floor
    uint32_t seed = 2166136261u;
    for (char ch : level_->name()) seed = (seed ^ static_cast<uint8_t>(ch)) * 16777619u;
    pending_.push_back(TerrainBuilder(walk_, recipe_.theme, seed, floor).build(level_));
  }

  void shots() {
    Vector3 lo, hi;
    walk_.bounds(lo, hi);
    const Vector3 centre = (lo + hi) * 0.5f;
    // The floor of 40 m keeps the camera at a useful distance on a very short level.
    const float extent = std::max({hi.x - lo.x, hi.z - lo.z, 40.0f});
    auto shot = [&](const std::string& name, const Vector3& from, const Vector3& at) {
      object(name, from, Quaternion::lookRotation((at - from).normalized()));
    };
    // 1: the whole level from high above behind the start.
    Vector3 away = Vector3{0, 0, 0} - Vector3{centre.x, 0, centre.z};
    // When the level's middle lies almost over the start, there is no direction to normalise, so
    // the camera goes straight back along -z.
    if (away.magnitude() < 1) away = {0, 0, -1};
    away = away.normalized();
    // With an extent of 200 m the camera stands 150 m from the centre towards the start, 50 m to
    // the left in x and 110 m up.
    shot("CamPos_1", centre + away * (0.75f * extent) + Vector3{-0.25f * extent, 0.55f * extent, 0}, centre);
    // 2: low beside the first jump (or the middle of the level when there is none).
    TrackPoint focus = walk_.points[walk_.points.size() / 2];
    if (!walk_.jumps.empty()) focus = walk_.jumps.front().lip;
    shot("CamPos_2", focus.position + focus.right() * (focus.width + 12) - focus.forward() * 8 + Vector3{0, 4, 0},
         focus.position + focus.forward() * 6);
    // 3: just behind the start, looking down the track.
    shot("CamPos_3", Vector3{0, 2.8f, -7}, Vector3{0, 0.8f, 15});
  }

  // --- hazards -------------------------------------------------------------

  engine::AudioSource* sound(GameObject* o, const char* clip, float volume = 1) {
    auto* a = o->addComponent<engine::AudioSource>();
    a->clipName = clip;
    a->volume = volume;
    return a;
  }
  // A kinematic body: moved by its animation or by code, pushing what it meets.
  engine::Rigidbody* kinematicBody(GameObject* o, float mass) {
    auto* b = o->addComponent<engine::Rigidbody>();
    b->mass = mass;
    b->isKinematic = true;
    b->useGravity = false;
    return b;
  }
  // A template copied at run time: kept switched off (copies are switched on).
  GameObject* templateObject(GameObject* parent, const std::string& name, const Vector3& pos) {
    GameObject* o = object(parent, name, pos, Quaternion::identity());
    // object() has just added this entry as the last one, so removing the last takes out exactly
    // the template. Nothing may be created between the two lines.
    pending_.pop_back();
    return o;
  }
  // Notes the bike's hits in the run's events, with an impact sound.
  void reportsHits(GameObject* o, GameObject* hazard) {
    // The part that is struck and the hazard reported can differ: a swinging log carries this
    // component but names its pivot as the hazard.
    auto* h = o->addComponent<Hazard_Hit>();
    h->hazard.reset(hazard);
    h->hitSound = sound(o, clips::kThud);
  }
  // The states carry only a name, a length and looping. The movement itself comes from a
  // KeyframeMotion that the callers add with motions of the same names and length, so the two must
  // be changed together.
  engine::Animator* animator(GameObject* o, const std::string& first, const std::vector<std::pair<std::string, float>>& states) {
    auto* a = o->addComponent<engine::Animator>();
    a->ikPass = false;
    for (const auto& [name, length] : states) {
      engine::AnimatorState st;
      st.name = name;
      st.length = length;
      st.loop = true;
      a->states.push_back(st);
    }
    a->defaultState = first;
    return a;
  }

  void hazards() {
    int n[32] = {};  // hazards made so far, by kind
    for (const TrackMark& m : walk_.hazards) {
      const TrackPiece& pc = recipe_.parsed[m.piece];
      const std::string name = hazardName(pc.kind) + "_" + std::to_string(++n[static_cast<int>(pc.kind)]);
      switch (pc.kind) {
        case TrackPieceKind::Boulder: boulder(name, m.at, pc); break;
        case TrackPieceKind::Logs: logs(name, m.at, pc); break;
        case TrackPieceKind::Landslide: landslide(name, m.at, pc); break;
        case TrackPieceKind::Windmill: windmill(name, m, pc); break;
        case TrackPieceKind::FerrisWheel: ferrisWheel(name, m.at, pc); break;
        case TrackPieceKind::Crushers: crushers(name, m.at, pc); break;
        case TrackPieceKind::Volcano: volcano(name, m.at, pc); break;
        case TrackPieceKind::Water: water(name, m.at, pc); break;
        case TrackPieceKind::Crates: crates(name, m.at, pc); break;
        default: break;
      }
    }
  }
  static std::string hazardName(TrackPieceKind k) {
    switch (k) {
      case TrackPieceKind::Boulder: return "Boulder";
      case TrackPieceKind::Logs: return "Logs";
      case TrackPieceKind::Landslide: return "Landslide";
      case TrackPieceKind::Windmill: return "Windmill";
      case TrackPieceKind::FerrisWheel: return "FerrisWheel";
      case TrackPieceKind::Crushers: return "Crushers";
      case TrackPieceKind::Volcano: return "Volcano";
      case TrackPieceKind::Water: return "Water";
      case TrackPieceKind::Crates: return "Crates";
      default: return "Hazard";
    }
  }

  // A rock held high over the road on a ledge; riding past the mark lets it fall `ahead` m on.
  void boulder(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    if (pc.rolls) {
      rollingStone(name, at, pc);
      return;
    }
    GameObject* g = object(name, at.position, yaw(at.heading));
    const float s = pc.size;
    const Vector3 rockAt{pc.offset, pc.height + s / 2, pc.ahead};
    GameObject* rock = object(g, "Rock", rockAt, Quaternion::euler(0, 20, 0));
    kinematicBody(rock, 1500)->useGravity = true;
    rock->addComponent<engine::BoxCollider>()->size = {s, s * 0.8f, s};
    auto* r = rock->addComponent<engine::MeshRenderer>();
    r->size = {s, s * 0.8f, s};
    r->material.color = {0.5f, 0.33f, 0.22f, 1};
    r->material.mainTexture = "noise";
    paint(cover(rock, "props/Boulder:Boulder", Vector3::zero(), Vector3{s, s * 0.8f, s} * 1.08f), "rock", r->material.color,
          "noise");
    reportsHits(rock, rock);
    GameObject* dust = object(g, "Dust", rockAt, Quaternion::euler(-90, 0, 0));
    auto* ps = dust->addComponent<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionEnabled = false;
    ps->startColor = {0.7f, 0.6f, 0.48f, 0.7f};
    ps->startSize = 1.4f;
    ps->startSpeed = 3;
    ps->startLifetime = 2.5f;
    ps->spread = 1;
    ps->gravity = 1;
    ps->maxParticles = 200;
    const float out = pc.offset >= 0 ? 1.0f : -1.0f;
    box(g, "Ledge", {pc.offset + out * 7, pc.height + s + 1.2f, pc.ahead}, Quaternion::identity(), {s + 14, 2.4f, s + 4},
        recipe_.sceneryColor, false, "noise");
    // A rock column holds the ledge up at its outer end, from the water or the canyon's depths.
    const float ledgeBottom = pc.height + s;
    const float columnBottom = theFloor() - (recipe_.theme == TrackTheme::Canyon ? 40 : 1) - at.position.y;
    if (columnBottom < ledgeBottom)
      box(g, "Column", {pc.offset + out * (7 + (s + 14) / 2 - 2.5f), (ledgeBottom + columnBottom) / 2, pc.ahead},
          Quaternion::euler(0, 15, 0), {4, ledgeBottom - columnBottom, 4}, shade(recipe_.sceneryColor, 0.85f), false,
          "noise");
    GameObject* t = object(g, "Trigger", {}, Quaternion::identity());
    auto* c = t->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    c->size = {at.width + 2, 5, 1.5f};
    c->center = {0, 2.7f, 0};
    auto* ct = t->addComponent<Custom_Trigger>();
    ct->challengeNumber = 2;
    ct->fallingStone = rock->getComponent<engine::Rigidbody>();
    ct->rockSmoke = ps;
    ct->releaseSound = sound(t, clips::kRumble);
  }

  // A round stone resting on the road ahead, held until the bike rides past
  // the mark: then it rolls down whatever slope it stands on (on a climb,
  // towards the rider). `height` is the road's height there over the mark's.
  void rollingStone(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading));
    const float radius = pc.size / 2;
    GameObject* rock = object(g, "Rock", {pc.offset, pc.height + radius + 0.05f, pc.ahead}, Quaternion::identity());
    auto* body = kinematicBody(rock, 600);
    body->useGravity = true;
    rock->addComponent<engine::SphereCollider>()->radius = radius;
    auto* r = rock->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Sphere;
    r->radius = radius;
    r->segments = 14;
    r->material.color = {0.45f, 0.4f, 0.36f, 1};
    r->material.mainTexture = "noise";
    reportsHits(rock, rock);
    GameObject* t = object(g, "Trigger", {}, Quaternion::identity());
    auto* c = t->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    c->size = {at.width + 2, 5, 1.5f};
    c->center = {0, 2.7f, 0};
    auto* ct = t->addComponent<Custom_Trigger>();
    ct->challengeNumber = 7;
    ct->rollingS = body;
    ct->releaseSound = sound(t, clips::kRumble);
  }

  // Light crates stacked across part of the road, `ahead` m past the mark:
  // held until the bike reaches them, then they burst apart along its heading.
  void crates(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading));
    GameObject* stack = object(g, "Stack", {pc.offset, 0, pc.ahead}, Quaternion::identity());
    const float edge = 0.9f;  // m
    int k = 0;
    for (int layer = 0; layer < 2; ++layer)
      for (int i = 0; i < pc.count - layer; ++i) {
        const float x = (i - (pc.count - layer - 1) * 0.5f) * (edge + 0.05f);
        GameObject* crate = box(stack, "Crate_" + std::to_string(++k), {x, edge / 2 + layer * edge, 0},
                                Quaternion::euler(0, 8.0f * ((i + layer) % 3 - 1), 0), {edge, edge, edge}, kWood, true,
                                "stripes");
        kinematicBody(crate, 8)->useGravity = true;
      }
    reportsHits(stack, stack);
    GameObject* t = object(g, "Trigger", {0, 0, pc.ahead - 3}, Quaternion::identity());
    auto* c = t->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    c->size = {at.width + 2, 4, 1.5f};
    c->center = {0, 2, 0};
    auto* ct = t->addComponent<Custom_Trigger>();
    ct->challengeNumber = -1;
    ct->window.reset(stack);
    ct->releaseSound = sound(t, clips::kThud);
  }

  // m: a swinging log or a crusher farther than this from the bike stands still (its clock runs on).
  static constexpr float kMachineReach = 120;
  // Frames over the road, each with a log on ropes that swings across it ("Logs_R").
  void logs(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading));
    const float half = at.width / 2 + 1.2f, top = 8;
    for (int k = 0; k < pc.count; ++k) {
      const float z = pc.ahead + k * pc.spacing;
      for (float side : {-1.0f, 1.0f}) post(g, "Post", {side * half, -1, z}, top + 1.2f, 0.25f, kWood);
      box(g, "Beam", {0, top, z}, Quaternion::identity(), {2 * half + 0.6f, 0.45f, 0.45f}, kWood, false);
      GameObject* pivot = object(g, "Log_" + std::to_string(k + 1), {0, top - 0.3f, z}, Quaternion::identity());
      kinematicBody(pivot, 300);
      // The log swings at the step's pace: it stands where it does at any frame rate.
      animator(pivot, pc.swinging ? "Logs_R" : "Logs_Idle", {{"Logs_Idle", 1}, {"Logs_R", pc.speed}})->inPhysicsStep = true;
      auto* motion = pivot->addComponent<engine::KeyframeMotion>();
      const float raised = 75;
      motion->motions.push_back({"Logs_Idle", {{0, {}, {0, 0, -raised}}}, true, 0});
      motion->motions.push_back(
          {"Logs_R", {{0, {}, {0, 0, -raised}}, {pc.speed / 2, {}, {0, 0, raised}}, {pc.speed, {}, {0, 0, -raised}}}, true,
           pc.phase});
      pivot->addComponent<logHitter>();
      pivot->addComponent<MachineSleep>()->reach = kMachineReach;
      sound(pivot, clips::kSwing, 0.8f);
      for (float dz : {-1.1f, 1.1f}) box(pivot, "Rope", {0, -3.2f, dz}, Quaternion::identity(), {0.08f, 6.4f, 0.08f}, kWhite, false);
      // The striking volume: across the road is its forward, so a hit flings the bike sideways.
      GameObject* log = object(pivot, "Log", {0, -6.5f, 0}, Quaternion::euler(0, 90, 0), "LG_Col");
      auto* c = log->addComponent<engine::BoxCollider>();
      c->isTrigger = true;
      c->size = {3.4f, 1.2f, 1.2f};
      auto* r = log->addComponent<engine::MeshRenderer>();
      r->shape = engine::MeshShape::Cylinder;
      r->axis = engine::ShapeAxis::X;
      r->radius = 0.55f;
      r->height = 3.4f;
      r->segments = 12;
      r->material.color = {0.45f, 0.3f, 0.17f, 1};
      r->material.mainTexture = "noise";
      cover(log, "props/Log:Log");
      reportsHits(log, pivot);
    }
  }

  // A slope beside the road from which stones roll across it, one every timeGap s;
  // those due while the bike is farther than kLandslideReach m from the top are not made
  // (gone across the road long before it could get there).
  static constexpr float kLandslideReach = 150;  // m
  void landslide(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading));
    const float side = pc.offset > 0 ? 1.0f : -1.0f;
    const float x0 = side * (at.width / 2 + 0.4f), x1 = pc.offset, h = 10;
    const float run = std::fabs(x1 - x0), len = std::sqrt(run * run + h * h);
    const float tilt = std::atan2(h, run) * engine::kRad2Deg;
    const Vector3 mid{(x0 + x1) / 2, h / 2 - 0.6f, 0};
    box(g, "Slope", mid, Quaternion::euler(0, 0, side * tilt), {len, 1, 12}, shade(recipe_.sceneryColor, 0.9f), true, "noise");
    box(g, "Scar", mid + Vector3{0, 0.55f, 0}, Quaternion::euler(0, 0, side * tilt), {len * 0.9f, 0.1f, 9},
        {0.5f, 0.38f, 0.28f, 1}, false, "noise");
    GameObject* stone = templateObject(g, "StoneTemplate", {});
    auto* b = stone->addComponent<engine::Rigidbody>();
    b->mass = 120;
    b->angularDrag = 0.2f;
    stone->addComponent<engine::SphereCollider>()->radius = 0.6f;
    auto* r = stone->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Sphere;
    r->radius = 0.6f;
    r->segments = 10;
    r->material.color = {0.5f, 0.42f, 0.35f, 1};
    r->material.mainTexture = "noise";
    paint(cover(stone, "props/Boulder:Boulder", Vector3::zero(), {1.25f, 1.25f, 1.25f}), "rock", r->material.color, "noise");
    reportsHits(stone, stone);
    GameObject* spawner = object(g, name + "_Stones", {x1 - side * 1.5f, h + 1.2f, 0}, Quaternion::identity());
    auto* ls = spawner->addComponent<Land_Slide>();
    ls->stonePrefab.reset(stone);
    ls->timeGap = pc.timeGap;
    ls->stoneSize = {0.8f, 1.5f};
    ls->maxStones = pc.count;
    ls->stoneLife = 8;
    ls->reach = kLandslideReach;
    auto* rumble = sound(spawner, clips::kRumble, 0.6f);
    rumble->playOnAwake = true;
  }

  // A windmill over the gap of the kicker just before the mark: its blades sweep the jump.
  void windmill(const std::string& name, const TrackMark& m, const TrackPiece& pc) {
    const TrackJump* jump = nullptr;
    for (const TrackJump& j : walk_.jumps)
      if (j.piece < m.piece) jump = &j;
    Vector3 base = m.at.position;
    float heading = m.at.heading, hub = 8, width = m.at.width;
    if (jump) {
      base = (jump->lip.position + jump->landing.position) * 0.5f;
      base.y = jump->lip.position.y;
      heading = jump->lip.heading;
      hub = 6.5f;
    }
    GameObject* g = object(name, base, yaw(heading));
    const float blade = 7.5f, towerX = blade + 2.5f;
    const float towerH = 40 + hub + 1.5f;
    paint(cover(post(g, "Tower", {towerX, -40, 1.2f}, towerH, 0.9f, recipe_.sceneryColor), "props/Windmill:Tower",
                {0, -towerH / 2, 0}, {1, towerH, 1}),
          "wood", recipe_.sceneryColor);
    GameObject* arm = box(g, "Arm", {towerX / 2, hub, 1.2f}, Quaternion::identity(), {towerX, 0.5f, 0.5f}, kWood, false);
    GameObject* nacelle = box(g, "Nacelle", {0, hub, 1.2f}, Quaternion::identity(), {1.4f, 1.4f, 2.2f}, kRed, false);
    if (model(g, "Head", "props/Windmill:Head", {0, hub, 0}, Quaternion::identity()))
      for (GameObject* o : {arm, nacelle}) o->getComponent<engine::MeshRenderer>()->setEnabled(false);
    (void)width;
    GameObject* fan = object(g, "WindmillFan", {0, hub, 0}, Quaternion::euler(0, 0, pc.phase));
    kinematicBody(fan, 800);
    if (pc.speed != 0) {
      auto* turn = fan->addComponent<Rotate>();
      turn->axis = {0, 0, 1};
      turn->speed = pc.speed;
    }
    for (int i = 0; i < 4; ++i) {
      GameObject* arm = object(fan, "Blade_" + std::to_string(i + 1), {}, Quaternion::euler(0, 0, 90.0f * i));
      GameObject* sail = box(arm, "Sail", {0, 0.7f + blade / 2, 0}, Quaternion::identity(), {1.3f, blade, 0.3f},
                             i % 2 ? kWhite : recipe_.accentColor, true, "stripes");
      paint(cover(sail, "props/Windmill:Sail", {0, -0.7f - blade / 2, 0}), "canvas", i % 2 ? kWhite : recipe_.accentColor);
    }
    cover(box(fan, "Hub", {}, Quaternion::identity(), {1.2f, 1.2f, 0.6f}, kWood, false), "props/Windmill:Hub");
    reportsHits(fan, fan);
  }

  // A ferris wheel standing across the road: its cabins sweep across it at the bottom.
  void ferrisWheel(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    const Vector3 centre = at.position + at.forward() * pc.ahead;
    GameObject* g = object(name, centre, yaw(at.heading));
    const float R = pc.size, hub = R + 2.9f;
    for (float side : {-1.0f, 1.0f})
      for (float dz : {-1.6f, 1.6f}) post(g, "Leg", {side * (at.width / 2 + 2.5f), -30, dz}, 30 + hub, 0.35f, kWhite);
    box(g, "Axle", {0, hub, 0}, Quaternion::identity(), {at.width + 5.5f, 0.6f, 0.6f}, kWhite, false);
    GameObject* wheel = object(g, "Wheel", {0, hub, 0}, Quaternion::euler(0, 0, pc.phase));
    auto* turn = wheel->addComponent<Rotate>();
    turn->axis = {0, 0, 1};
    turn->speed = pc.speed;
    const int rim = 28;
    std::vector<GameObject*> frame;  // rim and spokes, drawn by the wheel model when it reads
    for (int i = 0; i < rim; ++i) {
      const float a = 360.0f * i / rim;
      const float seg = 2 * engine::kPi * R / rim + 0.1f;
      frame.push_back(box(wheel, "Rim", Quaternion::euler(0, 0, a) * Vector3{0, R, 0}, Quaternion::euler(0, 0, a), {seg, 0.35f, 0.35f},
          i % 2 ? kRed : kWhite, false));
    }
    for (int i = 0; i < 8; ++i) {
      const float a = 45.0f * i;
      frame.push_back(box(wheel, "Spoke", Quaternion::euler(0, 0, a) * Vector3{0, R / 2, 0}, Quaternion::euler(0, 0, a),
                          {0.18f, R, 0.18f}, kWhite, false));
    }
    constexpr float kModelRadius = 10;  // m, the wheel model's rim
    if (model(wheel, "Look", "props/FerrisWheel:Wheel", Vector3::zero(), Quaternion::identity(),
              {R / kModelRadius, R / kModelRadius, 1}))
      for (GameObject* o : frame) o->getComponent<engine::MeshRenderer>()->setEnabled(false);
    for (int i = 0; i < pc.count; ++i) {
      const float a = 360.0f * i / pc.count;
      // Each cabin turns back as much as the wheel turns it, so it hangs level.
      GameObject* cabin = object(wheel, "Cabin_" + std::to_string(i + 1), Quaternion::euler(0, 0, a) * Vector3{0, R, 0},
                                 Quaternion::euler(0, 0, -pc.phase));
      auto* level = cabin->addComponent<Rotate>();
      level->axis = {0, 0, 1};
      level->speed = -pc.speed;
      kinematicBody(cabin, 400);
      GameObject* car = box(cabin, "Car", {0, -1.7f, 0}, Quaternion::identity(), {2.6f, 1.8f, 2.2f},
                            i % 2 ? recipe_.accentColor : kRed, true);
      GameObject* hanger = box(cabin, "Hanger", {0, -0.4f, 0}, Quaternion::identity(), {0.12f, 0.8f, 0.12f}, kWhite, false);
      if (GameObject* look = model(cabin, "Look", "props/FerrisWheel:Cabin", Vector3::zero(), Quaternion::identity())) {
        paint(look, "car", i % 2 ? recipe_.accentColor : kRed);
        for (GameObject* o : {car, hanger}) o->getComponent<engine::MeshRenderer>()->setEnabled(false);
      }
      reportsHits(cabin, cabin);
    }
  }

  // t s into a cycle of P s, as a time from 0 to P.
  static float wave(float t, float P) { return t - std::floor(t / P) * P; }
  // Blocks over the road that slam down onto it and rise again: a bike that holds
  // the piece's pace meets each one at the same point of its cycle.
  void crushers(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading));
    const float half = at.width / 2 + 1.0f, hb = 2.4f, up = 4.4f + hb / 2, down = hb / 2 + 0.15f, P = pc.speed;
    for (int k = 0; k < pc.count; ++k) {
      const float z = pc.ahead + k * pc.spacing;
      for (float side : {-1.0f, 1.0f})
        cover(post(g, "Post", {side * half, -1, z}, 9, 0.3f, {0.3f, 0.3f, 0.32f, 1}), "props/Crusher:Post", {0, -4.5f, 0});
      cover(box(g, "Beam", {0, 8, z}, Quaternion::identity(), {2 * half + 0.6f, 0.6f, 0.6f}, {0.3f, 0.3f, 0.32f, 1}, false),
            "props/Crusher:Beam", Vector3::zero(), {2 * half + 0.6f, 1, 1});
      GameObject* c = object(g, "Crusher_" + std::to_string(k + 1), {0, 0, z}, Quaternion::identity());
      kinematicBody(c, 5000);
      animator(c, "Crush", {{"Crush", P}})->inPhysicsStep = true;  // at the step's pace, as the logs
      auto* motion = c->addComponent<engine::KeyframeMotion>();
      motion->motions.push_back({"Crush",
                                 {{0, {0, up, 0}, {}},
                                  {0.45f * P, {0, up, 0}, {}},
                                  {0.55f * P, {0, down, 0}, {}},
                                  {0.75f * P, {0, down, 0}, {}},
                                  {P, {0, up, 0}, {}}},
                                 true,
                                 wave(pc.phase - k * pc.spacing / (pc.pace / 3.6f), P)});
      c->addComponent<engine::BoxCollider>()->size = {at.width + 0.4f, hb, 3};
      auto* r = c->addComponent<engine::MeshRenderer>();
      r->size = {at.width + 0.4f, hb, 3};
      r->material.color = {0.55f, 0.55f, 0.58f, 1};
      r->material.mainTexture = "stripes";
      constexpr float kBlockWidth = 8.4f;  // m, the block model's width
      cover(c, "props/Crusher:Block", Vector3::zero(), {(at.width + 0.4f) / kBlockWidth, 1, 1});
      reportsHits(c, c);
      c->addComponent<logHitter>();
      c->addComponent<MachineSleep>()->reach = kMachineReach;
      // The striking face, pointing down so it crushes without a fling. Even
      // fully down it stays clear of the road, so it never rests on a static shape.
      GameObject* strike = object(c, "Strike", {0, -hb / 2 + 0.05f, 0}, Quaternion::euler(90, 0, 0), "LG_Col");
      auto* sc = strike->addComponent<engine::BoxCollider>();
      sc->isTrigger = true;
      sc->size = {at.width + 0.2f, 2.8f, 0.3f};
    }
  }

  static constexpr float kVolcanoReach = 250;  // m
  // A volcano beside the road whose vent throws glowing rocks in high arcs
  // that come down on and around the road.
  void volcano(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    const Vector3 where = at.position + at.right() * pc.offset;
    GameObject* g = object(name, {where.x, at.position.y, where.z}, yaw(at.heading));
    const float top = 24;
    const Color rock{0.28f, 0.22f, 0.2f, 1};
    const float radii[] = {20, 14, 8.5f};
    float y = -45;
    std::vector<GameObject*> cones;  // drawn by the mountain model when it reads
    for (int i = 0; i < 3; ++i) {
      const float h = i == 0 ? 45 + top * 0.4f : top * 0.3f;
      cones.push_back(post(g, "Cone", {0, y, 0}, h, radii[i], shade(rock, 1 - 0.1f * i)));
      y += h;
    }
    if (GameObject* look = model(g, "Mountain", "props/Volcano:Mountain", Vector3::zero(), Quaternion::identity())) {
      paint(look, "rock", rock, "noise");
      for (GameObject* o : cones) o->getComponent<engine::MeshRenderer>()->setEnabled(false);
    }
    GameObject* lava = object(g, "Lava", {0, y + 0.1f, 0}, Quaternion::identity());
    auto* lr = lava->addComponent<engine::MeshRenderer>();
    lr->shape = engine::MeshShape::Cylinder;
    lr->radius = 6;
    lr->height = 0.4f;
    lr->material.color = {0.9f, 0.3f, 0.05f, 1};
    lr->material.emission = {1, 0.35f, 0.05f, 1};
    lr->material.setFloat("_EmissionIntensity", 1);
    auto* glow = lava->addComponent<Volcano_Glow>();
    glow->thisMat = lr;
    glow->glowSpeed = 2;
    const float ventY = y + 1.5f;
    GameObject* vent = object(g, "Vent", {0, ventY, 0}, Quaternion::identity());

    // The rock: a glowing lava bomb, big enough to read from the road at a
    // distance. Light, so a bike that meets one shoves it aside.
    const float radius = 1.0f, mass = 4;  // m at scale 1, kg
    GameObject* t = templateObject(g, "RockTemplate", {0, ventY, 0});
    t->setLayer(LevelBuilder::kDebrisLayer);
    auto* b = t->addComponent<engine::Rigidbody>();
    b->mass = mass;
    b->maxAngularSpeed = 720;
    t->addComponent<engine::SphereCollider>()->radius = radius;
    auto* r = t->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Sphere;
    r->radius = radius;
    r->segments = 12;
    r->material.color = {1, 0.42f, 0.08f, 1};
    r->material.emission = {1, 0.45f, 0.08f, 1};
    r->material.mainTexture = "noise";
    t->addComponent<Volcano_Rock>()->throwForce = mass;

    // The throw: arcs that rise kRise m/s and cover the distance to the road in
    // the flight they make. The box of directions is in world axes and holds
    // velocities in m/s per unit (the throw pushes for 1/60 s, at any frame rate).
    constexpr float kRise = 14;        // m/s, upward speed of the middle throw
    constexpr float kFrame = 1.0f / 60;  // s
    const float drop = ventY;          // m from the vent down to the road
    const float flight = (kRise + std::sqrt(kRise * kRise + 2 * TrackWalk::kGravity * drop)) / TrackWalk::kGravity;  // s
    const float across = std::fabs(pc.offset) / flight;  // m/s towards the road
    const float side = pc.offset > 0 ? 1.0f : -1.0f;
    const Quaternion q = level_->transform().rotation() * yaw(at.heading);
    auto* e = g->addComponent<Eruption>();
    e->volcanoRock.reset(t);
    e->spawnPoint.reset(vent);
    e->throwForce = mass / kFrame;  // N·s per unit of direction over a frame: 1 unit = 1 m/s
    e->throwDirStart = q * Vector3{-side * across * 0.9f, kRise * 0.9f, -across * 0.25f};
    e->throwDirEnd = q * Vector3{-side * across * 1.1f, kRise * 1.1f, across * 0.25f};
    e->minScale = 0.9f;
    e->maxScale = 1.8f;
    e->timeGap = pc.timeGap;
    // Long enough to land and roll across the road, not to fall on for ever.
    e->rockLifetime = flight + 1.5f;
    // A rock thrown while the bike is farther than this has landed and rolled away before it could get there.
    e->reach = kVolcanoReach;
    e->eruptionSound = sound(g, clips::kEruption, 1.0f);
    // Rocks that miss fall through the dead zones, which need to hear only of the bikes.
    auto& physics = level_->world().system<engine::PhysicsWorld>();
    physics.setLayerCollision(LevelBuilder::kDebrisLayer, LevelBuilder::kDeadZoneLayer, false);
    physics.setLayerCollision(LevelBuilder::kDebrisLayer, LevelBuilder::kDebrisLayer, false);
    if (pc.bomb > 0) lavaBomb(g, at, pc, radius, mass);
  }

  // One lava bomb held high over the road `bomb` m past the volcano's mark,
  // shown (and so dropped) when the bike passes the mark: the eruption's
  // warning shot, which lands ahead of a rider who keeps going.
  void lavaBomb(GameObject* volcano, const TrackPoint& at, const TrackPiece& pc, float radius, float mass) {
    GameObject* g = object(volcano->name() + "_Bomb", at.position, yaw(at.heading));
    GameObject* rock = object(g, "Bomb", {0, 18, pc.bomb}, Quaternion::identity());
    rock->setLayer(LevelBuilder::kDebrisLayer);
    auto* b = rock->addComponent<engine::Rigidbody>();
    b->mass = mass;
    b->maxAngularSpeed = 720;
    rock->addComponent<engine::SphereCollider>()->radius = radius * 1.3f;
    auto* r = rock->addComponent<engine::MeshRenderer>();
    r->shape = engine::MeshShape::Sphere;
    r->radius = radius * 1.3f;
    r->segments = 12;
    r->material.color = {1, 0.42f, 0.08f, 1};
    r->material.emission = {1, 0.45f, 0.08f, 1};
    r->material.mainTexture = "noise";
    auto* vr = rock->addComponent<Volcano_Rock>();
    vr->throwForce = mass;
    GameObject* t = object(g, "Trigger", {}, Quaternion::identity());
    auto* c = t->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    c->size = {at.width + 2, 5, 1.5f};
    c->center = {0, 2.7f, 0};
    auto* ct = t->addComponent<Custom_Trigger>();
    ct->challengeNumber = 9;
    ct->VolcanoRock = vr;
    ct->releaseSound = sound(t, clips::kEruption, 0.6f);
    keepOff(rock);
  }

  // A flooded stretch of road: a "Water" volume the bike rides through, and the water drawn over it.
  void water(const std::string& name, const TrackPoint& at, const TrackPiece& pc) {
    GameObject* g = object(name, at.position, yaw(at.heading), "Water");
    auto* c = g->addComponent<engine::BoxCollider>();
    c->isTrigger = true;
    // Clear of the road's own surface, so the volume touches no static shape.
    c->size = {at.width + 2, pc.size - 0.25f, pc.length};
    // The volume starts 0.25 m above the road and ends at the water's surface: size 1.2 gives a
    // height of 0.95 about a centre at 0.725 m. Size must be over 0.25. The stretch begins at the
    // mark and runs forward from it.
    c->center = {0, 0.25f + (pc.size - 0.25f) / 2, pc.length / 2};
    GameObject* surface = object(g, "Surface", {0, pc.size / 2, pc.length / 2}, Quaternion::identity());
    auto* r = surface->addComponent<engine::MeshRenderer>();
    r->size = {at.width + 5, pc.size, pc.length};
    r->castShadows = false;
    r->material.color = {0.18f, 0.45f, 0.6f, 0.55f};
    for (float side : {-1.0f, 1.0f})
      box(g, "Bank", {side * (at.width / 2 + 3), pc.size / 2 - 0.3f, pc.length / 2}, Quaternion::identity(),
          {1.2f, pc.size + 0.6f, pc.length + 1}, shade(recipe_.sceneryColor, 0.85f), false, "noise");
  }

  void link(Level_Stats& stats) {
    // The objects are looked up by name and not remembered from the build, so this also works for
    // a level whose track was already in place.
    auto child = [&](const std::string& name) { return level_->find(name); };
    stats.startPoint.reset(child("StartPoint"));
    stats.finishPoint.reset(child("FinishPoint"));
    stats.camPos_1.reset(child("CamPos_1"));
    stats.camPos_2.reset(child("CamPos_2"));
    stats.camPos_3.reset(child("CamPos_3"));
    // The list is emptied first, so linking a second time does not enter the same nitros twice.
    stats.allNitros.clear();
    for (size_t k = 1; k <= walk_.nitros.size(); ++k)
      if (GameObject* n = child("Nitro_" + std::to_string(k))) stats.allNitros.emplace_back(n);
  }

 private:
  TrackRecipe& recipe_;
  GameObject* level_;
  const TrackWalk& walk_;
  std::vector<GameObject*> pending_;  // made and still switched off
};

}  // namespace

float LevelBuilder::brakeTimeFor(float fromKmh, float toKmh) {
  // Written this way round, the test also returns 0 when either speed is not a number.
  if (!(fromKmh > toKmh)) return 0;
  // Going from 108 to 72 km/h is a loss of 10 m/s; dividing by the braking deceleration in m/s²
  // gives seconds.
  return (fromKmh - toKmh) / 3.6f / (kNodeBrakeG * TrackWalk::kGravity);
}

void LevelBuilder::placeNodes(const TrackRecipe& recipe, AI_Path& path) {
  // The path ends on the finish line: an opponent has completed its race when it crosses it.
  const TrackPoint& finish = recipe.layout.finish.at;
  std::vector<RacingNode> line;
  // Nodes in the last metre before the finish and beyond it are dropped, so that the added node
  // neither crowds its neighbour nor sends the opponent backwards. It takes over the last kept
  // node's speed and limit, or the top speed when none was kept.
  for (const RacingNode& n : recipe.layout.racingLine)
    if (n.distance < finish.distance - 1) line.push_back(n);
  RacingNode last;
  last.position = finish.position;
  last.speedKmh = line.empty() ? TrackWalk::kTopKmh : line.back().speedKmh;
  last.heading = finish.heading;
  last.bank = finish.bank;
  last.width = finish.width;
  last.distance = finish.distance;
  last.limitKmh = line.empty() ? TrackWalk::kTopKmh : line.back().limitKmh;
  line.push_back(last);
  const engine::Transform& frame = recipe.gameObject()->transform();
  GameObject* parent = path.gameObject();
  path.nodes.clear();
  for (size_t k = 0; k < line.size(); ++k) {
    const RacingNode& n = line[k];
    // The opponent's lane: beside the centre line by a share of the width, on
    // the (banked) surface, kept clear of the edge on narrow track.
    TrackPoint at;
    at.position = n.position;
    at.heading = n.heading;
    at.bank = n.bank;
    at.width = n.width;
    const float half = n.width / 2;
    // The wanted offset is cut to half the width less the edge clearance, and to 0 where the track
    // is narrower than that, which puts the node on the centre line.
    const float lane = std::clamp(std::fabs(kLaneShare) * n.width, 0.0f, std::max(0.0f, half - kLaneEdgeClear));
    const float side = kLaneShare < 0 ? -1.0f : 1.0f;
    // Moving along the line from centre to edge, not along the horizontal, keeps the node on a
    // banked surface. A lane of 2 m on a half width of 4 goes halfway to the edge. Zero width
    // skips the division.
    const Vector3 local = half > 0 ? at.position + (at.edge(side) - at.position) * (lane / half) : at.position;
    GameObject* node = parent->world().createObject("Node_" + std::to_string(k), parent);
    // The layout is in the level's frame while the path object may have its own place, so the
    // node's position and rotation are set in world space.
    node->transform().setPosition(frame.transformPoint(local));
    node->transform().setRotation(frame.rotation() * yaw(n.heading));
    // Brake wherever what lies ahead asks for less than the node allows (an
    // opponent comes as fast as its bike goes, not at the line's pace), for
    // the time the slowing to the next node takes; boost where open road begins.
    // What the opponent can have reached by here from the start (its bike pulls harder than the line plans).
    const float reach = 3.6f * std::sqrt(2 * kOpponentAccel * std::max(0.0f, n.distance - TrackWalk::kApron));
    // The last node compares with its own limit, so it is never told to slow for something beyond
    // the finish.
    const float to = k + 1 < line.size() ? line[k + 1].limitKmh : n.limitKmh;
    const bool freeBefore = n.limitKmh >= TrackWalk::kTopKmh - 1;
    // On open track the opponent is assumed to arrive at its own top speed, elsewhere at the
    // node's limit, but never faster than it can have become since the start. Without that cap,
    // nodes near the start would brake far too long.
    const float from = std::min(freeBefore ? kOpponentTopKmh : n.limitKmh, reach);
    const bool boostStart = n.boost && (k == 0 || !line[k - 1].boost);
    // Through a section that holds the speed down (a curve, a crest) an
    // opponent would open the throttle again between the nodes: a short brake
    // at each node, a share of the time to the next, keeps it near the limit.
    // (A kicker's ramp is ridden on the throttle: its speed is the jump's.)
    const bool held = n.limitKmh < TrackWalk::kTopKmh - 1 && reach >= n.limitKmh && n.kind != TrackPieceKind::Kicker;
    const float gap = k + 1 < line.size() ? Vector3::distance(line[k + 1].position, n.position) : 0;
    // The cases are tried in order of need, and a node gets at most one instruction: slowing for
    // the next node comes before holding the speed, and both come before a boost. The margin of 1
    // km/h ignores tiny differences.
    if (to < std::min(n.limitKmh, reach) - 1) {
      auto* info = node->addComponent<Node_Speed_Info>();
      info->operation = Node_Speed_Info::typeOfSpeed::Decrease;
      info->breakTime = brakeTimeFor(from, to);
    } else if (held && gap > 0) {
      auto* info = node->addComponent<Node_Speed_Info>();
      info->operation = Node_Speed_Info::typeOfSpeed::Decrease;
      // The time to the next node is the gap over the limit in m/s: 10 m at 72 km/h takes 0.5 s,
      // and the brake lasts kHoldShare of that.
      info->breakTime = kHoldShare * gap / (n.limitKmh / 3.6f);
    } else if (boostStart) {
      node->addComponent<Node_Speed_Info>()->operation = Node_Speed_Info::typeOfSpeed::Increase;
    }
    path.nodes.emplace_back(node);
  }
}

void LevelBuilder::build(TrackRecipe& recipe) {
  GameObject* level = recipe.gameObject();
  Builder b(recipe);
  if (!level->find("Track")) {
    b.track();
    b.barriers();
    b.scenery();
    b.terrain();
    b.marks();
    b.deadZones();
    b.hazards();
    b.jumpCameras();
    b.shots();
    b.finish();
  }
  const engine::Transform& frame = level->transform();
  recipe.racingLine = recipe.layout.racingLine;
  for (RacingNode& n : recipe.racingLine) n.position = frame.transformPoint(n.position);
  // Opponents' paths the scene left empty ride the racing line.
  for (AI_Path* path : level->getComponentsInChildren<AI_Path>(true))
    if (path->nodes.empty() && path->gameObject()->children().empty()) placeNodes(recipe, *path);
  if (Level_Stats* stats = level->getComponent<Level_Stats>()) {
    b.link(*stats);
    float lowest = 1e9f;
    for (const TrackPoint& p : recipe.layout.points)
      for (float side : {-1.0f, 1.0f}) lowest = std::min(lowest, frame.transformPoint(p.edge(side)).y);
    stats->hasLowestY = true;
    stats->lowestY = lowest;
  }
  recipe.built = true;
}

}  // namespace game
