// Skid marks: the ring buffer of track points, the zero-length first quad,
// the darkness in the vertex alpha, one track component per wheel present at
// the first late frame, the bike's wheel step switching them with the ground,
// and the marks a sliding bike leaves.
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/DynamicMesh.h"
#include "game/bike/Skidmarks.h"
#include "game/bike/WheelSkidmarks.h"
#include "tests/bike_fixture.h"

using engine::Vector3;
using game::Skidmarks;
using game::WheelSkidmarks;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SkidmarksTest : public bike_test::BikeFixture {
 protected:
  // The Enduro on the ground (or in the air) with a Skidmarks object placed away from the origin.
  void loadWithMarks(int maxMarks = 1024, float startHeight = 0.7f) {
    nlohmann::json scene = bike_test::enduroScene({}, true, Vector3{0, startHeight, 0});
    scene["objects"].push_back({{"name", "Skid"},
                                {"position", {5, 1, -3}},
                                {"components", {{{"type", "Skidmarks"}, {"maxMarks", maxMarks}}}}});
    load(scene);
    marks = world.findObjectOfType<Skidmarks>();
    ASSERT_NE(marks, nullptr);
  }
  // A straight track of `n` points one metre apart along +z, starting at z = `z0`.
  std::vector<int32_t> lay(int n, float z0 = 0, float intensity = 0.5f) {
    std::vector<int32_t> seq;
    int32_t last = -1;
    for (int i = 0; i < n; ++i) {
      last = marks->AddSkidMark({0, 0, z0 + i}, Vector3::up(), intensity + 0.1f * i, last);
      seq.push_back(last);
    }
    return seq;
  }
  const engine::MeshData& mesh() { return marks->mesh()->data(); }
  // The slots whose quads are drawn (an empty quad has all its corners on its first vertex).
  std::vector<size_t> drawn() {
    std::vector<size_t> out;
    const auto& t = mesh().triangles;
    for (size_t q = 0; 6 * q + 5 < t.size(); ++q)
      if (t[6 * q + 1] != t[6 * q]) out.push_back(q);
    return out;
  }
  size_t quads() { return drawn().size(); }

  Skidmarks* marks = nullptr;
};

TEST_F(SkidmarksTest, TheFirstQuadOfATrackHasNoLengthAndTheNextOnesSpanTheirPoints) {
  loadWithMarks();
  lay(2);
  marks->rebuildMesh();
  ASSERT_EQ(drawn(), (std::vector<size_t>{1}));
  const auto& v = mesh().vertices;
  // The first point copied its successor's edges: a quad of zero length.
  EXPECT_EQ(v[4], v[6]);
  EXPECT_EQ(v[5], v[7]);
  EXPECT_NEAR(v[6].z, 1, 1e-5f);
  EXPECT_NEAR(v[6].y, 0.02f, 1e-5f);  // groundOffset along the normal
  EXPECT_NEAR(Vector3::distance(v[6], v[7]), 0.275f, 1e-5f);

  marks->AddSkidMark({0, 0, 2}, Vector3::up(), 0.9f, 1);
  marks->rebuildMesh();
  ASSERT_EQ(drawn(), (std::vector<size_t>{1, 2}));  // slot 0, the track's first point, draws nothing
  EXPECT_NEAR(mesh().vertices[10].z - mesh().vertices[8].z, 1, 1e-5f);  // the visible quad runs from point 1 to 2
  // Darkness per end, in the vertex alpha only.
  const auto& c = mesh().colors;
  EXPECT_FLOAT_EQ(c[8].a, 0.6f);
  EXPECT_FLOAT_EQ(c[10].a, 0.9f);
  EXPECT_FLOAT_EQ(c[10].r + c[10].g + c[10].b, 0);
  const auto& t = mesh().triangles;
  EXPECT_EQ(std::vector<uint32_t>(t.begin() + 12, t.end()), (std::vector<uint32_t>{8, 10, 9, 10, 11, 9}));
  // The tangent runs across the track.
  EXPECT_NEAR(std::fabs(mesh().tangents[10].x), 1, 1e-5f);
}

TEST_F(SkidmarksTest, DarknessIsClampedToOneAndANegativeOneAddsNothing) {
  loadWithMarks();
  EXPECT_EQ(marks->AddSkidMark({}, Vector3::up(), 1.5f, -1), 0);
  EXPECT_FLOAT_EQ(marks->skidmarks[0].intensity, 1);
  EXPECT_EQ(marks->AddSkidMark({0, 0, 1}, Vector3::up(), -0.1f, 0), -1);
  EXPECT_EQ(marks->numMarks, 1);
}

TEST_F(SkidmarksTest, OverwrittenPointsTakeTheirSegmentsOutOfTheMesh) {
  loadWithMarks(4);
  lay(6);  // sequence 4 and 5 overwrite slots 0 and 1
  EXPECT_EQ(marks->numMarks, 6);
  EXPECT_EQ(marks->skidmarks[0].lastIndex, 3);
  marks->rebuildMesh();
  // Drawn: 3 -> 4 and 4 -> 5; not 1 -> 2 or 2 -> 3, whose predecessors lie 4 or more back.
  ASSERT_EQ(drawn(), (std::vector<size_t>{0, 1}));
  EXPECT_NEAR(mesh().vertices[0].z, 3, 1e-5f);
  EXPECT_NEAR(mesh().vertices[2].z, 4, 1e-5f);
  EXPECT_NEAR(mesh().vertices[4].z, 4, 1e-5f);
  EXPECT_NEAR(mesh().vertices[6].z, 5, 1e-5f);
  // A second track started meanwhile is drawn beside the first.
  const std::vector<int32_t> second = lay(2, 10);
  EXPECT_EQ(second.front(), 6);
  marks->rebuildMesh();
  // Only the new track's zero-length first quad: with 8 points laid, 3 -> 4 and 4 -> 5 reach 4 or more back.
  ASSERT_EQ(drawn(), (std::vector<size_t>{3}));
  EXPECT_NEAR(mesh().vertices[12].z, 11, 1e-5f);  // at the second point, whose edges the first took
  EXPECT_EQ(mesh().vertices[12], mesh().vertices[14]);
}

TEST_F(SkidmarksTest, TheQuadsWrittenFrameByFrameAreTheWholeRebuild) {
  // Three tracks of different lengths laid over many frames into a small
  // buffer that wraps again and again, some ending and starting anew: after
  // each frame's late pass, the slots it wrote match a rebuild of every slot.
  loadWithMarks(16);
  int32_t last[3] = {-1, -1, -1};
  for (int f = 0; f < 40; ++f) {
    for (int w = 0; w < 3; ++w) {
      if ((f + w) % (5 + 2 * w) == 0) last[w] = -1;  // this track ends; the next point starts another
      if ((f * 3 + w) % 4 == 0) continue;             // not every wheel lays a point every frame
      last[w] = marks->AddSkidMark({2.0f * w, 0, 0.5f * f}, Vector3::up(), 0.3f + 0.02f * w, last[w]);
    }
    world.frame(kFrame);
    const engine::MeshData frameByFrame = mesh();
    marks->rebuildMesh();
    ASSERT_EQ(frameByFrame.triangles, mesh().triangles) << "frame " << f;
    ASSERT_EQ(frameByFrame.vertices, mesh().vertices) << "frame " << f;
    ASSERT_EQ(frameByFrame.colors.size(), mesh().colors.size());
    for (size_t i = 0; i < mesh().colors.size(); ++i) ASSERT_EQ(frameByFrame.colors[i].a, mesh().colors[i].a) << i;
  }
  EXPECT_GT(marks->numMarks, 3 * marks->maxMarks);
  EXPECT_GT(quads(), 4u);
}

TEST_F(SkidmarksTest, MeshIsRebuiltOnlyInFramesThatAddedMarksAndTheObjectStandsAtTheOrigin) {
  loadWithMarks();
  world.frame(kFrame);
  EXPECT_EQ(marks->transform().position(), Vector3::zero());
  const uint64_t v0 = marks->mesh()->version();
  world.frame(kFrame);
  EXPECT_EQ(marks->mesh()->version(), v0);
  lay(3);
  EXPECT_TRUE(marks->updated);
  world.frame(kFrame);
  EXPECT_FALSE(marks->updated);
  EXPECT_EQ(marks->mesh()->version(), v0 + 1);
  EXPECT_EQ(quads(), 2u);
}

TEST_F(SkidmarksTest, WheelsPresentAtTheFirstLateFrameGetATrackAndTheBikeSwitchesThemWithTheGround) {
  loadWithMarks(1024, 4);  // the bike starts 3.3 m above the ground and falls
  world.frame(kFrame);
  std::vector<WheelSkidmarks*> tracks;
  for (auto& w : bike->wheels) tracks.push_back(w.collider->gameObject()->getComponent<WheelSkidmarks>());
  ASSERT_NE(tracks[0], nullptr);
  ASSERT_NE(tracks[1], nullptr);
  world.frame(kFrame);  // their start, then a physics step in the air
  EXPECT_EQ(tracks[0]->skidmarks.get(), marks);
  EXPECT_EQ(tracks[1]->skidCaller.get(), bike->gameObject());
  EXPECT_FALSE(tracks[0]->enabled());
  EXPECT_FALSE(tracks[1]->enabled());
  // Landed, both are switched on by the wheel step.
  run(1.5);
  EXPECT_TRUE(bike->grounded);
  EXPECT_TRUE(tracks[0]->enabled());
  EXPECT_TRUE(tracks[1]->enabled());

  // A wheel that comes later gets none.
  engine::GameObject* late = world.createObject("LateWheel");
  late->addComponent<engine::WheelCollider>();
  run(0.1);
  EXPECT_EQ(late->getComponent<WheelSkidmarks>(), nullptr);
}

TEST_F(SkidmarksTest, WithoutASkidmarksObjectEachWheelSaysSoOnceAndLaysNothing) {
  load(bike_test::enduroScene());
  engine::LogCapture log;
  for (auto& w : bike->wheels) w.collider->gameObject()->addComponent<WheelSkidmarks>();
  run(0.5);
  int lines = 0;
  for (const auto& l : log.lines())
    if (l.text == "No skidmarks object found. Skidmarks will not be drawn") ++lines;
  EXPECT_EQ(lines, 2);
}

TEST_F(SkidmarksTest, ASlidingBikeLaysDarkTracksJustAboveTheGroundAndEndsThemWhenItGrips) {
  loadWithMarks();
  bike->activeControl = true;
  auto& in = engine::Input::instance();
  in.setAxis("Vertical", 1);
  run(4);  // up to speed
  EXPECT_EQ(marks->numMarks, 0) << "riding straight lays no marks";
  // Hand brake with throttle and full lock: the rear lets go and slides.
  in.setKey("space", true);
  in.setButton("Jump", true);
  in.setAxis("Horizontal", 1);
  run(2);
  const int32_t laid = marks->numMarks;
  EXPECT_GT(laid, 10);
  ASSERT_GT(quads(), 0u);
  for (int32_t i = 0; i < std::min(laid, marks->maxMarks); ++i) {
    const Skidmarks::markSection& s = marks->skidmarks[static_cast<size_t>(i)];
    // Laid only above the slip threshold 0.4: darkness = half the slip, at most 1.
    EXPECT_GT(s.intensity, 0.2f);
    EXPECT_LE(s.intensity, 1);
    EXPECT_NEAR(s.pos.y, 0.02f, 0.05f);
  }
  // Back to grip: the tracks end.
  in.setKey("space", false);
  in.setButton("Jump", false);
  in.setAxis("Horizontal", 0);
  in.setAxis("Vertical", 0);
  run(3);
  for (auto& w : bike->wheels) EXPECT_EQ(w.collider->gameObject()->getComponent<WheelSkidmarks>()->lastSkidmark, -1);
}

}  // namespace
