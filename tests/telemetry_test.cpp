// The headless report's samples: bikes with their riders and the chase
// camera, at 10 per second until a limit, then on a doubling step that keeps
// the whole ride in bounded memory, each kept sample exactly as it was taken.
#include <cmath>
#include <set>

#include "engine/input/Input.h"
#include "game/bike/BikeAnimation.h"
#include "game/bike/BikeTelemetry.h"
#include "game/camera/CameraTelemetry.h"
#include "tests/bike_fixture.h"

namespace {

using bike_test::BikeFixture;

struct Thinning {
  float frameDt;     // s of real time per frame
  size_t limit;      // samples kept before the step doubles
  double seconds;    // length of the ride
  bool crashes;      // the ride reaches the wall fast enough to throw the rider
};

void PrintTo(const Thinning& c, std::ostream* os) { *os << "frame " << c.frameDt << " limit " << c.limit; }

class TelemetryTest : public BikeFixture, public ::testing::WithParamInterface<Thinning> {};

// Checks a thinned series against the full one of the same ride.
void expectThinnedFrom(const nlohmann::json& full, const nlohmann::json& thin, double interval, size_t limit,
                       double frameDt, double end) {
  ASSERT_FALSE(thin.empty());
  EXPECT_LE(thin.size(), limit);
  EXPECT_GT(thin.size(), limit / 4) << "thinned more than one doubling needs";
  // The whole ride is covered: it starts with the first sample, ends within a step of the end.
  EXPECT_EQ(thin.front(), full.front());
  EXPECT_GT(thin.back()["t"].get<double>(), end - interval - frameDt);
  size_t at = 0;
  for (size_t i = 0; i < thin.size(); ++i) {
    const double t = thin[i]["t"].get<double>();
    // Each kept sample is the one taken then, unchanged.
    while (at < full.size() && full[at]["t"].get<double>() < t) ++at;
    ASSERT_LT(at, full.size()) << "sample at " << t << " was never taken";
    EXPECT_EQ(thin[i], full[at]) << "at " << t;
    // On the grid of the current step: the first frame at or after a step.
    if (i > 0) {
      const double step = std::floor(t / interval + 1e-6) * interval;
      EXPECT_LT(t - step, frameDt + 1e-6) << "at " << t;
      EXPECT_GT(t - thin[i - 1]["t"].get<double>(), interval - frameDt - 1e-6) << "at " << t;
    }
  }
}

TEST_P(TelemetryTest, ALongRideIsThinnedToADoublingStepKeepingTheWholeRideExactly) {
  const Thinning c = GetParam();
  loadScene("crash_wall");
  auto* rider = world.findObjectOfType<game::BikeAnimation>();
  ASSERT_NE(rider, nullptr);
  game::BikeTelemetry fullBikes, thinBikes(c.limit);
  game::CameraTelemetry fullCamera, thinCamera(c.limit);
  engine::Input::instance().setAxis("Vertical", 1);  // flat out into the wall
  const double start = world.time().time;
  while (world.time().time - start < c.seconds) {
    engine::Input::instance().beginFrame();
    world.frame(c.frameDt);
    fullBikes.sample(world);
    thinBikes.sample(world);
    fullCamera.sample(world);
    thinCamera.sample(world);
  }
  const double end = world.time().time;
  EXPECT_EQ(fullBikes.interval(), game::BikeTelemetry::kInterval);
  EXPECT_GT(thinBikes.interval(), game::BikeTelemetry::kInterval);
  EXPECT_GT(thinCamera.interval(), game::CameraTelemetry::kInterval);
  // Doubled, never stretched by anything else.
  EXPECT_EQ(std::exp2(std::round(std::log2(thinBikes.interval() / 0.1))) * 0.1, thinBikes.interval());

  const nlohmann::json full = fullBikes.report(), thin = thinBikes.report();
  ASSERT_EQ(full.size(), 1u);
  ASSERT_EQ(thin.size(), 1u);
  // The rider was found and followed (through its crash).
  const int crashes = c.crashes ? 1 : 0;
  EXPECT_EQ(rider->crashes, crashes);
  EXPECT_EQ(full[0]["crashes"], crashes);
  EXPECT_EQ(thin[0]["crashes"], crashes);
  bool thrown = false;
  for (const auto& s : full[0]["samples"]) {
    ASSERT_TRUE(s.contains("timer") && s.contains("animatorEnabled"));
    thrown |= s["timer"].get<float>() > 0;
  }
  EXPECT_EQ(thrown, c.crashes) << "samples showing the rider lying after a crash";
  {
    SCOPED_TRACE("bike");
    expectThinnedFrom(full[0]["samples"], thin[0]["samples"], thinBikes.interval(), c.limit, c.frameDt, end);
  }
  {
    SCOPED_TRACE("camera");
    expectThinnedFrom(fullCamera.report()["samples"], thinCamera.report()["samples"], thinCamera.interval(), c.limit,
                      c.frameDt, end);
  }
}

// Frames shorter than a step, and frames longer than it (each frame its own
// sample, so the first doublings merge nothing). The crash probe runs at the
// step's pace, so the long frames meet the wall and throw the rider too.
INSTANTIATE_TEST_SUITE_P(Frames, TelemetryTest,
                         ::testing::Values(Thinning{1.0f / 60.0f, 24, 15, true}, Thinning{0.25f, 8, 15, true}));

}  // namespace
