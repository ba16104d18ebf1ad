// The four bikes of the garage on the flat street, each from its own prefab:
// they ride differently (0-100, top speed, stop from 100, a coasting curve),
// every one holds its line when braked hard in a curve, and each upgrade is
// felt under its own name, level by level. The figures are printed as tables
// ([feel] and [upgrade] lines).
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "game/bike/BikeUpgrades.h"
#include "tests/bike_fixture.h"

using engine::Vector3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const char* const kBikes[] = {"Enduro", "Scooty", "KTM", "R1"};

// What one ride of each kind gave.
struct Figures {
  double zeroTo100 = 0;     // s from a standstill to speed 100
  float topSpeed = 0;       // speed units, fastest within 60 s of full throttle
  double stopFrom100 = 0;   // s from 100 to below 1 on the foot brake
  float coastCurve = 0;     // deg of heading per metre, full lock from 70 with the throttle closed, 3 s
  float brakedCurve = 0;    // deg of heading per metre, full lock and full brake from 70 to a stop
  float brakedTurn = 0;     // deg turned while braking to a stop in the curve
  bool crashed = false;     // the rider's crash flag went up in any ride
};

class BikeCatalogueTest : public bike_test::BikeFixture {
 protected:
  engine::Input& input() { return engine::Input::instance(); }

  // The bike prefab `name` (its rider off) at the south end of a flat street 12 km long.
  void loadBike(const std::string& name, const std::function<void(game::BikeControl&)>& configure = {}) {
    nlohmann::json scene = bike_test::enduroScene({}, true, {0, 0.7f, -5800});
    scene["objects"][0]["components"][0]["vertices"] = {{-500, 0, -6000}, {-500, 0, 6000}, {500, 0, 6000}, {500, 0, -6000}};
    scene["objects"][1]["prefab"] = "bikes/" + name;
    load(scene, [&](game::BikeControl& b) {
      b.activeControl = true;  // ridden from the keyboard axes
      if (configure) configure(b);
    });
    ASSERT_NE(bike, nullptr);
    input().reset();
  }

  double rideUntil(double seconds, const std::function<bool()>& done) {
    const double start = world.time().time;
    while (world.time().time - start < seconds - 1e-9) {
      input().beginFrame();
      world.frame(kFrame);
      if (!std::isfinite(bike->speed)) {
        ADD_FAILURE() << "speed is not finite";
        break;
      }
      if (done && done()) break;
    }
    return world.time().time - start;
  }

  // Heading turned (deg, + right) and metres ridden until `done` or `seconds`.
  void turn(double seconds, const std::function<bool()>& done, float& turned, float& ridden) {
    turned = ridden = 0;
    float lastYaw = bike->transform().eulerAngles().y;
    Vector3 last = bike->transform().position();
    rideUntil(seconds, [&] {
      const float yaw = bike->transform().eulerAngles().y;
      turned += engine::mathf::shortestDifference(lastYaw, yaw);
      lastYaw = yaw;
      ridden += Vector3::distance(bike->transform().position(), last);
      last = bike->transform().position();
      return done && done();
    });
  }

  Figures measure(const std::string& name, const std::function<void(game::BikeControl&)>& configure = {}) {
    Figures f;
    auto fast = [&](float s) { return [this, s] { return bike->speed >= s; }; };

    loadBike(name, configure);
    input().setAxis("Vertical", 1);
    f.zeroTo100 = rideUntil(30, fast(100));
    rideUntil(60 - f.zeroTo100, [&] {
      f.topSpeed = std::max(f.topSpeed, bike->speed);
      return false;
    });
    f.crashed |= bike->crash;

    loadBike(name, configure);
    input().setAxis("Vertical", 1);
    rideUntil(30, fast(100));
    input().setAxis("Vertical", -1);
    f.stopFrom100 = rideUntil(15, [&] { return bike->speed < 1; });
    f.crashed |= bike->crash;

    float turned = 0, ridden = 0;
    loadBike(name, configure);
    input().setAxis("Vertical", 1);
    rideUntil(30, fast(70));
    input().setAxis("Vertical", 0);
    input().setAxis("Horizontal", 1);
    turn(3, nullptr, turned, ridden);
    f.coastCurve = turned / std::max(ridden, 1.0f);
    f.crashed |= bike->crash;

    loadBike(name, configure);
    input().setAxis("Vertical", 1);
    rideUntil(30, fast(70));
    input().setAxis("Vertical", -1);
    input().setAxis("Horizontal", 1);
    turn(15, [&] { return bike->speed < 3; }, turned, ridden);
    f.brakedCurve = turned / std::max(ridden, 1.0f);
    f.brakedTurn = turned;
    f.crashed |= bike->crash;
    return f;
  }

  // What the garage's upgrades are sold on, for one tuning.
  struct Feel {
    double zeroTo100 = 0;  // s from a standstill to speed 100
    float topSpeed = 0;    // speed units, fastest within 60 s of full throttle
    float stopDistance = 0;  // m from speed 100 to below 1 on the foot brake
    float radius80 = 0;    // m, radius of the circle ridden at full lock with speed held at 80
    float held80 = 0;      // speed units, mean speed over that circle
    bool crashed = false;  // the rider's crash flag went up in any ride
  };
  // Radius (m) of the circle ridden at full lock with the throttle holding `target`, and the mean speed held.
  void circle(float target, float& radius, float& held) {
    input().setAxis("Vertical", 1);
    rideUntil(30, [&] { return bike->speed >= target; });
    input().setAxis("Horizontal", 1);
    // The throttle holds the speed: open below it, closed above it, in proportion near it.
    auto hold = [&] { input().setAxis("Vertical", std::clamp((target - bike->speed) * 0.25f + 0.3f, 0.0f, 1.0f)); };
    rideUntil(4, [&] {
      hold();
      return false;
    });
    float turned = 0, ridden = 0, speedSum = 0;
    int n = 0;
    turn(4, [&] {
      hold();
      speedSum += bike->speed;
      ++n;
      return false;
    }, turned, ridden);
    held = speedSum / std::max(n, 1);
    const float radians = std::fabs(turned) * engine::kDeg2Rad;
    radius = radians > 0 ? ridden / radians : 0;
  }
  // `what` picks the rides: 'l' launch (0-100), 't' top speed too, 'b' the stop, 'c' the circles.
  Feel feel(const std::string& name, const std::string& what,
            const std::function<void(game::BikeControl&)>& configure = {}) {
    Feel f;
    auto fast = [&](float s) { return [this, s] { return bike->speed >= s; }; };
    if (what.find_first_of("lt") != std::string::npos) {
      loadBike(name, configure);
      input().setAxis("Vertical", 1);
      f.zeroTo100 = rideUntil(30, fast(100));
      if (what.find('t') != std::string::npos) {
        // Full throttle until the speed has not grown by 0.2 in 5 s (or 60 s in all).
        float best = bike->speed, bestAt = 0, t = 0;
        rideUntil(60 - f.zeroTo100, [&] {
          t += kFrame;
          if (bike->speed > best + 0.2f) best = bike->speed, bestAt = t;
          f.topSpeed = std::max(f.topSpeed, bike->speed);
          return t - bestAt > 5;
        });
      }
      f.crashed |= bike->crash;
    }
    if (what.find('b') != std::string::npos) {
      loadBike(name, configure);
      input().setAxis("Vertical", 1);
      rideUntil(30, fast(100));
      input().setAxis("Vertical", -1);
      const Vector3 from = bike->transform().position();
      rideUntil(15, [&] { return bike->speed < 1; });
      f.stopDistance = Vector3::distance(bike->transform().position(), from);
      f.crashed |= bike->crash;
    }
    if (what.find('c') != std::string::npos) {
      loadBike(name, configure);
      circle(80, f.radius80, f.held80);
      f.crashed |= bike->crash;
    }
    return f;
  }

  static void print(const std::string& what, const Figures& f) {
    std::printf("[feel] %-16s | 0-100 %5.2f s | top %6.1f | stop from 100 %4.2f s | coast curve %5.3f deg/m | "
                "braked curve %5.3f deg/m, %4.0f deg to a stop\n",
                what.c_str(), f.zeroTo100, f.topSpeed, f.stopFrom100, f.coastCurve, f.brakedCurve, f.brakedTurn);
  }
};

TEST_F(BikeCatalogueTest, TheFourBikesRideDifferentlyAndEachHoldsABrakedCurve) {
  Figures f[4];
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kBikes[i]);
    f[i] = measure(kBikes[i]);
    print(kBikes[i], f[i]);
    EXPECT_FALSE(f[i].crashed);
    EXPECT_LT(f[i].zeroTo100, 15);
    EXPECT_LE(f[i].stopFrom100, 4);
    // Braked hard at full lock the bike keeps turning, at least as tightly as it coasts round: a
    // locked tyre would slide straight on.
    EXPECT_GT(f[i].brakedCurve, 0.9f * f[i].coastCurve);
    EXPECT_GT(f[i].brakedTurn, 20);
  }
  const Figures &enduro = f[0], &scooty = f[1], &ktm = f[2], &r1 = f[3];
  EXPECT_LE(enduro.stopFrom100, 3);  // the Enduro's stop as it always was
  // Faster bikes: a higher top speed and a quicker 0-100, from the scooter up to the R1.
  EXPECT_LT(scooty.topSpeed, enduro.topSpeed);
  EXPECT_LT(enduro.topSpeed, ktm.topSpeed);
  EXPECT_LT(ktm.topSpeed, r1.topSpeed);
  EXPECT_GT(scooty.zeroTo100, enduro.zeroTo100);
  EXPECT_GT(enduro.zeroTo100, ktm.zeroTo100);
  EXPECT_GT(ktm.zeroTo100, r1.zeroTo100);
  // At 70 a full lock asks more of the front tyre than it has, so the grippier tyre holds the
  // tighter line: the sports bike's, then the Enduro's; the scooter's is the widest. Its small
  // brakes stop it last, the R1's first.
  EXPECT_LT(scooty.coastCurve, enduro.coastCurve);
  EXPECT_GT(r1.coastCurve, enduro.coastCurve);
  EXPECT_GT(scooty.stopFrom100, enduro.stopFrom100);
  EXPECT_LT(r1.stopFrom100, enduro.stopFrom100);
}

TEST_F(BikeCatalogueTest, EachUpgradeIsFeltUnderItsOwnNameAndTheBikesKeepTheirOrder) {
#ifdef REDLINE_SANITIZED
  GTEST_SKIP() << "long rides run in the normal build";
#endif
  // Per bike and level, each part raised alone: the engine's launch and top speed, the brakes'
  // stop, the handling's circle at 80 (and its launch, which must not change). The table is
  // printed as the README shows it (scripts/upgrade-table).
  Feel engine[4][4], brakes[4][4], handling[4][4];
  std::printf("[upgrade] | bike | level | 0-100 (s) | top speed | 100-0 (m) | radius at 80 (m) |\n");
  std::printf("[upgrade] |---|---|---|---|---|---|\n");
  for (int b = 0; b < 4; ++b) {
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(std::string(kBikes[b]) + " level " + std::to_string(level));
      auto with = [&](int part) {
        game::UpgradeLevels levels{0, 0, 0};
        levels[part] = level;
        return [levels](game::BikeControl& c) { game::BikeUpgrades::apply(c.bikeSetting, levels); };
      };
      const Feel& e = engine[b][level] = feel(kBikes[b], "lt", with(game::kUpgradeEngine));
      const Feel& br = brakes[b][level] = feel(kBikes[b], "b", with(game::kUpgradeBrakes));
      const Feel& h = handling[b][level] = feel(kBikes[b], "lc", with(game::kUpgradeHandling));
      std::printf("[upgrade] | %s | %d | %.2f | %.1f | %.1f | %.1f |\n", kBikes[b], level, e.zeroTo100, e.topSpeed,
                  br.stopDistance, h.radius80);
      EXPECT_FALSE(e.crashed || br.crashed || h.crashed);
      EXPECT_NEAR(h.held80, 80, 2);  // the circle is ridden at the speed it is named after
      // Handling leaves the launch alone.
      EXPECT_NEAR(h.zeroTo100, engine[b][0].zeroTo100, 0.01 * engine[b][0].zeroTo100);
      if (level == 0) continue;
      EXPECT_LE(e.zeroTo100, 0.94 * engine[b][level - 1].zeroTo100);
      EXPECT_GT(e.topSpeed, engine[b][level - 1].topSpeed + 1);
      EXPECT_LE(br.stopDistance, 0.92f * brakes[b][level - 1].stopDistance);
      EXPECT_LE(h.radius80, 0.94f * handling[b][level - 1].radius80);
    }
  }
  // The bikes keep their order at every level: the scooter slowest, the R1 fastest and quickest
  // off the line; a scooter with its engine at the top stays slower than a stock Enduro.
  const int scooty = 1, enduro = 0, ktm = 2, r1 = 3;
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    EXPECT_LT(engine[scooty][level].topSpeed, engine[enduro][level].topSpeed);
    EXPECT_LT(engine[enduro][level].topSpeed, engine[ktm][level].topSpeed);
    EXPECT_LT(engine[ktm][level].topSpeed, engine[r1][level].topSpeed);
    for (int other : {scooty, enduro, ktm}) EXPECT_LT(engine[r1][level].zeroTo100, engine[other][level].zeroTo100);
  }
  EXPECT_LT(engine[scooty][3].topSpeed, engine[enduro][0].topSpeed);
}

}  // namespace
