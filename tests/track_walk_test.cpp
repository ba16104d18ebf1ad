// The walk of a recipe: piece sequences end where their geometry says, and the
// racing line plans its speeds from the bike's grip, its brakes and its jumps.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/track/TrackPiece.h"
#include "game/track/TrackWalk.h"

using game::TrackPiece;
using game::TrackWalk;
using nlohmann::json;

namespace {

TrackWalk walkOf(const json& pieces, float width = 8) {
  std::vector<TrackPiece> parsed;
  for (const auto& p : pieces) parsed.push_back(TrackPiece::parse(p, width));
  return TrackWalk::walk(parsed, width, false);
}

const json kStop = {{"finish", {{"runout", 0}}}};

struct WalkCase {
  const char* name;
  json pieces;         // without the finish
  float x, y, z;       // m, expected end
  float heading;       // deg, expected end
};

TEST(TrackWalkTest, PieceSequencesEndWhereTheirGeometryPutsThem) {
  // Kicker 2 m at 15 deg: curl radius 2 / (1 - cos 15) = 58.6 m, 15.17 m long; gap 5;
  // landing at 15 deg: 3.65 m of face, then 7.76 m of curve out to flat (30 m round).
  const WalkCase cases[] = {
      {"straight", {{{"straight", 40}}}, 0, 0, 40, 0},
      {"straight as a record", {{{"straight", {{"length", 25}}}}}, 0, 0, 25, 0},
      {"right quarter", {{{"curve", {{"radius", 50}, {"angle", 90}, {"bank", 12}}}}}, 50, 0, 50, 90},
      {"left half turn", {{{"curve", {{"radius", 30}, {"angle", -180}}}}}, -60, 0, 0, -180},
      {"climb", {{{"climb", {{"length", 30}, {"rise", 5}}}}}, 0, 5, 30, 0},
      {"drop", {{{"drop", {{"length", 40}, {"rise", 3}}}}}, 0, -3, 40, 0},
      {"run-up, kicker, gap and landing",
       {{{"straight", 80}}, {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 5}, {"landing", {{"angle", 15}}}}},
       0, 0, 111.58f, 0},
      {"plank then bridge", {{{"plank", {{"length", 20}, {"width", 2}}}}, {{"bridge", {{"length", 30}, {"width", 5}}}}}, 0, 0, 50, 0},
      {"marks take no length",
       {{{"checkpoint", json::object()}}, {{"nitro", {{"offset", 2}}}}, {{"straight", 10}}}, 0, 0, 10, 0},
      {"s-bend", {{{"straight", 10}}, {{"curve", {{"radius", 40}, {"angle", 90}}}}, {{"curve", {{"radius", 40}, {"angle", -90}}}}},
       80, 0, 90, 0},
      {"climb round a curve and back down",
       {{{"climb", {{"length", 40}, {"rise", 6}}}}, {{"curve", {{"radius", 20}, {"angle", 90}}}}, {{"drop", {{"length", 30}, {"rise", 6}}}}},
       50, 0, 60, 90},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    json pieces = c.pieces;
    pieces.push_back(kStop);
    const TrackWalk w = walkOf(pieces);
    EXPECT_NEAR(w.end.position.x, c.x, 0.05f);
    EXPECT_NEAR(w.end.position.y, c.y, 0.05f);
    EXPECT_NEAR(w.end.position.z, c.z, 0.05f);
    EXPECT_NEAR(w.end.heading, c.heading, 0.01f);
    // The line is sampled finely enough for a smooth surface: neighbours at most 4 m apart
    // unless the surface breaks between them.
    for (size_t i = 1; i < w.points.size(); ++i) {
      if (w.points[i].newRun) continue;
      EXPECT_LE(engine::Vector3::distance(w.points[i].position, w.points[i - 1].position), 4.01f) << i;
    }
  }
  // The finish's run-out is 30 m unless the recipe says otherwise.
  EXPECT_NEAR(walkOf({{{"straight", 10}}, {{"finish", json::object()}}}).end.position.z, 40, 0.05f);
}

TEST(TrackWalkTest, KickerLiftsToItsLipAndTheGapIsLeftOpen) {
  const TrackWalk w = walkOf({{{"straight", 80}}, {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 5}}, kStop});
  ASSERT_EQ(w.jumps.size(), 1u);
  const game::TrackJump& j = w.jumps[0];
  EXPECT_NEAR(j.lip.position.y, 2, 1e-3);
  EXPECT_NEAR(j.landing.position.y, 2, 1e-3);
  EXPECT_NEAR(j.landing.position.z - j.lip.position.z, 5, 1e-3);
  // The slope at the lip is the kicker's angle.
  const auto& pts = w.points;
  size_t lip = 0;
  while (pts[lip].position.z < j.lip.position.z - 1e-3f) ++lip;
  const float slope = std::atan2(pts[lip].position.y - pts[lip - 1].position.y, pts[lip].position.z - pts[lip - 1].position.z);
  EXPECT_NEAR(slope * engine::kRad2Deg, 15, 1.0f);
  // Nothing of the surface lies over the gap, and the landing starts a new run.
  for (const auto& p : pts) EXPECT_FALSE(p.position.z > j.lip.position.z + 1e-3f && p.position.z < j.landing.position.z - 1e-3f);
  EXPECT_TRUE(pts[lip + 1].newRun);
  // Take-off speeds: v = sqrt(g range / sin 2a) with the bike's airborne fall, over the gap plus 1 m and plus 3 m.
  EXPECT_NEAR(j.needKmh, std::sqrt(TrackWalk::kJumpGravity * 6 / std::sin(30 * engine::kDeg2Rad)) * 3.6f, 0.1f);
  EXPECT_GT(j.suggestKmh, j.needKmh);
}

TEST(TrackWalkTest, RacingLineBrakesBeforeTightCurvesBoostsOnStraightsAndMeetsTheGapSpeed) {
  const TrackWalk w = walkOf({{{"straight", 150}},
                              {{"curve", {{"radius", 20}, {"angle", 90}}}},
                              {{"straight", 120}},
                              {{"kicker", {{"height", 2}, {"angle", 15}}}, {"gap", 5}},
                              {{"straight", 20}},
                              kStop});
  const auto& line = w.racingLine;
  ASSERT_GT(line.size(), 20u);
  // In the 20 m curve the line asks for what 0.7 g of side grip holds: sqrt(0.7 g r).
  const float curveKmh = std::sqrt(TrackWalk::kSideGrip * TrackWalk::kGravity * 20) * 3.6f;
  bool sawBrake = false, sawBoost = false, sawLip = false;
  for (size_t k = 0; k < line.size(); ++k) {
    const auto& n = line[k];
    const bool inCurve = n.position.z > 150.5f && n.position.x < 19.5f;
    if (inCurve) {
      EXPECT_LE(n.speedKmh, curveKmh + 0.5f) << k;
    }
    if (n.brake && n.position.z < 150.5f) sawBrake = true;
    if (n.boost && n.position.z < 100) sawBoost = true;
    if (n.jumpKmh > 0) {
      sawLip = true;
      EXPECT_NEAR(n.jumpKmh, w.jumps[0].needKmh, 1e-3);
      EXPECT_GE(n.speedKmh, n.jumpKmh);
    }
    EXPECT_GT(n.speedKmh, 0);
    EXPECT_LE(n.speedKmh, TrackWalk::kTopKmh + 1e-3f);
  }
  EXPECT_TRUE(sawBrake);
  EXPECT_TRUE(sawBoost);
  EXPECT_TRUE(sawLip);
  // Nodes lie closer together in the curve than on the straight.
  auto gapAt = [&](auto pred) {
    for (size_t k = 1; k < line.size(); ++k)
      if (pred(line[k]) && pred(line[k - 1])) return engine::Vector3::distance(line[k].position, line[k - 1].position);
    return 0.0f;
  };
  const float straightGap = gapAt([](const game::RacingNode& n) { return n.position.z < 140; });
  const float curveGap = gapAt([](const game::RacingNode& n) { return n.position.z > 151 && n.position.x > 1 && n.position.x < 19; });
  EXPECT_GT(straightGap, 2 * curveGap);
}

}  // namespace
