#include "game/track/TrackWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace game {

using engine::Vector3;

Vector3 TrackPoint::forward() const {
  const float h = heading * engine::kDeg2Rad;
  return {std::sin(h), 0, std::cos(h)};
}

Vector3 TrackPoint::right() const {
  const float h = heading * engine::kDeg2Rad;
  return {std::cos(h), 0, -std::sin(h)};
}

Vector3 TrackPoint::edge(float side) const {
  const float b = bank * engine::kDeg2Rad;
  const Vector3 across = right() * std::cos(b) - Vector3::up() * std::sin(b);
  return position + across * (side * width / 2);
}

namespace {

std::string wholeNum(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Smooth 0..1 ease with flat ends.
float ease(float t) {
  t = engine::mathf::clamp01(t);
  return t * t * (3 - 2 * t);
}

// Lays the pieces down one after the other.
class Walker {
 public:
  Walker(TrackWalk& out, float width, bool walls) : out_(out), width_(width), walls_(walls) {}

  void start() {
    TrackPoint p;
    p.position = {0, 0, -TrackWalk::kApron};
    p.width = width_;
    p.walled = walls_;
    p.newRun = true;
    push(p);
    straight(TrackWalk::kApron, -1, TrackPieceKind::Straight, width_, walls_);
  }

  void piece(const TrackPiece& pc, int i) {
    switch (pc.kind) {
      case TrackPieceKind::Straight: straight(pc.length, i, pc.kind, width_, walls_); break;
      case TrackPieceKind::Curve: curve(pc, i); break;
      case TrackPieceKind::Climb: climb(pc.length, pc.rise, i, pc.kind); break;
      case TrackPieceKind::Drop: climb(pc.length, -pc.rise, i, pc.kind); break;
      case TrackPieceKind::Kicker: kicker(pc, i); break;
      case TrackPieceKind::Bridge: {
        const float w = pc.width > 0 ? pc.width : width_;
        joint(i, pc.kind, w, pc.rails);
        straight(pc.length, i, pc.kind, w, pc.rails);
        joint(i, TrackPieceKind::Straight, width_, walls_);  // plain track again from here
        break;
      }
      case TrackPieceKind::Plank:
        joint(i, pc.kind, pc.width, false);
        straight(pc.length, i, pc.kind, pc.width, false);
        joint(i, TrackPieceKind::Straight, width_, walls_);
        break;
      case TrackPieceKind::Checkpoint: out_.checkpoints.push_back({i, last()}); break;
      case TrackPieceKind::Nitro: {
        TrackMark m{i, last()};
        m.at.position = m.at.position + m.at.right() * pc.offset;
        out_.nitros.push_back(m);
        break;
      }
      case TrackPieceKind::Finish:
        out_.finish = {i, last()};
        if (pc.length > 0) straight(pc.length, i, pc.kind, width_, walls_);
        break;
      case TrackPieceKind::Boulder:
      case TrackPieceKind::Logs:
      case TrackPieceKind::Landslide:
      case TrackPieceKind::Windmill:
      case TrackPieceKind::FerrisWheel:
      case TrackPieceKind::Crushers:
      case TrackPieceKind::Volcano:
      case TrackPieceKind::Water:
      case TrackPieceKind::Crates: out_.hazards.push_back({i, last()}); break;
    }
  }

  const TrackPoint& last() const { return out_.points.back(); }

 private:
  void push(TrackPoint p) {
    if (!out_.points.empty()) p.distance = last().distance + Vector3::distance(p.position, last().position);
    out_.points.push_back(p);
  }
  // A point `along` m ahead of the last one at height `y`, on the same heading.
  TrackPoint ahead(float along, float y, int piece, TrackPieceKind kind, float width, bool walled) const {
    TrackPoint p = last();
    p.position = p.position + p.forward() * along;
    p.position.y = y;
    plain(p, piece, kind, width, walled);
    return p;
  }
  // Gives `p` to `piece` as a flat, unbanked point of the same run.
  static void plain(TrackPoint& p, int piece, TrackPieceKind kind, float width, bool walled) {
    p.bank = 0;
    p.curvature = 0;
    p.width = width;
    p.walled = walled;
    p.newRun = false;
    p.piece = piece;
    p.kind = kind;
  }
  void straight(float length, int piece, TrackPieceKind kind, float width, bool walled) {
    const TrackPoint from = last();
    const int n = std::max(1, static_cast<int>(std::ceil(length / 4)));
    for (int k = 1; k <= n; ++k) {
      TrackPoint p = from;
      p.position = from.position + from.forward() * (length * k / n);
      plain(p, piece, kind, width, walled);
      push(p);
    }
  }
  // The surface changes its width or its edges here: a new run starts at the same place.
  void joint(int piece, TrackPieceKind kind, float width, bool walled) {
    TrackPoint p = ahead(0, last().position.y, piece, kind, width, walled);
    p.newRun = true;
    push(p);
  }
  void curve(const TrackPiece& pc, int i) {
    const TrackPoint from = last();
    const float sign = pc.angle > 0 ? 1.0f : -1.0f;
    const float turn = std::fabs(pc.angle);
    const float arc = pc.radius * turn * engine::kDeg2Rad;
    const int n = std::max(2, static_cast<int>(std::ceil(std::max(arc / 2, turn / 3))));
    // The bank leans in over the first part of the curve and out over the last.
    const float ramp = std::min(0.3f, 20 / arc);
    for (int k = 1; k <= n; ++k) {
      const float t = static_cast<float>(k) / n;
      const float a = turn * t * engine::kDeg2Rad;
      TrackPoint p = from;
      p.position = from.position + from.right() * (sign * pc.radius * (1 - std::cos(a))) +
                   from.forward() * (pc.radius * std::sin(a));
      p.heading = from.heading + sign * turn * t;
      plain(p, i, pc.kind, width_, walls_);
      p.bank = sign * pc.bank * ease(std::min(t, 1 - t) / ramp);
      p.curvature = sign / pc.radius;
      push(p);
    }
    out_.points.back().curvature = 0;  // straight again where the next piece takes over
    out_.points.back().bank = 0;
  }
  void climb(float length, float rise, int i, TrackPieceKind kind) {
    const float y0 = last().position.y;
    const int n = std::max(2, static_cast<int>(std::ceil(length / 1.5f)));
    const TrackPoint from = last();
    for (int k = 1; k <= n; ++k) {
      const float t = static_cast<float>(k) / n;
      TrackPoint p = from;
      p.position = from.position + from.forward() * (length * t);
      p.position.y = y0 + rise * (1 - std::cos(engine::kPi * t)) / 2;
      plain(p, i, kind, width_, walls_);
      push(p);
    }
  }
  void kicker(const TrackPiece& pc, int i) {
    const TrackPoint from = last();
    const float y0 = from.position.y;
    const float theta = pc.angle * engine::kDeg2Rad;
    // The ramp curls up along a circle from flat to the lip's slope.
    const float r = pc.height / (1 - std::cos(theta));
    const float run = r * std::sin(theta);
    const int n = std::max(4, static_cast<int>(std::ceil(run / 0.5f)));
    for (int k = 1; k <= n; ++k) {
      const float x = run * k / n;
      push(ahead(0, 0, i, pc.kind, width_, walls_));
      TrackPoint& p = out_.points.back();
      p.position = from.position + from.forward() * x;
      p.position.y = y0 + r - std::sqrt(std::max(0.0f, r * r - x * x));
      p.distance = out_.points[out_.points.size() - 2].distance +
                   Vector3::distance(p.position, out_.points[out_.points.size() - 2].position);
    }
    TrackJump jump;
    jump.piece = i;
    jump.lip = last();
    jump.gap = pc.gap;
    jump.floorY = y0;
    jump.angle = pc.angle;
    // Range at the lip's height for take-off speed v at the lip's slope: v^2 sin(2 theta) / g.
    auto speedFor = [&](float range) { return std::sqrt(TrackWalk::kJumpGravity * range / std::sin(2 * theta)) * 3.6f; };
    jump.needKmh = speedFor(pc.gap + 1.0f);
    jump.suggestKmh = speedFor(pc.gap + 3.0f);
    if (jump.suggestKmh > TrackWalk::kTopKmh)
      throw TrackWalkError(i, "kicker: the gap needs " + wholeNum(jump.suggestKmh) + " km/h to land well, more than " +
                                  wholeNum(TrackWalk::kTopKmh) + " (shorten the gap or steepen the kicker)");
    const float load = std::pow(jump.suggestKmh / 3.6f, 2.0f) / r;
    if (load > TrackWalk::kRampLoad)
      throw TrackWalkError(i, "kicker: its curl (" + wholeNum(r) + " m round) is too tight for the " + wholeNum(jump.suggestKmh) +
                                  " km/h its gap needs (raise it, flatten it or shorten the gap)");

    // The landing: its top at the lip's height across the gap, a straight face, then a curve out to flat.
    const float alpha = pc.landingAngle * engine::kDeg2Rad;
    const float drop = pc.height;
    float rl = 30;
    float curveDrop = rl * (1 - std::cos(alpha));
    if (curveDrop > drop) {
      rl = drop / (1 - std::cos(alpha));
      curveDrop = drop;
    }
    const float faceRun = (drop - curveDrop) / std::tan(alpha);
    const Vector3 top = jump.lip.position + jump.lip.forward() * pc.gap;
    TrackPoint landing = ahead(0, 0, i, pc.kind, width_, walls_);
    landing.position = top;
    landing.newRun = true;
    push(landing);
    jump.landing = last();
    out_.jumps.push_back(jump);
    const Vector3 fwd = jump.lip.forward();
    if (faceRun > 0.05f) {
      TrackPoint p = landing;
      p.newRun = false;
      p.position = top + fwd * faceRun;
      p.position.y = top.y - (drop - curveDrop);
      push(p);
    }
    const float curveRun = rl * std::sin(alpha);
    const int m = std::max(4, static_cast<int>(std::ceil(curveRun / 0.75f)));
    const Vector3 bottom = top + fwd * (faceRun + curveRun);
    for (int k = 1; k <= m; ++k) {
      const float phi = alpha * (1 - static_cast<float>(k) / m);
      TrackPoint p = landing;
      p.newRun = false;
      p.position = bottom - fwd * (rl * std::sin(phi));
      p.position.y = y0 + rl * (1 - std::cos(phi));
      push(p);
    }
  }

  TrackWalk& out_;
  float width_;
  bool walls_;
};

}  // namespace

TrackWalk TrackWalk::walk(const std::vector<TrackPiece>& pieces, float width, bool walls) {
  TrackWalk w;
  if (pieces.empty()) throw TrackWalkError(-1, "the recipe has no pieces (it needs at least a finish)");
  Walker walker(w, width, walls);
  walker.start();
  bool finished = false;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int index = static_cast<int>(i);
    if (finished)
      throw TrackWalkError(index, std::string(pieces[i].name()) + ": comes after the finish; the finish is the last piece");
    walker.piece(pieces[i], index);
    finished = pieces[i].kind == TrackPieceKind::Finish;
  }
  if (!finished)
    throw TrackWalkError(static_cast<int>(pieces.size()) - 1,
                         std::string(pieces.back().name()) + ": the recipe ends here without a finish");
  w.end = w.points.back();
  // The track may not run into itself: two places far apart along it may not overlap.
  const auto& pts = w.points;
  for (size_t i = 0; i < pts.size(); ++i)
    for (size_t j = i + 1; j < pts.size(); ++j) {
      if (pts[j].distance - pts[i].distance < 3 * width + 10) continue;
      const Vector3 d = pts[j].position - pts[i].position;
      if (std::fabs(d.y) < 4 && std::sqrt(d.x * d.x + d.z * d.z) < (pts[i].width + pts[j].width) / 2 + 1) {
        const int into = std::max(pts[i].piece, 0);
        throw TrackWalkError(pts[j].piece, std::string(pieces[static_cast<size_t>(pts[j].piece)].name()) +
                                               ": runs into the track of piece " + std::to_string(into) + " (" +
                                               pieces[static_cast<size_t>(into)].name() + ")");
      }
    }
  w.planRacingLine(pieces);
  return w;
}

float TrackWalk::lowestY() const {
  float lowest = points.empty() ? 0 : points.front().position.y;
  for (const TrackPoint& p : points) lowest = std::min({lowest, p.edge(-1).y, p.edge(1).y});
  return lowest;
}

void TrackWalk::bounds(Vector3& lo, Vector3& hi) const {
  lo = hi = points.empty() ? Vector3{} : points.front().position;
  for (const TrackPoint& p : points) {
    lo = {std::min(lo.x, p.position.x), std::min(lo.y, p.position.y), std::min(lo.z, p.position.z)};
    hi = {std::max(hi.x, p.position.x), std::max(hi.y, p.position.y), std::max(hi.z, p.position.z)};
  }
}

void TrackWalk::planRacingLine(const std::vector<TrackPiece>& pieces) {
  // The speed each centre-line point allows on its own.
  const size_t n = points.size();
  std::vector<float> limit(n, kTopKmh / 3.6f);  // m/s
  for (size_t i = 0; i < n; ++i) {
    const TrackPoint& p = points[i];
    if (p.curvature != 0) {
      // Side grip plus what the bank holds: g (mu + tan b) / (1 - mu tan b).
      const float tb = std::tan(std::fabs(p.bank) * engine::kDeg2Rad);
      const float lateral = kGravity * (kSideGrip + tb) / std::max(0.3f, 1 - kSideGrip * tb);
      limit[i] = std::min(limit[i], std::sqrt(lateral / std::fabs(p.curvature)));
    }
    if (p.kind == TrackPieceKind::Plank) limit[i] = std::min(limit[i], kPlankKmh / 3.6f);
    // Over a crest (the top of a climb, the lip of a drop) the bike would take off: keep it below
    // the speed at which the crest's curve asks for more than 0.6 g of pull down.
    if (i > 0 && i + 1 < n && !p.newRun && !points[i + 1].newRun && p.kind != TrackPieceKind::Kicker) {
      const TrackPoint& a = points[i - 1];
      const TrackPoint& b = points[i + 1];
      auto flat = [](const Vector3& d) { return std::sqrt(d.x * d.x + d.z * d.z); };
      const float d1 = flat(p.position - a.position), d2 = flat(b.position - p.position);
      if (d1 > 1e-3f && d2 > 1e-3f) {
        const float bend = ((b.position.y - p.position.y) / d2 - (p.position.y - a.position.y) / d1) / ((d1 + d2) / 2);
        if (bend < -1e-4f) limit[i] = std::min(limit[i], std::sqrt(0.6f * kGravity / -bend));
      }
    }
  }
  // Kickers: the whole ramp is ridden at the gap's speed, and the lip is where it counts.
  std::vector<float> jumpAt(n, 0);  // km/h, the least speed on a lip
  for (const TrackJump& j : jumps) {
    for (size_t i = 0; i < n; ++i) {
      if (points[i].piece != j.piece) continue;
      if (points[i].distance > j.lip.distance + 1e-3f) break;
      limit[i] = j.suggestKmh / 3.6f;
      if (std::fabs(points[i].distance - j.lip.distance) < 1e-3f) jumpAt[i] = j.needKmh;
    }
  }
  // Brake before what needs it, and accelerate no faster than the bike can.
  std::vector<float> v = limit;
  const float decel = kBrakeG * kGravity;
  for (size_t i = n - 1; i-- > 0;) {
    const float d = points[i + 1].distance - points[i].distance;
    v[i] = std::min(v[i], std::sqrt(v[i + 1] * v[i + 1] + 2 * decel * d));
  }
  const std::vector<float> braked = v;  // m/s, the limits with the braking for what comes
  float reach = 0;  // m/s the bike can have reached at the point, from a standing start at the origin
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && points[i].distance > kApron) {
      const float d = points[i].distance - points[i - 1].distance;
      reach = std::sqrt(reach * reach + 2 * kAccel * d);
    }
    if (jumpAt[i] > 0 && std::min(reach, v[i]) * 3.6f < jumpAt[i]) {
      const TrackPiece& pc = pieces[static_cast<size_t>(points[i].piece)];
      throw TrackWalkError(points[i].piece, std::string(pc.name()) + ": the run-up allows " + wholeNum(std::min(reach, v[i]) * 3.6f) +
                                                " km/h at the lip, the gap needs " + wholeNum(jumpAt[i]) +
                                                " (lengthen the run-up or shorten the gap)");
    }
    reach = std::min(reach, v[i]);
    v[i] = std::max(reach, 10 / 3.6f);
  }

  // Nodes: every 10 m on the straight, every ~10 degrees in a curve, and every lip.
  racingLine.clear();
  float lastNode = -1e9f;
  for (size_t i = 0; i < n; ++i) {
    const TrackPoint& p = points[i];
    if (p.distance < kApron - 1e-3f) continue;
    const float spacing = p.curvature != 0 ? std::clamp(0.17f / std::fabs(p.curvature), 2.5f, 10.0f) : 10.0f;
    const bool must = jumpAt[i] > 0 || i + 1 == n;
    if (!must && p.distance - lastNode < spacing - 1e-3f) continue;
    lastNode = p.distance;
    RacingNode node;
    node.position = p.position;
    node.speedKmh = v[i] * 3.6f;
    node.jumpKmh = jumpAt[i];
    node.heading = p.heading;
    node.bank = p.bank;
    node.width = p.width;
    node.distance = p.distance;
    node.limitKmh = braked[i] * 3.6f;
    node.kind = p.kind;
    racingLine.push_back(node);
  }
  // Flags: brake where the next node is slower; boost on straights with no slowing ahead.
  for (size_t k = 0; k < racingLine.size(); ++k) {
    RacingNode& node = racingLine[k];
    if (k + 1 < racingLine.size()) node.brake = racingLine[k + 1].speedKmh < node.speedKmh - 3;
    bool open = !node.brake;
    float ahead = 0;
    for (size_t m = k + 1; m < racingLine.size() && ahead < 40 && open; ++m) {
      ahead += Vector3::distance(racingLine[m].position, racingLine[m - 1].position);
      open = racingLine[m].speedKmh >= node.speedKmh - 1 && racingLine[m].jumpKmh == 0;
    }
    node.boost = open && node.jumpKmh == 0 && node.speedKmh < kTopKmh - 1;
  }
}

}  // namespace game
