// Recipe levels in a scene: a recipe that cannot be built stops the load with
// one line naming the file, the level and the piece; a level is built the
// moment it is first shown, with its gates, dead zones, points and data, and
// showing or copying it again builds nothing twice.
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/LodSwitch.h"
#include "engine/render/MeshRenderer.h"
#include "tests/track_fixture.h"

using engine::GameObject;
using engine::Vector3;
using nlohmann::json;

namespace {

class TrackLevelTest : public ::testing::Test {
 protected:
  void SetUp() override { game::registerGameComponents(); }

  bool load(const json& scene, std::string* err) {
    return engine::SceneLoader::loadJson(world, "track_level", scene, "track_level.json", err);
  }
  // A level with every kind of piece, placed away from the origin and turned, and shown at once unless `active` is false.
  void loadLevel(const json& recipe, bool active = true) {
    json scene = track_test::levelScene(recipe, active);
    scene["objects"][0]["position"] = {100, 5, -20};
    scene["objects"][0]["rotation"] = {0, 90, 0};
    std::string err;
    ASSERT_TRUE(load(scene, &err)) << err;
    level = world.findByPath("Level_1");
    ASSERT_NE(level, nullptr);
    stats = level->getComponent<game::Level_Stats>();
    recipe_ = level->getComponent<game::TrackRecipe>();
  }
  std::map<std::string, int> tagsOfChildren(const GameObject* o) const {
    std::map<std::string, int> n;
    for (const GameObject* c : o->children()) n[c->tag()]++;
    return n;
  }
  // The first thing straight below `p` (triggers included), if anything within 60 m.
  std::optional<engine::RaycastHit> below(const Vector3& p) {
    return world.system<engine::PhysicsWorld>().raycast(p, {0, -1, 0}, 60, 0xffffffffu, true);
  }
  bool deadZoneBelow(const Vector3& p) {
    auto hit = below(p);
    return hit && hit->isTrigger && hit->collider->gameObject()->compareTag("DeadZone");
  }

  engine::World world;
  GameObject* level = nullptr;
  game::Level_Stats* stats = nullptr;
  game::TrackRecipe* recipe_ = nullptr;
};

const json kEveryPiece = {
    {"width", 8},
    {"theme", "water"},
    {"pieces",
     {{{"straight", 80}},
      {{"nitro", json::object()}},
      {{"curve", {{"radius", 40}, {"angle", 90}, {"bank", 10}}}},
      {{"checkpoint", json::object()}},
      {{"straight", 60}},
      {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 5}, {"landing", {{"angle", 15}}}},
      {{"climb", {{"length", 40}, {"rise", 4}}}},
      {{"bridge", {{"length", 20}}}},
      {{"drop", {{"length", 40}, {"rise", 7}}}},
      {{"checkpoint", json::object()}},
      {{"plank", {{"length", 20}, {"width", 2}}}},
      {{"nitro", {{"offset", 2}}}},
      {{"finish", json::object()}}}}};

TEST_F(TrackLevelTest, ARecipeThatCannotBeBuiltStopsTheLoadNamingTheLevelAndThePiece) {
  struct Case {
    json recipe;
    const char* expected;  // the whole line after the file name
  };
  auto with = [](size_t index, json piece) {
    json r = kEveryPiece;
    r["pieces"][index] = std::move(piece);
    return r;
  };
  json noFinish = kEveryPiece;
  noFinish["pieces"].erase(noFinish["pieces"].size() - 1);
  json afterFinish = kEveryPiece;
  afterFinish["pieces"].push_back({{"straight", 10}});
  json narrow = kEveryPiece;
  narrow["width"] = 0;
  json theme = kEveryPiece;
  theme["theme"] = "lava";
  const Case cases[] = {
      {with(2, {{"curve", {{"radius", 5}, {"angle", 90}}}}),
       "field 'TrackRecipe.pieces[2]': curve: 'radius' must be from 8 to 2000, got 5"},
      {with(2, {{"curve", {{"radius", 40}, {"angle", 0}}}}),
       "field 'TrackRecipe.pieces[2]': curve: 'angle' must turn: + right, - left, got 0"},
      {with(2, {{"curve", {{"radius", 40}, {"angle", 90}, {"tilt", 5}}}}),
       "field 'TrackRecipe.pieces[2]': curve: has no field 'tilt'"},
      {with(1, {{"loop", {{"radius", 10}}}}),
       "field 'TrackRecipe.pieces[1]': no piece kind (one of straight, curve, climb, drop, kicker, bridge, plank, "
       "checkpoint, nitro, finish, boulder, logs, landslide, windmill, ferris, crushers, volcano, water, crates) in {\"loop\":{\"radius\":10}}"},
      {with(1, {{"straight", 10}, {"plank", {{"length", 5}, {"width", 2}}}}),
       "field 'TrackRecipe.pieces[1]': a piece has one kind, this one has both 'straight' and 'plank'"},
      {with(6, {{"climb", {{"length", 10}, {"rise", 8}}}}),
       "field 'TrackRecipe.pieces[6]': climb: too steep, 51 deg in its middle, at most 30 (lengthen it or rise less)"},
      {with(5, {{"kicker", {{"height", 2}, {"angle", 15}}}}),
       "field 'TrackRecipe.pieces[5]': kicker: needs a 'gap' (m from its lip to the landing)"},
      {with(5, {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 14}}),
       "field 'TrackRecipe.pieces[5]': kicker: the gap needs 148 km/h to land well, more than 140 (shorten the gap or "
       "steepen the kicker)"},
      {with(5, {{"kicker", {{"height", 1}, {"angle", 30}}}, {"gap", 6}}),
       "field 'TrackRecipe.pieces[5]': kicker: its curl (7 m round) is too tight for the 82 km/h its gap needs (raise "
       "it, flatten it or shorten the gap)"},
      {with(4, {{"straight", 5}}),
       "field 'TrackRecipe.pieces[5]': kicker: the run-up allows 77 km/h at the lip, the gap needs 88 (lengthen the "
       "run-up or shorten the gap)"},
      {with(10, {{"plank", {{"length", 20}, {"width", 9}}}}),
       "field 'TrackRecipe.pieces[10]': plank: 'width' must be narrower than the track (8 m), got 9"},
      {with(2, {{"curve", {{"radius", 20}, {"angle", 360}}}}),
       "field 'TrackRecipe.pieces[2]': curve: runs into the track of piece 0 (straight)"},
      {noFinish, "field 'TrackRecipe.pieces[11]': nitro: the recipe ends here without a finish"},
      {afterFinish, "field 'TrackRecipe.pieces[13]': straight: comes after the finish; the finish is the last piece"},
      {narrow, "field 'TrackRecipe.width': the track's width must be from 2 to 40 m, got 0.000000"},
      {theme, "field 'TrackRecipe.theme': unknown value \"lava\", expected one of water, canyon, circuit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The broken level is the second of a mode scene's levels, under a parent object.
    json broken = {{"type", "TrackRecipe"}};
    broken.update(c.recipe);
    json scene = {{"objects",
                   {{{"name", "Levels"},
                     {"children",
                      {{{"name", "Level_1"}, {"active", false}, {"components", {{{"type", "TrackRecipe"}, {"pieces", kEveryPiece["pieces"]}}}}},
                       {{"name", "Level_2"}, {"active", false}, {"components", json::array({broken})}}}}}}}};
    std::string err;
    EXPECT_FALSE(load(scene, &err));
    EXPECT_EQ(err, std::string("track_level.json: object 'Levels/Level_2': ") + c.expected);
    EXPECT_EQ(world.objectCount(), 0u);  // nothing of the scene is loaded
  }
}

TEST_F(TrackLevelTest, ARecipeMadeInCodeIsCheckedWhenItIsBuilt) {
  GameObject* o = world.createObject("Level_9");
  o->setActive(false);
  auto* recipe = o->addComponent<game::TrackRecipe>();
  recipe->pieces = json::array({{{"straight", 20}}, {{"curve", {{"radius", 40}}}}, {{"finish", json::object()}}});
  engine::LogCapture log;
  o->setActive(true);
  EXPECT_FALSE(recipe->built);
  EXPECT_TRUE(o->children().empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("TrackRecipe on Level_9: field 'pieces[1]': curve: needs 'angle'"));
}

TEST_F(TrackLevelTest, ShowingALevelBuildsItsObjectsAndFillsItsStatsAtOnce) {
  loadLevel(kEveryPiece, false);
  EXPECT_TRUE(level->children().empty());  // built when shown, not when loaded
  EXPECT_FALSE(stats->hasLowestY);
  level->setActive(true);

  // Right after it is shown, within the same call.
  ASSERT_TRUE(recipe_->built);
  for (const char* name : {"Track", "Finish", "StartPoint", "FinishPoint", "CamPos_1", "CamPos_2", "CamPos_3",
                           "Checkpoint_1", "Checkpoint_2", "Nitro_1", "Nitro_2", "Scenery"})
    EXPECT_NE(level->find(name), nullptr) << name;
  EXPECT_EQ(level->find("Checkpoint_3"), nullptr);
  auto tags = tagsOfChildren(level);
  EXPECT_EQ(tags["Checkpoint"], 2);
  EXPECT_EQ(tags["Finish"], 1);
  EXPECT_GT(tags["DeadZone"], 10);
  for (const char* name : {"Checkpoint_1", "Finish", "DeadZone_1"}) {
    auto* box = level->find(name)->getComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr) << name;
    EXPECT_TRUE(box->isTrigger) << name;
  }

  EXPECT_EQ(stats->startPoint.get(), level->find("StartPoint"));
  EXPECT_EQ(stats->finishPoint.get(), level->find("FinishPoint"));
  EXPECT_EQ(stats->camPos_1.get(), level->find("CamPos_1"));
  EXPECT_EQ(stats->camPos_3.get(), level->find("CamPos_3"));
  ASSERT_EQ(stats->allNitros.size(), 2u);
  EXPECT_EQ(stats->allNitros[1].get(), level->find("Nitro_2"));
  // The lowest riding height: the drop ends 3 m below the start, the level stands at 5.
  EXPECT_TRUE(stats->hasLowestY);
  EXPECT_NEAR(stats->lowestY, 5 - 3, 0.01f);

  // The start stands on the track at the level's origin, facing along it (the level is turned to +x).
  const auto& start = stats->startPoint->transform();
  EXPECT_NEAR(Vector3::distance(start.position(), {100, 5.7f, -20}), 0, 1e-3);
  EXPECT_NEAR(Vector3::dot(start.forward(), {1, 0, 0}), 1, 1e-4);
  auto ground = below(start.position());
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->collider->gameObject(), level->find("Track"));
  EXPECT_NEAR(ground->point.y, 5, 1e-3);
  // The finish point sits on the finish line, across which the finish volume lies.
  EXPECT_NEAR(Vector3::distance(stats->finishPoint->transform().position(), level->find("Finish")->transform().position()), 0, 1e-3);
  // Every intro shot looks at the level: the track's middle is in front of it, within 40 degrees.
  Vector3 lo, hi;
  recipe_->layout.bounds(lo, hi);
  const Vector3 middle = level->transform().transformPoint((lo + hi) * 0.5f);
  for (auto* shot : {stats->camPos_1.get(), stats->camPos_2.get(), stats->camPos_3.get()}) {
    const auto& t = shot->transform();
    const Vector3 toTrack = (shot == stats->camPos_2.get() ? level->transform().transformPoint(recipe_->layout.jumps[0].lip.position)
                                                           : shot == stats->camPos_3.get() ? start.position() + start.forward() * 15
                                                                                           : middle) - t.position();
    EXPECT_GT(Vector3::dot(t.forward(), toTrack.normalized()), std::cos(40 * engine::kDeg2Rad)) << shot->name();
  }
  // The racing line is in the world, starting at the start.
  ASSERT_FALSE(recipe_->line().empty());
  EXPECT_LT(Vector3::distance(recipe_->line().front().position, {100, 5, -20}), 0.5f);
}

TEST_F(TrackLevelTest, DeadZonesLieUnderTheGapBesideOpenEdgesAndPlanksAndPastTheEnds) {
  loadLevel(kEveryPiece);
  world.frame(0.02f);
  const auto& frame = level->transform();
  const game::TrackJump& jump = recipe_->layout.jumps[0];
  // Anywhere over the gap, a fall ends in a dead zone.
  for (float t : {0.05f, 0.5f, 0.95f})
    for (float across : {-3.5f, 0.0f, 3.5f}) {
      const Vector3 local = Vector3::lerp(jump.lip.position, jump.landing.position, t) + jump.lip.right() * across;
      EXPECT_TRUE(deadZoneBelow(frame.transformPoint(local + Vector3{0, 1, 0}))) << t << " " << across;
    }
  // Beside every edge (the plank's too) a metre out, except along the railed bridge; the surface itself is safe.
  int besideChecked = 0;
  const auto& points = recipe_->layout.points;
  for (size_t i = 0; i < points.size(); ++i) {
    const game::TrackPoint& p = points[i];
    if (p.kind == game::TrackPieceKind::Bridge) continue;
    // Where the plank meets the wide track, a metre beside the plank is on the wide track.
    const bool atJoint = p.width < 8 && (p.newRun || (i + 1 < points.size() && points[i + 1].newRun));
    for (float side : {-1.0f, 1.0f}) {
      const Vector3 out = p.edge(side) + p.right() * (side * 1.0f) + Vector3{0, 1, 0};
      if (atJoint) continue;
      EXPECT_TRUE(deadZoneBelow(frame.transformPoint(out))) << p.distance << " side " << side;
      ++besideChecked;
    }
    auto on = below(frame.transformPoint(p.position + Vector3{0, 1, 0}));
    ASSERT_TRUE(on) << p.distance;
    EXPECT_FALSE(on->isTrigger && on->collider->gameObject()->compareTag("DeadZone")) << p.distance;
  }
  EXPECT_GT(besideChecked, 100);
  // Past both ends.
  const auto& pts = recipe_->layout.points;
  EXPECT_TRUE(deadZoneBelow(frame.transformPoint(pts.front().position - pts.front().forward() * 3 + Vector3{0, 1, 0})));
  EXPECT_TRUE(deadZoneBelow(frame.transformPoint(pts.back().position + pts.back().forward() * 3 + Vector3{0, 1, 0})));
}

TEST_F(TrackLevelTest, NoDeadZoneReachesWhereABikeRides) {
  // A hairpin whose way back runs down beside the way out, 20 m from it, then a level with every piece.
  const json hairpin = {{"width", 8},
                        {"pieces",
                         {{{"straight", 80}},
                          {{"curve", {{"radius", 10}, {"angle", 180}}}},
                          {{"drop", {{"length", 40}, {"rise", 3}}}},
                          {{"finish", {{"runout", 20}}}}}}};
  for (const json& recipe : {hairpin, kEveryPiece}) {
    loadLevel(recipe);
    const auto& frame = level->transform();
    std::vector<std::pair<const engine::BoxCollider*, const engine::Transform*>> zones;
    for (GameObject* c : level->children())
      if (c->compareTag("DeadZone")) zones.emplace_back(c->getComponent<engine::BoxCollider>(), &c->transform());
    ASSERT_FALSE(zones.empty());
    // Anywhere on the surface, up to the height of a rider.
    for (const game::TrackPoint& p : recipe_->layout.points)
      for (float across : {-0.45f, 0.0f, 0.45f})
        for (float up : {0.3f, 1.5f}) {
          const Vector3 at = frame.transformPoint(p.position + (p.edge(1) - p.position) * (2 * across) + Vector3{0, up, 0});
          for (auto [box, t] : zones) {
            const Vector3 local = t->inverseTransformPoint(at) - box->center;
            const bool inside = std::fabs(local.x) < box->size.x / 2 && std::fabs(local.y) < box->size.y / 2 &&
                                std::fabs(local.z) < box->size.z / 2;
            EXPECT_FALSE(inside) << t->gameObject()->name() << " at " << p.distance << " m, across " << across;
          }
        }
  }
}

TEST_F(TrackLevelTest, CircuitBarriersHoldTheEdgesSoNoDeadZoneRunsBesideThem) {
  json circuit = kEveryPiece;
  circuit["theme"] = "circuit";
  loadLevel(circuit);
  world.frame(0.02f);
  ASSERT_NE(level->find("Barriers"), nullptr);
  const auto& frame = level->transform();
  for (const game::TrackPoint& p : recipe_->layout.points) {
    if (p.kind != game::TrackPieceKind::Straight || p.piece < 0 || p.newRun) continue;
    for (float side : {-1.0f, 1.0f}) {
      // Just outside the edge a ray from above meets the barrier's top first.
      auto hit = below(frame.transformPoint(p.edge(side) + p.right() * (side * 0.3f) + Vector3{0, 3, 0}));
      ASSERT_TRUE(hit) << p.distance;
      EXPECT_EQ(hit->collider->gameObject()->parent(), level->find("Barriers")) << p.distance;
    }
  }
  // The plank keeps its dead zones: barriers stop where it starts.
  const auto& points = recipe_->layout.points;
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    const auto& p = points[i];
    if (p.kind != game::TrackPieceKind::Plank || p.newRun || points[i + 1].newRun) continue;
    EXPECT_TRUE(deadZoneBelow(frame.transformPoint(p.edge(1) + p.right() + Vector3{0, 1, 0}))) << p.distance;
  }
}

// The props are models: the nitro canister, the circuit's grandstands with their
// crowd and the canyon's rock towers, each over the colliders it had.
TEST_F(TrackLevelTest, PropsAreDrawnByTheirModelsOverTheCollidersTheyHad) {
  // Triangles drawn under an object.
  auto drawn = [](const GameObject* o) {
    size_t n = 0;
    for (auto* mr : o->getComponentsInChildren<engine::MeshRenderer>())
      if (mr->enabled() && mr->mesh()) n += mr->mesh()->triangles.size() / 3;
    return n;
  };
  json circuit = kEveryPiece;
  circuit["theme"] = "circuit";
  loadLevel(circuit);
  GameObject* scenery = level->find("Scenery");
  ASSERT_NE(scenery, nullptr);
  size_t stands = 0;
  for (const GameObject* stand : scenery->children()) {
    if (stand->name() != "Stand") continue;
    ++stands;
    size_t tiers = 0, modules = 0;
    for (const GameObject* c : stand->children()) {
      if (c->name() == "Tier") {
        ++tiers;
        EXPECT_NE(c->getComponent<engine::BoxCollider>(), nullptr);
        EXPECT_FALSE(c->getComponent<engine::MeshRenderer>()->enabled()) << "the model draws it";
      }
      if (c->name() == "Module") {
        ++modules;
        EXPECT_GT(drawn(c), 1000u) << "tiers, benches and the crowd";
      }
    }
    EXPECT_EQ(tiers, 3u);
    EXPECT_GE(modules, 1u);
  }
  EXPECT_GT(stands, 0u);
  size_t cans = 0;
  for (const GameObject* c : level->children())
    if (const GameObject* can = c->find("Canister")) {
      ++cans;
      ASSERT_NE(can->find("Model"), nullptr);
      EXPECT_GT(drawn(can), 500u);
    }
  EXPECT_EQ(cans, 2u);
  // The start and finish gates' poles are truss towers; a checkpoint is an arch, its poles and banner hidden.
  size_t pillars = 0, arches = 0;
  std::function<void(const GameObject*)> walk = [&](const GameObject* o) {
    if (o->name() == "Arch") {
      ++arches;
      EXPECT_GT(drawn(o), 500u);
      for (const char* plain : {"PoleL", "PoleR", "Banner"}) {
        const GameObject* p = o->parent()->find(plain);
        ASSERT_NE(p, nullptr) << plain;
        EXPECT_FALSE(p->getComponent<engine::MeshRenderer>()->enabled()) << plain;
      }
    }
    if (o->name() == "PillarL" || o->name() == "PillarR") {
      ++pillars;
      EXPECT_GT(drawn(o), 500u);
      const GameObject* pole = o->parent()->find(o->name() == "PillarL" ? "PoleL" : "PoleR");
      ASSERT_NE(pole, nullptr);
      EXPECT_FALSE(pole->getComponent<engine::MeshRenderer>()->enabled());
    }
    for (const GameObject* c : o->children()) walk(c);
  };
  walk(level);
  EXPECT_EQ(pillars, 4u);  // the start and the finish
  EXPECT_EQ(arches, 2u);   // the two checkpoints

  world.replaceScene("empty", [] {});
  json canyon = kEveryPiece;
  canyon["theme"] = "canyon";
  loadLevel(canyon);
  size_t rocks = 0;
  for (const GameObject* r : level->find("Scenery")->children()) {
    if (r->name() != "Rock") continue;
    ++rocks;
    EXPECT_NE(r->getComponent<engine::BoxCollider>(), nullptr);
    ASSERT_NE(r->find("Model"), nullptr);
    EXPECT_GT(drawn(r->find("Model")), 500u);
    EXPECT_FALSE(r->getComponent<engine::MeshRenderer>()->enabled());
  }
  EXPECT_GT(rocks, 4u);
}

// The repeated trackside props carry both levels of detail and a switch; the
// hazards' shapes keep their colliders and are drawn by their models.
TEST_F(TrackLevelTest, TracksidePropsHaveTwoLevelsOfDetailAndHazardsAreDrawnByModels) {
  auto drawn = [](const GameObject* o) {
    size_t n = 0;
    for (auto* mr : o->getComponentsInChildren<engine::MeshRenderer>(true))
      if (mr->enabled() && mr->mesh()) n += mr->mesh()->triangles.size() / 3;
    return n;
  };
  // Props of each name under the scenery, each checked for its levels.
  auto props = [&](const std::string& name) -> size_t {
    size_t n = 0;
    for (const GameObject* c : level->find("Scenery")->children()) {
      if (c->name() != name) continue;
      ++n;
      EXPECT_NE(c->getComponent<engine::LodSwitch>(), nullptr) << name;
      const GameObject* near = c->find("LOD0");
      const GameObject* far = c->find("LOD1");
      EXPECT_TRUE(near && far) << name << " has both levels";
      if (!near || !far) continue;
      EXPECT_GT(drawn(near), drawn(far)) << name << ": the far level is the lighter";
      EXPECT_GT(drawn(far), 20u) << name;
      EXPECT_EQ(c->getComponentsInChildren<engine::BoxCollider>(true).size(), 0u) << name << " only draws";
    }
    return n;
  };
  json circuit = kEveryPiece;
  circuit["theme"] = "circuit";
  loadLevel(circuit);
  EXPECT_EQ(props("Cone"), 4u) << "two each side of the kicker";
  EXPECT_GT(props("TyreWall"), 10u) << "along the outside of the 90 degree curve";
  EXPECT_GT(props("Tree"), 5u);
  world.replaceScene("empty", [] {});
  loadLevel(kEveryPiece);
  EXPECT_GT(props("Buoy"), 4u);
  // The water's marker posts are piles, the bridge stands on piers: stretched shafts, capped.
  size_t piles = 0, piers = 0;
  for (const GameObject* c : level->find("Scenery")->children()) {
    if (c->name() != "Marker" && c->name() != "Pillar") continue;
    ++(c->name() == "Marker" ? piles : piers);
    EXPECT_FALSE(c->getComponent<engine::MeshRenderer>()->enabled()) << c->name();
    ASSERT_NE(c->find("Look"), nullptr) << c->name();
    EXPECT_GT(drawn(c->find("Look")), 20u) << c->name();
    EXPECT_NE(c->find("Cap"), nullptr) << c->name();
  }
  EXPECT_GT(piles, 10u);
  EXPECT_GT(piers, 2u);

  world.replaceScene("empty", [] {});
  json hazards = {{"width", 8},
                  {"theme", "canyon"},
                  {"pieces",
                   {{{"straight", 40}},
                    {{"boulder", {{"ahead", 60}, {"offset", 1.5}, {"height", 14}}}},
                    {{"ferris", {{"ahead", 25}, {"radius", 10}, {"speed", 30}, {"cabins", 6}}}},
                    {{"straight", 100}},
                    {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 8}, {"landing", {{"angle", 15}}}},
                    {{"windmill", {{"phase", 0}}}},
                    {{"straight", 30}},
                    {{"logs", {{"count", 2}, {"ahead", 10}, {"spacing", 12}, {"period", 2.4}, {"swinging", true}}}},
                    {{"straight", 50}},
                    {{"crushers", {{"count", 2}, {"ahead", 20}, {"spacing", 16}, {"period", 3}, {"pace", 90}}}},
                    {{"straight", 60}},
                    {{"landslide", {{"offset", -12}, {"stones", 5}, {"timeGap", 1.6}}}},
                    {{"straight", 20}},
                    {{"volcano", {{"offset", 45}, {"timeGap", 2}}}},
                    {{"straight", 40}},
                    {{"finish", json::object()}}}}};
  loadLevel(hazards);
  // Each shape: its collider as before, its own renderer hidden, its model drawing at least `tris` triangles.
  struct Shape {
    const char* shape;  // path under the level of the object with the collider
    const char* look;   // path of the model drawing it
    size_t tris;        // at least this many triangles drawn
  };
  const Shape shapes[] = {{"Boulder_1/Rock", "Boulder_1/Rock/Look", 200},
                          {"FerrisWheel_1/Wheel/Cabin_1/Car", "FerrisWheel_1/Wheel/Cabin_1/Look", 300},
                          {"Windmill_1/WindmillFan/Blade_1/Sail", "Windmill_1/WindmillFan/Blade_1/Sail/Look", 200},
                          {"Logs_1/Log_1/Log", "Logs_1/Log_1/Log/Look", 200},
                          {"Crushers_1/Crusher_1", "Crushers_1/Crusher_1/Look", 1000},
                          {"Landslide_1/StoneTemplate", "Landslide_1/StoneTemplate/Look", 200}};
  for (const Shape& sh : shapes) {
    GameObject* o = level->find(sh.shape);
    ASSERT_NE(o, nullptr) << sh.shape;
    EXPECT_NE(o->getComponent<engine::Collider>(), nullptr) << sh.shape << " keeps its collider";
    EXPECT_FALSE(o->getComponent<engine::MeshRenderer>()->enabled()) << sh.shape;
    GameObject* look = level->find(sh.look);
    ASSERT_NE(look, nullptr) << sh.look;
    EXPECT_GT(drawn(look), sh.tris) << sh.look;
  }
  GameObject* volcano = level->find("Volcano_1");
  ASSERT_NE(volcano, nullptr);
  ASSERT_NE(volcano->find("Mountain"), nullptr);
  EXPECT_GT(drawn(volcano->find("Mountain")), 1000u);
  for (const GameObject* c : volcano->children())
    if (c->name() == "Cone") {
      EXPECT_FALSE(c->getComponent<engine::MeshRenderer>()->enabled());
    }
  EXPECT_NE(level->find("Windmill_1/Head"), nullptr);
  EXPECT_NE(level->find("FerrisWheel_1/Wheel/Look"), nullptr);
}

TEST_F(TrackLevelTest, ShowingALevelAgainOrCopyingItBuildsNothingTwice) {
  loadLevel(kEveryPiece);
  const size_t children = level->children().size();
  const size_t objects = world.objectCount();
  level->setActive(false);
  level->setActive(true);
  world.frame(0.02f);
  EXPECT_EQ(level->children().size(), children);
  EXPECT_EQ(world.objectCount(), objects);

  // A copy of a built level keeps its copied objects and points its stats at them.
  GameObject* copy = world.instantiate(*level);
  world.frame(0.02f);
  EXPECT_EQ(copy->children().size(), children);
  auto* copyStats = copy->getComponent<game::Level_Stats>();
  ASSERT_NE(copyStats->startPoint.get(), nullptr);
  EXPECT_EQ(copyStats->startPoint->parent(), copy);
  EXPECT_EQ(copyStats->allNitros.size(), 2u);
  for (const auto& n : copyStats->allNitros) EXPECT_EQ(n->parent(), copy);
}

}  // namespace
