// The HTTP client on its own: form encoding, and libcurl staying unloaded
// until a request needs it.
#include <gtest/gtest.h>
#include <link.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/World.h"
#include "engine/net/HttpClient.h"

namespace {

bool curlLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "libcurl")) *static_cast<bool*>(data) = true;
        return 0;
      },
      &found);
  return found;
}

TEST(HttpClient, FormsArePercentEncodedByteByByte) {
  struct Case {
    engine::HttpClient::Fields fields;
    std::string encoded;
  } cases[] = {
      {{{"gameID", "game-1"}}, "gameID=game-1"},
      {{{"a", "x y"}, {"b", "1&2=3"}}, "a=x%20y&b=1%262%3D3"},
      {{{"name", "Ä~._-"}}, "name=%C3%84~._-"},
      {{{"k", ""}, {"", "v"}}, "k=&=v"},
      {{{"q", "a+b/c?d#e%"}}, "q=a%2Bb%2Fc%3Fd%23e%25"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::HttpClient::encodeForm(c.fields), c.encoded);
  EXPECT_FALSE(curlLoaded()) << "encoding a form needs no libcurl";
}

TEST(HttpClient, LibcurlIsLoadedByTheFirstRequestOnly) {
  engine::World world;
  engine::HttpClient& http = world.system<engine::HttpClient>();
  for (int i = 0; i < 3; ++i) world.frame(1 / 60.0f);
  // Refused addresses end at once, without loading anything.
  auto refused = http.get("file:///etc/passwd");
  EXPECT_TRUE(refused->isDone());
  EXPECT_FALSE(curlLoaded()) << "a world that makes no web request never loads libcurl";

  engine::HttpOptions quick;
  quick.timeoutSeconds = 5;
  auto r = http.get("http://127.0.0.1:1/", quick);  // nothing listens on port 1
  EXPECT_TRUE(curlLoaded());
  const auto start = std::chrono::steady_clock::now();
  while (!r->isDone() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    world.frame(1 / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(r->isDone());
  EXPECT_FALSE(r->succeeded());
  EXPECT_EQ(r->error(), "Cannot connect to destination host");
}

}  // namespace
