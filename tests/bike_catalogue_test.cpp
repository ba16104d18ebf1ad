// The four bikes of the garage on the flat street, each from its own prefab:
// they ride differently (0-100, top speed, stop from 100, a coasting curve),
// every one holds its line when braked hard in a curve, and each upgrade level
// is a step a rider feels. The figures are printed as a table ([feel] lines).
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

TEST_F(BikeCatalogueTest, EachUpgradeLevelIsAStepTheRiderFeels) {
  const Figures stock = measure("Enduro");
  print("Enduro 000", stock);
  Figures at[4];
  at[0] = stock;
  for (int level = 1; level <= 3; ++level) {
    const game::UpgradeLevels levels{level, level, level};
    at[level] = measure("Enduro", [&](game::BikeControl& b) { game::BikeUpgrades::apply(b.bikeSetting, levels); });
    print("Enduro " + std::to_string(level * 111), at[level]);
    SCOPED_TRACE(level);
    EXPECT_FALSE(at[level].crashed);
    // Every level: quicker, shorter stops, tighter turns.
    EXPECT_LT(at[level].zeroTo100, at[level - 1].zeroTo100);
    EXPECT_LT(at[level].stopFrom100, at[level - 1].stopFrom100);
    EXPECT_GT(at[level].coastCurve, at[level - 1].coastCurve);
  }
  // All three at level 3 against the stock bike.
  EXPECT_LT(at[3].zeroTo100, 0.85 * stock.zeroTo100);
  EXPECT_LT(at[3].stopFrom100, 0.95 * stock.stopFrom100);
  EXPECT_GT(at[3].coastCurve, 1.15f * stock.coastCurve);
}

}  // namespace
