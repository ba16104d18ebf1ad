// Math value types, the shared angle helpers and pose conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

::testing::AssertionResult near(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
  if (Vector3::distance(a, b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Angles of a read-back compared with the expected angle modulo 360.
float angleGap(float a, float b) { return std::fabs(mathf::shortestDifference(a, b)); }

// --- Euler angles ------------------------------------------------------------

TEST(EulerTest, ReadBackLiesIn0To360AndRebuildsTheSameRotation) {
  const std::vector<Vector3> cases = {
      {0, 0, 0},       {10, 20, 30},     {-30, -45, -60}, {45, 370, 0},    {350, 200, 10},  {0, 180, 0},
      {0, 0, 180},     {80, 300, 270},   {-80, 90, 45},   {89.5f, 30, 20}, {89.9f, 30, 20}, {89.99f, 30, 20},
      {-89.9f, 10, 5}, {30, -720.5f, 1}, {0, 359.9f, 0},  {1e-4f, 0, 0},
  };
  for (const Vector3& e : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << e.x << " " << e.y << " " << e.z);
    Quaternion q = Quaternion::euler(e);
    Vector3 back = q.eulerAngles();
    for (float v : {back.x, back.y, back.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    // The same rotation, to well under a hundredth of a degree.
    EXPECT_LT(Quaternion::angle(Quaternion::euler(back), q), 0.01f);
    // Away from the poles the angles themselves come back (modulo 360).
    if (std::fabs(e.x) < 89) {
      EXPECT_LT(angleGap(back.x, e.x), 1e-3f);
      EXPECT_LT(angleGap(back.y, e.y), 1e-3f);
      EXPECT_LT(angleGap(back.z, e.z), 1e-3f);
    }
  }
}

TEST(EulerTest, PitchNinetyFoldsRollIntoYaw) {
  // Straight down (pitch 90) yaw and roll turn about the same world axis: only
  // yaw - roll matters; straight up (pitch -90) yaw + roll.
  struct Case {
    Vector3 euler;  // degrees in
    float pitch;    // expected read-back pitch
    float yaw;      // expected yaw -/+ roll of the read-back (the part that survives)
  };
  const std::vector<Case> cases = {
      {{90, 0, 0}, 90, 0},    {{90, 40, 0}, 90, 40},   {{90, 70, 30}, 90, 40},
      {{90, 0, 30}, 90, 330}, {{-90, 10, 20}, 270, 30}, {{270, 200, 0}, 270, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    Quaternion q = Quaternion::euler(c.euler);
    Vector3 back = q.eulerAngles();
    EXPECT_LT(angleGap(back.x, c.pitch), 1e-3f);
    float folded = c.pitch == 90 ? back.y - back.z : back.y + back.z;
    EXPECT_LT(angleGap(folded, c.yaw), 1e-2f);
    EXPECT_LT(Quaternion::angle(Quaternion::euler(back), q), 0.01f);
    EXPECT_TRUE(near(Quaternion::euler(back) * Vector3::forward(), q * Vector3::forward()));
  }
}

TEST(EulerTest, TurnsAboutZThenXThenYLeftHanded) {
  struct Case {
    Vector3 euler;  // pitch, yaw, roll in degrees
    Vector3 in;     // direction turned
    Vector3 out;    // where it must end up
  };
  const std::vector<Case> cases = {
      {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // positive yaw turns forward to the right
      {{0, -90, 0}, Vector3::forward(), Vector3::left()},
      {{90, 0, 0}, Vector3::forward(), Vector3::down()},   // positive pitch tilts forward down
      {{0, 0, 90}, Vector3::right(), Vector3::up()},       // positive roll lifts the right side
      {{90, 90, 0}, Vector3::up(), Vector3::right()},      // pitch before yaw: up -> forward -> right
      {{0, 90, 90}, Vector3::right(), Vector3::up()},      // roll before yaw: right -> up, yaw keeps up
      {{90, 0, 90}, Vector3::right(), Vector3::forward()}, // roll before pitch: right -> up -> forward
      {{45, 0, 0}, Vector3::forward(), Vector3{0, -1, 1}.normalized()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << " " << c.euler.y << " " << c.euler.z);
    EXPECT_TRUE(near(Quaternion::euler(c.euler) * c.in, c.out));
  }
  // A general triple equals the three single turns applied one after another.
  Vector3 v{0.3f, -0.5f, 0.8f};
  Vector3 stepwise = Quaternion::euler(0, 40, 0) * (Quaternion::euler(30, 0, 0) * (Quaternion::euler(0, 0, 50) * v));
  EXPECT_TRUE(near(Quaternion::euler(30, 40, 50) * v, stepwise));
}

// --- the shared helpers --------------------------------------------------------

TEST(AngleHelpersTest, MatchTheirDefinitions) {
  struct Case {
    std::string what;  // helper and arguments
    float got;         // result
    float want;        // expected
  };
  const std::vector<Case> cases = {
      {"wrap 370", mathf::wrap(370), 10},
      {"wrap -10", mathf::wrap(-10), 350},
      {"wrap 360", mathf::wrap(360), 0},
      {"wrap -360", mathf::wrap(-360), 0},
      {"wrap 725", mathf::wrap(725), 5},
      {"wrap -725", mathf::wrap(-725), 355},
      {"wrap 0", mathf::wrap(0), 0},
      {"shortest 350->10 through 0/360", mathf::shortestDifference(350, 10), 20},
      {"shortest 10->350 through 0/360", mathf::shortestDifference(10, 350), -20},
      {"shortest 359->1", mathf::shortestDifference(359, 1), 2},
      {"shortest 0->180 stays +180", mathf::shortestDifference(0, 180), 180},
      {"shortest 180->0 stays +180", mathf::shortestDifference(180, 0), 180},
      {"shortest 0->181", mathf::shortestDifference(0, 181), -179},
      {"shortest -10->10", mathf::shortestDifference(-10, 10), 20},
      {"shortest 720->10", mathf::shortestDifference(720, 10), 10},
      {"shortest 90->90", mathf::shortestDifference(90, 90), 0},
      {"angleLerp 350->10 half", mathf::angleLerp(350, 10, 0.5f), 360},
      {"angleLerp 10->350 half", mathf::angleLerp(10, 350, 0.5f), 0},
      {"angleLerp 350->10 k clamped high", mathf::angleLerp(350, 10, 2), 370},
      {"angleLerp 350->10 k clamped low", mathf::angleLerp(350, 10, -1), 350},
      {"angleLerp 0->90 quarter", mathf::angleLerp(0, 90, 0.25f), 22.5f},
      {"lerp unclamped", mathf::lerp(0, 10, 2), 20},
      {"lerp back", mathf::lerp(10, 0, 0.25f), 7.5f},
      {"clamp01 high", mathf::clamp01(3), 1},
      {"clamp01 low", mathf::clamp01(-3), 0},
      {"moveTowards up", mathf::moveTowards(0, 10, 3), 3},
      {"moveTowards down", mathf::moveTowards(10, 0, 3), 7},
      {"moveTowards arrives", mathf::moveTowards(9, 10, 3), 10},
      {"moveTowards exactly d away", mathf::moveTowards(0, 10, 10), 10},
      {"moveTowards negative target", mathf::moveTowards(0, -1, 0.25f), -0.25f},
      {"moveTowards at target", mathf::moveTowards(5, 5, 0), 5},
      {"ease quarter", mathf::ease(0, 10, 0.25f), 2.5f},
      {"ease down", mathf::ease(10, 0, 0.5f), 5},
      {"ease factor clamped high", mathf::ease(0, 10, 2), 10},
      {"ease factor clamped low", mathf::ease(0, 10, -1), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;
}

// --- lookRotation --------------------------------------------------------------

TEST(LookRotationTest, ForwardPointsAlongTheDirectionAndUpStaysOnTheUpSide) {
  const std::vector<Vector3> dirs = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},     {-1, 0, 0},   {0, -1, 1},
                                     {3, 4, -5}, {-2, -1, -0.5f}, {0.1f, 0, -1}, {1, 0.2f, -0.1f}};
  for (const Vector3& d : dirs) {
    SCOPED_TRACE(::testing::Message() << "dir " << d.x << " " << d.y << " " << d.z);
    Quaternion q = Quaternion::lookRotation(d);
    EXPECT_TRUE(near(q * Vector3::forward(), d.normalized()));
    Vector3 up = q * Vector3::up();
    EXPECT_NEAR(Vector3::dot(up, d.normalized()), 0, 1e-4f);
    EXPECT_GT(up.y, 0);
    // Right is horizontal: the view is not rolled.
    EXPECT_NEAR((q * Vector3::right()).y, 0, 1e-4f);
  }
  EXPECT_TRUE(near(Quaternion::lookRotation({1, 0, 0}).eulerAngles(), {0, 90, 0}, 1e-3f));
  EXPECT_TRUE(near(Quaternion::lookRotation({0, -1, 1}).eulerAngles(), {45, 0, 0}, 1e-3f));
  // Forward along up: any valid rotation, no NaN.
  Quaternion straightUp = Quaternion::lookRotation({0, 2, 0});
  EXPECT_TRUE(near(straightUp * Vector3::forward(), Vector3::up()));
  EXPECT_EQ(Quaternion::lookRotation(Vector3::zero()), Quaternion::identity());
}

// --- poses in a hierarchy ------------------------------------------------------

class PoseTest : public ::testing::Test {
 protected:
  // A rotated, uniformly scaled root; a rotated, non-uniformly scaled parent; a rotated child.
  void SetUp() override {
    root = world.createObject("Root");
    root->transform().setLocalPosition({5, -2, 1});
    root->transform().setLocalEulerAngles({0, 30, 0});
    root->transform().setLocalScale({2, 2, 2});
    parent = world.createObject("Parent", root);
    parent->transform().setLocalPosition({1, 0, 3});
    parent->transform().setLocalEulerAngles({20, 0, 10});
    parent->transform().setLocalScale({1, 3, 0.5f});
    child = world.createObject("Child", parent);
    child->transform().setLocalPosition({0.5f, 1, -1});
    child->transform().setLocalEulerAngles({0, 45, 30});
    child->transform().setLocalScale({1, 2, 1});
  }

 public:
  // Where a point of `o`'s local frame lands, composing each level's own pose by hand.
  static Vector3 byHand(GameObject* o, Vector3 p) {
    for (; o; o = o->parent()) {
      const Transform& t = o->transform();
      p = t.localPosition() + t.localRotation() * Vector3::scale(t.localScale(), p);
    }
    return p;
  }

 protected:
  World world;
  GameObject* root = nullptr;    // top of the chain
  GameObject* parent = nullptr;  // middle, squashed
  GameObject* child = nullptr;   // leaf
};

TEST_F(PoseTest, PointsComposeThroughEveryLevelAndConvertBack) {
  // An object sits where its parent's frame puts its local position.
  EXPECT_TRUE(near(child->transform().position(), byHand(parent, child->transform().localPosition()), 1e-3f));
  const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2.5f, 3, 0.25f}};
  for (const Vector3& p : points) {
    SCOPED_TRACE(::testing::Message() << "point " << p.x << " " << p.y << " " << p.z);
    Vector3 w = child->transform().transformPoint(p);
    EXPECT_TRUE(near(w, byHand(child, p), 1e-3f));
    EXPECT_TRUE(near(child->transform().inverseTransformPoint(w), p, 1e-3f));
    // Vectors: the same map without the translation.
    Vector3 v = child->transform().transformVector(p);
    EXPECT_TRUE(near(v, w - child->transform().transformPoint(Vector3::zero()), 1e-3f));
    EXPECT_TRUE(near(child->transform().inverseTransformVector(v), p, 1e-3f));
  }
}

TEST_F(PoseTest, WorldWritesUnderScaledRotatedParentsReadBack) {
  Vector3 target{-7, 4, 12};
  child->transform().setPosition(target);
  EXPECT_TRUE(near(child->transform().position(), target, 1e-3f));
  Quaternion rot = Quaternion::euler(10, 250, -30);
  child->transform().setRotation(rot);
  EXPECT_LT(Quaternion::angle(child->transform().rotation(), rot), 0.01f);
  EXPECT_TRUE(near(child->transform().forward(), rot * Vector3::forward()));
  // World Euler angles add up through rotated parents about one axis.
  GameObject* a = world.createObject("A");
  a->transform().setEulerAngles({0, 60, 0});
  GameObject* b = world.createObject("B", a);
  b->transform().setLocalEulerAngles({0, 30, 0});
  EXPECT_TRUE(near(b->transform().eulerAngles(), {0, 90, 0}, 1e-3f));
  EXPECT_TRUE(near(b->transform().forward(), Vector3::right()));
  // Direction conversions ignore position and scale.
  Vector3 d = root->transform().transformDirection(Vector3::forward());
  EXPECT_TRUE(near(d, Quaternion::euler(0, 30, 0) * Vector3::forward()));
  EXPECT_TRUE(near(root->transform().inverseTransformDirection(d), Vector3::forward()));
}

TEST(CachedPoseTest, WorldReadsFollowEveryChangeOfAnyLevelWhateverWasReadBefore) {
  // A seeded run over a small forest: local and world writes, reparenting with
  // and without keeping the pose, evenly and unevenly scaled levels. Before each
  // change a random few poses are read (so kept poses are fresh or stale in
  // every mix); after it every pose is checked against composing the local
  // poses by hand, and versions change exactly for the moved object and those below it.
  World world;
  std::vector<GameObject*> objs;
  uint32_t seed = 11;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  auto value = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rnd(10001)) / 10000.0f; };
  for (int i = 0; i < 10; ++i) objs.push_back(world.createObject("O", i > 0 && rnd(3) ? objs[rnd(i)] : nullptr));

  auto worldRotation = [](GameObject* o) {
    std::vector<GameObject*> chain;
    for (; o; o = o->parent()) chain.push_back(o);
    Quaternion q = chain.back()->transform().localRotation();
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) q = (q * (*it)->transform().localRotation()).normalized();
    return q;
  };
  auto worldScale = [](GameObject* o) {
    Vector3 s = Vector3::one();
    for (; o; o = o->parent()) s = Vector3::scale(o->transform().localScale(), s);
    return s;
  };
  auto subtreeOf = [](GameObject* o) {
    std::vector<GameObject*> out{o};
    for (size_t i = 0; i < out.size(); ++i)
      for (GameObject* c : out[i]->children()) out.push_back(c);
    return out;
  };

  for (int step = 0; step < 400; ++step) {
    for (int k = 0, n = static_cast<int>(rnd(4)); k < n; ++k) (void)objs[rnd(10)]->transform().position();
    GameObject* o = objs[rnd(10)];
    Transform& t = o->transform();
    std::vector<uint64_t> before;
    for (GameObject* x : objs) before.push_back(x->transform().version());
    std::string what;
    bool changed = true;  // false for a reparent onto the same parent
    switch (rnd(7)) {
      case 0: t.setLocalPosition({value(-5, 5), value(-5, 5), value(-5, 5)}); what = "local position"; break;
      case 1: t.setLocalRotation(Quaternion::euler(value(0, 360), value(0, 360), value(0, 360))); what = "local rotation"; break;
      case 2: {
        const float s = value(0.5f, 2);
        t.setLocalScale(rnd(3) ? Vector3{s, s, s} : Vector3{s, value(0.5f, 2), value(0.5f, 2)});
        what = "local scale";
        break;
      }
      case 3: t.setPosition({value(-20, 20), value(-20, 20), value(-20, 20)}); what = "world position"; break;
      case 4: t.setRotation(Quaternion::euler(value(0, 360), value(0, 360), 0)); what = "world rotation"; break;
      default: {
        GameObject* p = rnd(4) ? objs[rnd(10)] : nullptr;
        if (p == o || (p && p->isChildOf(o))) p = nullptr;
        if (p == o->parent()) p = nullptr;
        changed = p != o->parent();
        o->setParent(p, rnd(2) == 0);
        what = "reparent";
        break;
      }
    }
    SCOPED_TRACE(::testing::Message() << "step " << step << ": " << what);
    const auto moved = subtreeOf(o);
    for (size_t i = 0; i < objs.size(); ++i) {
      GameObject* x = objs[i];
      const Transform& xt = x->transform();
      const Vector3 expected = PoseTest::byHand(x, Vector3::zero());
      const float tol = 1e-4f * (1 + expected.magnitude());
      ASSERT_TRUE(near(xt.position(), expected, tol)) << "object " << i;
      const Quaternion q = worldRotation(x);
      ASSERT_TRUE(near(xt.rotation() * Vector3::forward(), q * Vector3::forward())) << "object " << i;
      ASSERT_TRUE(near(xt.rotation() * Vector3::up(), q * Vector3::up())) << "object " << i;
      ASSERT_TRUE(near(xt.lossyScale(), worldScale(x), 1e-4f)) << "object " << i;
      const Vector3 p{1, -2, 0.5f};
      ASSERT_TRUE(near(xt.transformPoint(p), PoseTest::byHand(x, p), tol)) << "object " << i;
      ASSERT_TRUE(near(xt.inverseTransformPoint(xt.transformPoint(p)), p, 1e-3f)) << "object " << i;
      const bool below = changed && std::find(moved.begin(), moved.end(), x) != moved.end();
      ASSERT_EQ(xt.version() != before[i], below) << "object " << i;
    }
  }
}

}  // namespace
