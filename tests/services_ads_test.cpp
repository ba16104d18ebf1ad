// The exit-ad client against the test ad server: registration, the ad list,
// the pictures and clicks, and every way the server can misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ad_server_fixture.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Prefs.h"
#include "engine/render/TextureImage.h"
#include "game/GameComponents.h"
#include "game/services/Exit_Ads.h"
#include "game/services/Sprite_Saver.h"

using testing_ads::AdServer;
using testing_ads::TempDir;

namespace {

// One start of the game's exit-ad client in a world of its own, on the store in `dir`.
struct AdClient {
  // Declared before the world, so it is built first and destroyed last, and the lines logged while
  // the world starts or is torn down have somewhere to go.
  engine::LogCapture log;
  engine::World world;
  game::Exit_Ads* ads = nullptr;
  game::Sprite_Saver* saver = nullptr;
  double maxFrameSeconds = 0;  // s, the longest frame on the wall clock

  // The addresses are filled in after addComponent and before the first frame, so the component
  // must not read them until the world runs. The store in `dir` is opened first: a second client
  // on the same directory finds the game ID that the first one saved.
  AdClient(const std::string& dir, const std::string& base, float timeout = 5) {
    engine::Prefs::instance().open(dir + "/prefs.sqlite");
    world.makeCurrent();
    engine::GameObject* store = world.createObject("SpriteSaver");
    saver = store->addComponent<game::Sprite_Saver>();
    // The fallback picture: tests recognise "no ad could be shown" by this texture name in
    // currentSprite.
    saver->defaultSprite.texture = "checker";
    engine::GameObject* o = world.createObject("ExitAds");
    ads = o->addComponent<game::Exit_Ads>();
    // An empty base must leave all three addresses empty. Joining it to the path would give
    // "/register", which is no longer an unset address, and the empty-address test would check
    // something else.
    ads->phpURLUserData = base.empty() ? "" : base + "/register";
    ads->UrlGetCampaign = base.empty() ? "" : base + "/ads";
    ads->clickCounterURL = base.empty() ? "" : base + "/click";
    ads->requestTimeout = timeout;
  }
  // The destructor body runs before the members are destroyed, so the store is already closed when
  // the world goes. Closing it here also lets the next client, or the game run as a child process,
  // open the same file.
  ~AdClient() { engine::Prefs::instance().close(); }

  // Only world.frame is timed; the sleep comes after the measurement. Each call advances the game
  // by 1/60 s but may take little more than 2 ms of real time, so limits in wall time have to be
  // measured with a clock, not by counting frames.
  void frame() {
    auto t0 = std::chrono::steady_clock::now();
    world.frame(1 / 60.0f);
    maxFrameSeconds = std::max(maxFrameSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Runs frames until no request is left (and the sequences have seen it), at most `seconds` of wall time.
  void settle(double seconds = 20) {
    auto start = std::chrono::steady_clock::now();
    // Five quiet frames in a row are needed, because one request's end can lead to the next one
    // being sent a little later.
    int quiet = 0;
    for (int i = 0; quiet < 5; ++i) {
      frame();
      // Frames 0 to 2 never count as quiet, which gives the first request time to start. With
      // nothing to send, frames 3 to 7 make quiet 5 and the loop ends after 8 frames; an active
      // request puts the count back to 0.
      quiet = world.system<engine::HttpClient>().activeCount() == 0 && i > 2 ? quiet + 1 : 0;
      // Running out of time is no failure in itself: the loop just stops, and the caller's
      // expectations show what is missing.
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    }
  }
  std::vector<std::string> lines() const { return log.texts(); }
};

// Lines equal as multisets (pictures arrive in any order); a pattern ending in
// '*' matches any line starting with what comes before it.
void expectLines(std::vector<std::string> got, const std::vector<std::string>& want) {
  // `got` is a copy, and each wanted line removes the one it matched, so a line expected twice
  // must have been logged twice. Matching is greedy in the order of `want`: a pattern takes the
  // first line that fits, so it should not be so wide that it takes a line a later entry needs.
  std::vector<std::string> unmatched;
  for (const std::string& w : want) {
    auto it = std::find_if(got.begin(), got.end(), [&](const std::string& g) {
      // rfind with position 0 can only match at the start, which makes it a prefix test. The check
      // for an empty string comes first because back() needs at least one character.
      return !w.empty() && w.back() == '*' ? g.rfind(w.substr(0, w.size() - 1), 0) == 0 : g == w;
    });
    if (it == got.end()) unmatched.push_back(w);
    else got.erase(it);
  }
  // Both lists go into one message, so a line whose wording changed shows up as a missing line and
  // an extra line side by side.
  std::ostringstream msg;
  for (auto& u : unmatched) msg << "  missing: " << u << "\n";
  for (auto& g : got) msg << "  extra:   " << g << "\n";
  EXPECT_TRUE(unmatched.empty() && got.empty()) << msg.str();
}

// The server's port is known only at run time, so expected lines carry the word BASE until here.
// The search starts again from the front after each replacement, so it handles several in one
// line, but it would not end if `base` itself contained BASE.
std::vector<std::string> withBase(std::vector<std::string> lines, const std::string& base) {
  for (auto& l : lines)
    for (size_t p; (p = l.find("BASE")) != std::string::npos;) l.replace(p, 4, base);
  return lines;
}

// Indexed from 0 although the labels count from 1, and there is no separator between label and
// link.
const std::vector<std::string> kFirstThreeLinks = {
    "imageLinkUrl1https://games.example/promo1", "imageLinkUrl2https://games.example/promo2",
    "imageLinkUrl3https://games.example/promo3"};

// Gives four lines per ad and two more for each of the first three, whose pictures are fetched a
// second time for s1 to s3. Five ads make 5*4 + 3*2 = 26 lines, two ads make 2*4 + 2*2 = 12. Ads
// are numbered from 0 but their links and identifiers from 1: ad 0 has promo1 and cr-1.
std::vector<std::string> adLines(int count) {
  std::vector<std::string> out;
  for (int a = 0; a < count; ++a) {
    const std::string n = std::to_string(a + 1), pic = "BASE/pictures/ad" + std::to_string(a) + ".png";
    out.push_back("ImageLinkURL" + std::to_string(a) + "::https://games.example/promo" + n);
    out.push_back(pic);
    out.push_back("Creative ID:" + std::to_string(a) + "==cr-" + n);
    out.push_back("WWWWWWW::True   " + pic);
  }
  for (int a = 0; a < std::min(count, 3); ++a) {
    out.push_back(kFirstThreeLinks[a]);
    out.push_back("BASE/pictures/ad" + std::to_string(a) + ".png");
  }
  return out;
}

// The lines of a first start whose registration succeeds. "Downloaded Exit Ads" says nothing about
// the list having arrived: it also follows a failed registration and a click.
std::vector<std::string> registered() {
  return {"Trying to push user data to server", "No Errors Here ! {\"status\":\"ok\",\"gameId\":\"game-1\"}",
          "gameidgame-1", "Downloaded Exit Ads"};
}

// The standard library has no + for vectors. A braced list cannot be an operand, which is why the
// callers spell out std::vector<std::string>{...}.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

// Gives each test its own directory, and with it a store that the tests expect to hold no game ID
// at first.
class ExitAdsTest : public ::testing::Test {
 protected:
  // googletest runs this once for each suite, so the parameterised suite derived from this class
  // calls it again; registering has to bear repetition.
  static void SetUpTestSuite() { game::registerGameComponents(); }
  void SetUp() override {
    // The environment overrides the addresses set on the component, so a variable left in the
    // shell would send the requests to another server.
    unsetenv("REDLINE_AD_SERVER");
    unsetenv("REDLINE_AD_API_KEY");
  }
  TempDir dir;
};

// Both starts share one server and one directory. The blocks matter: the first client has to be
// gone, and its store closed, before the second opens it.
TEST_F(ExitAdsTest, FirstStartRegistersThenFiveAdsGiveFivePlusThreePicturesAndAClickIsReported) {
  AdServer server({});
  ASSERT_GT(server.port(), 0);
  {
    AdClient c(dir.str(), server.base());
    c.settle();
    expectLines(c.lines(), withBase(registered() + std::vector<std::string>{"No Errors Here---- ! *"} + adLines(5),
                                    server.base()));
    EXPECT_EQ(engine::Prefs::instance().getString("gameID_pref"), "game-1");
    auto reg = server.requestsTo("/register");
    ASSERT_EQ(reg.size(), 1u);
    // The server records "ok" in place of the key: the test that sends a known key sees the same
    // word here.
    EXPECT_EQ(reg[0]["fields"]["apiKey"], "ok");
    EXPECT_EQ(reg[0]["fields"]["userType"], "1");
    EXPECT_EQ(reg[0]["fields"]["deviceId"].get<std::string>().size(), 32u);
    auto list = server.requestsTo("/ads");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["fields"], (nlohmann::json{{"gameId", "game-1"}, {"requestFrom", "android"}}));
    // Five pictures for the list, then the first three again for s1 to s3.
    EXPECT_EQ(server.requestsTo("/pictures/").size(), 8u);

    game::Sprite_Saver& s = *c.saver;
    EXPECT_EQ(s.spriteCount, 5);
    ASSERT_EQ(s.s.size(), 5u);
    for (auto& p : s.s) {
      const engine::TextureImage* img = engine::TextureStore::instance().find(p.texture);
      ASSERT_NE(img, nullptr) << p.texture;
      EXPECT_EQ(img->width, 256);
      EXPECT_EQ(p.width, 256);
      EXPECT_EQ(p.height, 128);
    }
    EXPECT_FALSE(s.s1.empty());
    EXPECT_FALSE(s.s3.empty());
    EXPECT_EQ(s.s2Link, "https://games.example/promo2");

    // The test does not assume which ad is picked, but derives the rest from currentIndex: index 2
    // must go with the third link and the identifier cr-3.
    s.getExitSprite();
    ASSERT_GE(s.currentIndex, 0);
    EXPECT_EQ(s.currentSprite.texture, s.s[s.currentIndex].texture);
    EXPECT_EQ(s.currentLink, s.sLinks[s.currentIndex]);
    const std::string id = "cr-" + std::to_string(s.currentIndex + 1);
    // Drops the start-up lines, so the comparison below covers the click alone.
    c.log.clear();
    c.ads->ClickExitAd();
    c.settle();
    expectLines(c.lines(), {"Click exit ad ID" + id, "Downloaded Exit Ads", "successful counter"});
    auto clicks = server.requestsTo("/click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0]["fields"], (nlohmann::json{{"creativeId", id}, {"requestFrom", "android"}}));
  }
  {
    // The second start: no registration; "naaaaaar" once the list is asked for.
    AdClient c(dir.str(), server.base());
    // One frame is enough, because the stored game ID makes registration needless and there is no
    // reply to wait for before asking for the list.
    c.frame();
    EXPECT_EQ(c.lines(), (std::vector<std::string>{"Downloaded Exit Ads", "naaaaaar"}));
    c.settle();
    EXPECT_EQ(server.requestsTo("/register").size(), 1u);
    EXPECT_EQ(server.requestsTo("/ads").size(), 2u);
  }
}

// A failed registration does not stop the start: the list is still asked for and fails by itself.
// The requests run one after the other, so the lines can be compared in their exact order.
TEST_F(ExitAdsTest, FirstStartWithoutNetworkLogsTwoErrorsStoresNothingAndShowsTheDefault) {
  AdServer server({"--misbehave", "refuse"});
  ASSERT_GT(server.port(), 0);
  AdClient c(dir.str(), server.base());
  c.settle();
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"Trying to push user data to server",
                                                 "Some Errors Here !Cannot connect to destination host",
                                                 "Downloaded Exit Ads",
                                                 "Some Errors Here !Cannot connect to destination host"}));
  EXPECT_EQ(engine::Prefs::instance().getString("gameID_pref"), "");
  EXPECT_FALSE(c.saver->listReceived);
  // With no list received the saver falls back to the default sprite, and the index becomes -1 so
  // that no ad counts as shown.
  c.saver->getExitSprite();
  EXPECT_EQ(c.saver->currentSprite.texture, "checker");
  EXPECT_EQ(c.saver->currentIndex, -1);
  c.log.clear();
  c.ads->ClickExitAd();
  // No ad is shown, so nothing follows the label. No frame runs after the click, so this covers
  // what ClickExitAd logs at once.
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"Click exit ad ID"}));
}

struct Misbehaviour {
  const char* mode;                 // the server's --misbehave switch
  // An entry may end in '*', since these lines go through expectLines.
  std::vector<std::string> lines;   // every line logged (BASE = the server's address)
  int pictures;                     // pictures kept in the store's list
  bool firstPicture;                // s1 set
};
// googletest finds this through the argument's type when it names a parameter; without it a
// failure would print the struct's bytes.
void PrintTo(const Misbehaviour& m, std::ostream* os) { *os << m.mode; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from ExitAdsTest.
class ExitAdsMisbehaviourTest : public ExitAdsTest, public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(ExitAdsMisbehaviourTest, LogsClearLinesAndKeepsNothingBroken) {
  const Misbehaviour& m = GetParam();
  AdServer server({"--misbehave", m.mode});
  ASSERT_GT(server.port(), 0);
  AdClient c(dir.str(), server.base());
  c.settle();
  expectLines(c.lines(), withBase(m.lines, server.base()));
  int kept = 0;
  // Counts sprites with content, not the length of the list. In "nonstring" one of five ads has no
  // picture address, so 4 are expected.
  for (auto& p : c.saver->s) kept += !p.empty();
  EXPECT_EQ(kept, m.pictures);
  EXPECT_EQ(!c.saver->s1.empty(), m.firstPicture);
  // With a usable picture in the list, the choice must not land on an empty entry; with none, it
  // must fall back to the default.
  c.saver->getExitSprite();
  if (m.pictures == 0) EXPECT_EQ(c.saver->currentSprite.texture, "checker");
  else EXPECT_FALSE(c.saver->currentSprite.empty());
}

const std::vector<std::string> kNoAds = {};
// Expects each picture to be tried and refused. The first three are tried twice, so their refusals
// appear twice: 5*5 + 3*3 = 34 lines. `why` ends the line, so a reason ending in '*' turns the
// whole line into a pattern.
std::vector<std::string> failingPictures(const std::string& why) {
  std::vector<std::string> out;
  for (int a = 0; a < 5; ++a) {
    const std::string n = std::to_string(a + 1), pic = "BASE/pictures/ad" + std::to_string(a) + ".png";
    out.insert(out.end(), {"ImageLinkURL" + std::to_string(a) + "::https://games.example/promo" + n, pic,
                           "Creative ID:" + std::to_string(a) + "==cr-" + n, "WWWWWWW::True   " + pic,
                           "Exit_Ads: picture " + pic + " not used: " + why});
  }
  for (int a = 0; a < 3; ++a) {
    const std::string pic = "BASE/pictures/ad" + std::to_string(a) + ".png";
    out.insert(out.end(), {kFirstThreeLinks[a], pic, "Exit_Ads: picture " + pic + " not used: " + why});
  }
  return out;
}

// A member of the wrong type is left empty and the rest of its ad is still used: ads 0 and 3 lose
// the link, 1 and 4 the identifier, 2 the picture.
std::vector<std::string> nonStringLines() {
  std::vector<std::string> out = registered() + std::vector<std::string>{"No Errors Here---- ! *"};
  out.insert(out.end(), {"Exit_Ads: ad 0: member 3 (link) is a number, not a string; left empty",
                         "Exit_Ads: ad 1: member 4 (identifier) is an object, not a string; left empty",
                         "Exit_Ads: ad 2: member 5 (picture) is a number, not a string; left empty",
                         "Exit_Ads: ad 3: member 3 (link) is a number, not a string; left empty",
                         "Exit_Ads: ad 4: member 4 (identifier) is an object, not a string; left empty"});
  const char* links[5] = {"", "https://games.example/promo2", "https://games.example/promo3", "",
                          "https://games.example/promo5"};
  const char* ids[5] = {"cr-1", "", "cr-3", "cr-4", ""};
  for (int a = 0; a < 5; ++a) {
    const std::string pic = "BASE/pictures/ad" + std::to_string(a) + ".png";
    out.push_back("ImageLinkURL" + std::to_string(a) + "::" + links[a]);
    // Ad 2 has no picture address, so nothing is fetched or logged for it. The order of the lines
    // here is free, as expectLines ignores it.
    if (a != 2) out.insert(out.end(), {pic, "WWWWWWW::True   " + pic});
    out.push_back("Creative ID:" + std::to_string(a) + "==" + ids[a]);
  }
  // Ad 0 lost its link, so the first label stands alone, and the third link has no picture line
  // after it.
  out.insert(out.end(), {"imageLinkUrl1", "imageLinkUrl2https://games.example/promo2",
                         "imageLinkUrl3https://games.example/promo3", "BASE/pictures/ad0.png",
                         "BASE/pictures/ad1.png"});
  return out;
}

// The rows go from replies that fail registration too, through bad lists, to pictures that are
// refused one by one. "giant" announces 30000 x 30000 = 900,000,000 pixels against a limit of
// 4,194,304. The mode also becomes part of the test's name, so it must be unique and free of
// spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Server, ExitAdsMisbehaviourTest,
    ::testing::Values(
        Misbehaviour{"down",
                     {"Trying to push user data to server", "Some Errors Here !HTTP error 503", "Downloaded Exit Ads",
                      "Some Errors Here !HTTP error 503"},
                     0, false},
        Misbehaviour{"html",
                     {"Trying to push user data to server", "Some Errors Here !HTTP error 500", "Downloaded Exit Ads",
                      "Some Errors Here !HTTP error 500"},
                     0, false},
        Misbehaviour{"huge", registered() + std::vector<std::string>{"Some Errors Here !Reply larger than 1024 KB refused"},
                     0, false},
        Misbehaviour{"malformed",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *",
                                                             "Exit_Ads: the ad list is not JSON (bad JSON: *"},
                     0, false},
        Misbehaviour{"object",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *",
                                                             "Exit_Ads: the ad list is an object, not a list; no exit ads"},
                     0, false},
        Misbehaviour{"few", registered() + std::vector<std::string>{"No Errors Here---- ! *"} + adLines(2), 2, true},
        Misbehaviour{"none", registered() + std::vector<std::string>{"No Errors Here---- ! []"}, 0, false},
        Misbehaviour{"nonstring", nonStringLines(), 4, true},
        Misbehaviour{"notimage",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *"} + failingPictures("not a picture"),
                     0, false},
        Misbehaviour{"truncated",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *"} +
                         failingPictures("damaged or truncated picture (*"),
                     0, false},
        Misbehaviour{"giant",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *"} +
                         failingPictures("picture of 30000 x 30000 pixels is larger than 4194304 pixels"),
                     0, false},
        Misbehaviour{"redirect",
                     registered() + std::vector<std::string>{"No Errors Here---- ! *"} +
                         failingPictures("Redirect to an address that is not http or https refused"),
                     0, false}),
    [](const ::testing::TestParamInfo<Misbehaviour>& i) { return std::string(i.param.mode); });

// A 307 or 308 to another host would have the form (API key, device id,
// memory, system) posted there again: the client refuses it, and the other
// host records nothing at all. The same form sent to it on purpose is
// recorded, so the recorder does see a key that arrives.
TEST_F(ExitAdsTest, ARedirectToAnotherHostGetsNeitherTheKeyNorTheForm) {
  for (const char* mode : {"redirect307-other-host", "redirect308-other-host"}) {
    SCOPED_TRACE(mode);
    AdServer server({"--misbehave", mode});
    ASSERT_GT(server.port(), 0);
    const std::string other = server.otherBase();
    ASSERT_FALSE(other.empty());
    ASSERT_NE(other, server.base());
    {
      AdClient c(dir.str(), server.base());
      c.settle();
      const std::string refused = "Some Errors Here !Redirect of a form to another host refused (" + other + ")";
      EXPECT_EQ(c.lines(), (std::vector<std::string>{"Trying to push user data to server", refused,
                                                     "Downloaded Exit Ads", refused}));
      EXPECT_EQ(engine::Prefs::instance().getString("gameID_pref"), "");
    }
    // The first host had the form; the other host had no request.
    ASSERT_EQ(server.requestsTo("/register").size(), 1u);
    EXPECT_EQ(server.requestsTo("/register")[0]["fields"]["apiKey"], "ok");
    EXPECT_EQ(server.requestsTo("/ads").size(), 1u);
    EXPECT_EQ(server.otherHostRequests(), std::vector<nlohmann::json>{});

    engine::World w;
    auto sent = w.system<engine::HttpClient>().postForm(other + "/register", {{"apiKey", "7c21f05e83b6d9f4a0e17b52c8d36e1f"}});
    for (int i = 0; i < 500 && !sent->isDone(); ++i) {
      w.system<engine::HttpClient>().poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sent->succeeded()) << sent->error();
    const auto seen = server.otherHostRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["carriesKey"], true);
  }
}

// A redirect on the server's own host is followed, form and all.
TEST_F(ExitAdsTest, ARedirectOnTheSameHostIsFollowedWithTheForm) {
  AdServer server({"--misbehave", "redirect307-same-host"});
  ASSERT_GT(server.port(), 0);
  AdClient c(dir.str(), server.base());
  c.settle();
  EXPECT_EQ(engine::Prefs::instance().getString("gameID_pref"), "game-1");
  const auto registrations = server.requestsTo("/register");
  ASSERT_EQ(registrations.size(), 2u);
  EXPECT_EQ(registrations[1]["fields"]["again"], "1");
  EXPECT_EQ(registrations[1]["fields"]["apiKey"], "ok");
  EXPECT_EQ(server.requestsTo("/ads").size(), 2u);
}

TEST_F(ExitAdsTest, ALateReplyTimesOutWhileEveryFrameStaysShort) {
  AdServer server({"--misbehave", "slow", "--delay", "30"});
  ASSERT_GT(server.port(), 0);
  AdClient c(dir.str(), server.base(), 1.5f);
  auto start = std::chrono::steady_clock::now();
  c.settle(10);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"Trying to push user data to server",
                                                 "Some Errors Here !Request timed out after 1.5 s",
                                                 "Downloaded Exit Ads",
                                                 "Some Errors Here !Request timed out after 1.5 s"}));
  EXPECT_LT(took, 8.0);
  // Frames went on while the server sat on the replies: a frame that waited on a
  // reply would have taken the whole 1.5 s time limit. (The bound leaves room for
  // a store write held up by a busy disk; a frame's speed is the benches' business.)
  EXPECT_LT(c.maxFrameSeconds, 0.75);
}

// No server is started, so the log is the evidence: each step reports its own unset address, and
// the missing registration does not keep the list step from running.
TEST_F(ExitAdsTest, EmptyAddressesLogOneLineEachAndSendNothing) {
  AdClient c(dir.str(), "");
  c.settle(2);
  EXPECT_EQ(c.lines(), (std::vector<std::string>{"Exit_Ads: no registration address set; not registering",
                                                 "Exit_Ads: no ad-list address set; no exit ads"}));
}

TEST_F(ExitAdsTest, TheEnvironmentNamesTheServerAndTheKeyNeverReachesTheLog) {
  AdServer server({"--api-key", "0123456789abcdef0123456789abcdef"});
  ASSERT_GT(server.port(), 0);
  // The trailing slash is deliberate: joined to "/register" it must not give a double slash, or
  // the request would not be found under that path.
  setenv("REDLINE_AD_SERVER", (server.base() + "/").c_str(), 1);
  setenv("REDLINE_AD_API_KEY", "0123456789abcdef0123456789abcdef", 1);
  // This address is not the test server's, so a registration can only arrive there if the
  // environment took precedence.
  AdClient c(dir.str(), "http://127.0.0.1:1");
  c.settle();
  // Cleared before the first ASSERT, which could leave the test early with the variables still set
  // for the rest of the process.
  unsetenv("REDLINE_AD_SERVER");
  unsetenv("REDLINE_AD_API_KEY");
  EXPECT_EQ(engine::Prefs::instance().getString("gameID_pref"), "game-1");
  ASSERT_EQ(server.requestsTo("/register").size(), 1u);
  EXPECT_EQ(server.requestsTo("/register")[0]["fields"]["apiKey"], "ok");
  for (const std::string& l : c.lines()) EXPECT_EQ(l.find("0123456789abcdef0123456789abcdef"), std::string::npos) << l;
}

TEST_F(ExitAdsTest, AClickAfterTheSceneHoldingTheListIsGoneStillNamesTheAd) {
  AdServer server({});
  ASSERT_GT(server.port(), 0);
  AdClient c(dir.str(), server.base());
  c.settle();
  ASSERT_EQ(c.saver->spriteCount, 5);
  // A later scene's Exit_Ads skips the list (s1 is set) and so has no identifiers of its own.
  engine::GameObject* o = c.world.createObject("ExitAds2");
  auto* later = o->addComponent<game::Exit_Ads>();
  later->UrlGetCampaign = server.base() + "/ads";
  later->clickCounterURL = server.base() + "/click";
  // Lets the new component start and pass over the list; the single request to /ads checked at the
  // end proves that it did.
  c.frame();
  c.saver->getExitSprite();
  ASSERT_GE(c.saver->currentIndex, 0);
  // The identifier has to come from what the saver kept, because this component never received a
  // list.
  later->ClickExitAd();
  c.settle();
  ASSERT_EQ(server.requestsTo("/click").size(), 1u);
  EXPECT_EQ(server.requestsTo("/click")[0]["fields"]["creativeId"], "cr-" + std::to_string(c.saver->currentIndex + 1));
  EXPECT_EQ(server.requestsTo("/ads").size(), 1u);
}

TEST_F(ExitAdsTest, HeadlessRunsRegisterOnceThenSkipAndKeepTheKeyOutOfTheReport) {
  AdServer server({});
  ASSERT_GT(server.port(), 0);
  const std::string report = dir.str() + "/report.json";
  const std::string cmd = "REDLINE_AD_SERVER=" + server.base() + " " + REDLINE_BINARY +
                          " --headless --realtime --scene exit_ads_test --seconds 2 --data-dir " + dir.str() +
                          " --report " + report + " 2>/dev/null";
  auto run = [&] {
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(report);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  // The key as the store gives it: it reaches the server, and the report shows it hidden.
  engine::Prefs::instance().open(dir.str() + "/prefs.sqlite");
  engine::Prefs::instance().setString(game::kAdApiKeyKey, "7c21f05e83b6d9f4a0e17b52c8d36e1f");
  engine::Prefs::instance().close();
  const std::string first = run();
  nlohmann::json r1 = nlohmann::json::parse(first);
  EXPECT_EQ(r1["prefs"]["gameID_pref"], "game-1");
  EXPECT_EQ(r1["prefs"][game::kAdApiKeyKey], "(hidden)");
  EXPECT_EQ(server.requestsTo("/register")[0]["fields"]["apiKey"], "ok");
  auto log1 = r1["log"].get<std::vector<std::string>>();
  EXPECT_NE(std::find(log1.begin(), log1.end(), "gameidgame-1"), log1.end());
  EXPECT_EQ(std::count_if(log1.begin(), log1.end(), [](auto& l) { return l.rfind("WWWWWWW::True", 0) == 0; }), 5);
  const std::string second = run();
  nlohmann::json r2 = nlohmann::json::parse(second);
  auto log2 = r2["log"].get<std::vector<std::string>>();
  ASSERT_GE(log2.size(), 2u);
  auto at = std::find(log2.begin(), log2.end(), "naaaaaar");
  ASSERT_NE(at, log2.end());
  EXPECT_EQ(*(at - 1), "Downloaded Exit Ads");
  EXPECT_EQ(server.requestsTo("/register").size(), 1u);
  EXPECT_EQ(server.requestsTo("/ads").size(), 2u);
  std::ifstream logFile(dir.str() + "/redline.log");
  std::stringstream lf;
  lf << logFile.rdbuf();
  for (const std::string& text : {first, second, lf.str()})
    EXPECT_EQ(text.find("7c21f05e83b6d9f4a0e17b52c8d36e1f"), std::string::npos);
}

TEST_F(ExitAdsTest, LeavingTheSceneDropsItsRequestsAndNothingArrivesLater) {
  AdServer server({"--misbehave", "slow", "--delay", "30"});
  ASSERT_GT(server.port(), 0);
  // The 20 s timeout and the held-back reply both lie far beyond the ten short frames below, so
  // only the removal of the object can bring the request count to 0.
  AdClient c(dir.str(), server.base(), 20);
  c.frame();
  auto& http = c.world.system<engine::HttpClient>();
  // Just the registration is under way: the list waits until it has ended.
  EXPECT_EQ(http.activeCount(), 1u);
  c.world.destroy(c.ads->gameObject());
  // Cleared after the removal, so any line found at the end was logged by a later frame.
  c.log.clear();
  for (int i = 0; i < 10; ++i) c.frame();
  EXPECT_EQ(http.activeCount(), 0u);
  EXPECT_TRUE(c.lines().empty());
}
