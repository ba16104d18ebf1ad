// The changes of the saved game that belong together: a purchase, an upgrade,
// a reward and a finish each change the store whole or not at all, even when
// the process is killed in the middle or a second copy works on the same file,
// and coins saturate instead of wrapping.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "game/common/PrefsKeys.h"
#include "game/common/SaveChanges.h"
#include "tests/helpers/store_catalogue.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::Prefs;
using game::Purchase;
using ::testing::HasSubstr;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class StoreChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rr-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/prefs.sqlite";
    ASSERT_TRUE(prefs_.open(file_));
  }
  void TearDown() override {
    prefs_.close();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Error lines logged that contain `part`.
  static int errorsWith(const LogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.error && l.text.find(part) != std::string::npos;
    return n;
  }

  std::string dir_;   // the test's own directory
  std::string file_;  // the store in it
  Prefs prefs_;       // open on file_
};

TEST_F(StoreChangesTest, PurchaseTakesTheCoinsAndSetsTheFlagTogetherOrChangesNothing) {
  const struct {
    int32_t money;      // balance before
    int32_t owned;      // flag before
    int32_t price;      // asked price
    Purchase result;    // expected outcome
    int32_t moneyAfter;
    int32_t ownedAfter;
  } cases[] = {
      {20150, 0, 20000, Purchase::Bought, 150, 1},
      {20000, 0, 20000, Purchase::Bought, 0, 1},           // exactly the price
      {0, 0, 0, Purchase::Bought, 0, 1},                   // a free item
      {19999, 0, 20000, Purchase::NotEnoughCoins, 19999, 0},
      {50000, 1, 20000, Purchase::AlreadyOwned, 50000, 1},  // never bought twice
      {500, 0, -99999, Purchase::Refused, 500, 0},         // a negative price would pay the buyer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.money << " coins, price " << c.price);
    prefs_.setInt(game::keys::kMoney, c.money);
    prefs_.setInt(game::keys::kBikeOwnedScooty, c.owned);
    LogCapture log;
    EXPECT_EQ(game::buyItem(prefs_, game::keys::kBikeOwnedScooty, c.price), c.result);
    EXPECT_EQ(prefs_.getInt(game::keys::kMoney), c.moneyAfter);
    EXPECT_EQ(prefs_.getInt(game::keys::kBikeOwnedScooty), c.ownedAfter);
    EXPECT_EQ(log.lines().size(), c.result == Purchase::Refused ? 1u : 0u);
  }

  // A store that takes no writes sells nothing, and says so once.
  prefs_.close();
  LogCapture log;
  EXPECT_EQ(game::buyItem(prefs_, game::keys::kBikeOwnedKtm, 0), Purchase::NotSaved);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(StoreChangesTest, UpgradeIsPaidAtThePriceOfTheLevelItWasShownAt) {
  const std::string key = game::keys::kUpgradesKtm;
  prefs_.setInt(game::keys::kMoney, 5000);
  prefs_.setString(key, "120");
  // Brakes 2 -> 3 for 3000.
  EXPECT_EQ(game::buyUpgradeLevel(prefs_, key, game::kUpgradeBrakes, 2, 3000), Purchase::Bought);
  EXPECT_EQ(prefs_.getString(key), "130");
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), 2000);

  // Priced for a level the store no longer holds (another copy upgraded it):
  // nothing is taken, the caller shows the new state.
  EXPECT_EQ(game::buyUpgradeLevel(prefs_, key, game::kUpgradeHandling, 0, 1000), Purchase::Changed);
  EXPECT_EQ(game::buyUpgradeLevel(prefs_, key, game::kUpgradeBrakes, 2, 1000), Purchase::AlreadyOwned);
  EXPECT_EQ(game::buyUpgradeLevel(prefs_, key, game::kUpgradeEngine, 0, 2001), Purchase::NotEnoughCoins);
  EXPECT_EQ(prefs_.getString(key), "130");
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), 2000);

  EXPECT_EQ(game::buyUpgradeLevel(prefs_, key, game::kUpgradeEngine, 0, 2000), Purchase::Bought);
  EXPECT_EQ(prefs_.getString(key), "131");
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), 0);
}

TEST_F(StoreChangesTest, RewardsAndFinishesSaturateTheBalanceWithOneLine) {
  // A balance near the top takes a finish's coins and stays at INT32_MAX
  // (the sum 2 147 484 150 would wrap to a negative balance in 32 bits).
  prefs_.setInt(game::keys::kMoney, 2147483600);
  prefs_.setInt(game::keys::kStatWon, kMax);
  prefs_.setInt(game::starKeyRace(4), 3);
  game::FinishRecord finish;
  finish.gameMode = 2;  // Racing
  finish.levelIndex = 4;
  finish.starKey = game::starKeyRace(4);
  finish.stars = 2;
  finish.coins = 550;
  {
    LogCapture log;
    EXPECT_TRUE(game::recordFinish(prefs_, finish));
    EXPECT_EQ(prefs_.getInt(game::keys::kMoney), kMax);
    EXPECT_EQ(prefs_.getInt(game::keys::kStatWon), kMax);
    EXPECT_EQ(errorsWith(log, "\"PL_Money\""), 1);
    EXPECT_EQ(errorsWith(log, "\"STAT_Won\""), 1);
    EXPECT_EQ(log.lines().size(), 2u);
  }
  EXPECT_EQ(prefs_.getInt(game::keys::kProgressRacing), 5);
  EXPECT_EQ(prefs_.getInt(game::starKeyRace(4)), 3) << "a level keeps its best stars";

  // Further rewards keep the bound; a negative one pays nothing.
  LogCapture log;
  EXPECT_TRUE(game::payReward(prefs_, 1000));
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), kMax);
  EXPECT_FALSE(game::payReward(prefs_, -99999));
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), kMax);
  finish.coins = -99999;
  EXPECT_FALSE(game::recordFinish(prefs_, finish));
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), kMax);
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(errorsWith(log, "-99999"), 2);

  EXPECT_EQ(game::saturatedCoins(int64_t{kMax} + kMax), kMax);
  EXPECT_EQ(game::saturatedCoins(-5'000'000'000), std::numeric_limits<int32_t>::min());
}

TEST_F(StoreChangesTest, OneTimeBonusIsPaidOnce) {
  prefs_.setInt(game::keys::kMoney, 10);
  EXPECT_TRUE(game::payOnce(prefs_, game::keys::kFirstBonus, 200));
  EXPECT_FALSE(game::payOnce(prefs_, game::keys::kFirstBonus, 200));
  EXPECT_EQ(prefs_.getInt(game::keys::kMoney), 210);
  EXPECT_EQ(prefs_.getInt(game::keys::kFirstBonus), 1);
}

// A store_worker process; the test holds the other ends of its standard input and output.
struct Worker {
  pid_t pid = -1;
  int in = -1;   // write end of the worker's standard input
  int out = -1;  // read end of the worker's standard output
};

Worker startWorker(const std::vector<std::string>& args) {
  // Close-on-exec: a worker started later must not hold this one's input open.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
  Worker w;
  w.pid = fork();
  if (w.pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    std::vector<char*> argv{const_cast<char*>(STORE_WORKER)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(STORE_WORKER, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  w.in = in[1];
  w.out = out[0];
  return w;
}

// Everything the worker wrote until it ended (the write end closes with it).
std::string drain(int fd) {
  std::string all;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  return all;
}

// What a store holds of the catalogue: the purchases made and the coins they cost.
struct Holdings {
  int64_t purchases = 0;  // owned items plus upgrade levels
  int64_t spent = 0;      // coins those cost
  std::string fault;      // a value no purchase can leave (empty if none)
};

Holdings holdingsOf(Prefs& prefs) {
  Holdings h;
  for (int k = 0; k < storecat::kItems; ++k) {
    const int32_t owned = prefs.getInt(storecat::itemKey(k));
    if (owned != 0 && owned != 1) h.fault = storecat::itemKey(k) + " = " + std::to_string(owned);
    h.purchases += owned;
    h.spent += owned * int64_t{storecat::itemPrice(k)};
  }
  for (int s = 0; s < storecat::kStrings; ++s) {
    const std::string text = prefs.getString(storecat::upgradeKey(s));
    if (!text.empty() && text.size() != 3) h.fault = storecat::upgradeKey(s) + " = \"" + text + "\"";
    for (size_t part = 0; part < text.size() && part < 3; ++part) {
      const int level = text[part] - '0';
      if (level < 0 || level > 3) h.fault = storecat::upgradeKey(s) + " = \"" + text + "\"";
      h.purchases += level;
      for (int l = 0; l < level; ++l) h.spent += storecat::upgradePrice(s, static_cast<int>(part), l);
    }
  }
  return h;
}

TEST_F(StoreChangesTest, KilledBuyerLeavesEveryPurchaseWholeOrNotStarted) {
#ifdef REDLINE_SANITIZED
  constexpr int kKills = 50;  // each start of the sanitized worker is slow
#else
  constexpr int kKills = 200;
#endif
  const int64_t total = storecat::totalPrice();
  const int64_t everything = storecat::kItems + storecat::kStrings * 9;
  const auto freshShop = [&] {
    prefs_.close();
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file_ + suffix, ec);
    ASSERT_TRUE(prefs_.open(file_));
    prefs_.setInt(game::keys::kMoney, static_cast<int32_t>(total));
    prefs_.close();
  };
  freshShop();

  std::mt19937 rng(20270104);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  int kills = 0, killsInPurchase = 0, rounds = 0;
  int64_t started = 0, finished = 0;  // purchases begun and returned in this round
  while (kills < kKills) {
    Worker w = startWorker({file_, "buy"});
    close(w.in);
    // The kill comes at a random moment after the store is open.
    char first = 0;
    pollfd pfd{w.out, POLLIN, 0};
    ASSERT_GT(poll(&pfd, 1, 30000), 0) << "the worker never opened the store";
    ASSERT_EQ(read(w.out, &first, 1), 1);
    ASSERT_EQ(first, 'o');
    usleep(static_cast<useconds_t>(delayUs(rng)));
    kill(w.pid, SIGKILL);
    int status = 0;
    waitpid(w.pid, &status, 0);
    const std::string said = drain(w.out);
    close(w.out);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "worker status " << status;
    for (char c : said) {
      started += c == 'b';
      finished += c == '+';
    }
    if (killed) {
      ++kills;
      killsInPurchase += !said.empty() && said.back() == 'b';
    }

    // Every purchase is in the store whole or not at all: the coins left and
    // the coins the held items cost add up to the starting balance.
    ASSERT_TRUE(prefs_.open(file_));
    const Holdings h = holdingsOf(prefs_);
    const int64_t money = prefs_.getInt(game::keys::kMoney);
    prefs_.close();
    ASSERT_EQ(h.fault, "") << "after kill " << kills;
    ASSERT_EQ(money + h.spent, total) << "a torn purchase after kill " << kills << ": " << money
                                      << " coins left, " << h.spent << " spent";
    // Each purchase that returned is kept; none appears that never began.
    ASSERT_GE(h.purchases, finished) << "after kill " << kills;
    ASSERT_LE(h.purchases, started) << "after kill " << kills;
    if (!killed || h.purchases == everything) {
      ASSERT_EQ(money, 0);
      freshShop();
      started = finished = 0;
      ++rounds;
    }
  }
  // The kills landed inside purchases, not only between them.
  EXPECT_GE(killsInPurchase, kKills / 4) << "of " << kKills << " kills";
  RecordProperty("killsInPurchase", killsInPurchase);
  RecordProperty("rounds", rounds);
}

TEST_F(StoreChangesTest, TwoProcessesCountingOneCounterLoseNoIncrement) {
  constexpr int kEach = 500;
  prefs_.close();
  Worker a = startWorker({file_, "count", game::keys::kStatRaces, std::to_string(kEach)});
  Worker b = startWorker({file_, "count", game::keys::kStatRaces, std::to_string(kEach)});
  // Both wait for the end of their input: let them go at the same moment.
  usleep(20000);
  close(a.in);
  close(b.in);
  int statusA = 0, statusB = 0;
  waitpid(a.pid, &statusA, 0);
  waitpid(b.pid, &statusB, 0);
  close(a.out);
  close(b.out);
  EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << "status " << statusA;
  EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << "status " << statusB;
  ASSERT_TRUE(prefs_.open(file_));
  EXPECT_EQ(prefs_.getInt(game::keys::kStatRaces), 2 * kEach);
}

}  // namespace
