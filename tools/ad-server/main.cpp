// ad-server: a cross-promotion ad server for local play and tests.
//
//   ad-server [--port N] [--ads N] [--pictures DIR] [--api-key KEY]
//             [--misbehave MODE] [--delay S]
//
// Serves, on 127.0.0.1:
//   POST /register  apiKey, deviceId, deviceName, ramSize, osVersion, userType
//                   -> {"status": "ok", "gameId": "game-N"}  (403 for a wrong key)
//   POST /ads       gameId, requestFrom -> a JSON list of ad objects whose members
//                   are campaign, title, game, link, creativeId, picture (in that order)
//   POST /click     creativeId, requestFrom -> "ok"
//   POST /usage     a usage collector: newline-separated JSON lines -> "ok"
//   GET  /pictures/NAME  a picture: the files of --pictures DIR by name, else
//                   drawn ones ("ad0.png" ...)
// Port 0 (the default) takes a free port. The first line on stdout is
// "ad-server listening on http://127.0.0.1:PORT"; then one JSON line per
// request received (the API key shown only as "ok" or "wrong").
//
// --misbehave MODE makes it fail on purpose:
//   refuse      nothing listens on the port (connections are refused)
//   down        every request answers 503 Service Unavailable
//   slow        every request is answered after --delay seconds (30)
//   html        every request answers 500 with an HTML error page
//   huge        the ad list is a 10 MB reply
//   malformed   the ad list is broken JSON
//   object      the ad list is a JSON object instead of a list
//   few         the ad list has 2 ads
//   none        the ad list is empty
//   nonstring   ads whose link, identifier or picture member is a number or an object
//   notimage    pictures are plain text
//   truncated   pictures are cut off halfway
//   giant       pictures claim 30000 x 30000 pixels
//   redirect    pictures redirect to a file: address
//   redirect307-other-host, redirect308-other-host
//               every POST (/register, /ads, /click, /usage) answers 307 (308)
//               with its own path on another host: a second listener on
//               127.0.0.2 (127.0.0.1 where that cannot be bound) and another
//               port, announced by the second line "ad-server other host on
//               http://HOST:PORT". It answers everything with 200 and records
//               each request it gets as a line with "host": "other", its path,
//               the names of the fields, the body's size and whether the API
//               key appears anywhere in the request ("carriesKey").
//   redirect307-same-host
//               every POST answers 307 to its own address with "?again=1"
//               added, and serves that one as usual: a redirect on one host.
#include <algorithm>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <stb/stb_image_write.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
  int port = 0;                                          // 0 = a free port
  int ads = 5;                                           // ads in the list
  std::string pictures;                                  // folder of pictures; "" = drawn ones
  std::string apiKey = "7c21f05e83b6d9f4a0e17b52c8d36e1f";  // the key registrations must carry
  std::string misbehave;                                 // failure mode, "" = none
  double delay = 30;                                     // s, the slow mode's delay
};

std::mutex g_out;

void record(const nlohmann::ordered_json& line) {
  std::lock_guard<std::mutex> lock(g_out);
  std::cout << line.dump() << std::endl;
}

uint32_t crc32(const unsigned char* p, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A PNG whose header claims w x h pixels, followed by a little junk data.
std::string claimingPng(uint32_t w, uint32_t h) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr = "IHDR";
  put32(ihdr, w);
  put32(ihdr, h);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  put32(png, 13);
  png += ihdr;
  put32(png, crc32(reinterpret_cast<const unsigned char*>(ihdr.data()), ihdr.size()));
  std::string idat = "IDAT" + std::string(16, '\0');
  put32(png, 16);
  png += idat;
  put32(png, crc32(reinterpret_cast<const unsigned char*>(idat.data()), idat.size()));
  png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return png;
}

// A drawn picture for ad n: a colour gradient with a band, 256 x 128.
std::string drawnPng(int n) {
  const int w = 256, h = 128;
  std::vector<unsigned char> px(w * h * 4);
  const unsigned char base[6][3] = {{230, 60, 40}, {40, 160, 230}, {60, 200, 90}, {240, 190, 40}, {160, 80, 220}, {240, 120, 180}};
  const auto* c = base[n % 6];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(y * w + x) * 4];
      const float k = 0.55f + 0.45f * x / w;
      const bool band = y > h / 2 - 12 && y < h / 2 + 12;
      p[0] = band ? 255 : static_cast<unsigned char>(c[0] * k);
      p[1] = band ? 255 : static_cast<unsigned char>(c[1] * k);
      p[2] = band ? 255 : static_cast<unsigned char>(c[2] * k);
      p[3] = 255;
    }
  std::string out;
  stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
                         &out, w, h, 4, px.data(), w * 4);
  return out;
}

bool readFile(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int usage(const std::string& why) {
  std::cerr << "ad-server: " << why << "\nusage: ad-server [--port N] [--ads N] [--pictures DIR] [--api-key KEY] "
               "[--misbehave MODE] [--delay S]\n";
  return 2;
}

bool isHexKey(const std::string& k) {
  if (k.size() != 32) return false;
  for (char c : k)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  static const std::vector<std::string> modes = {"refuse", "down", "slow", "html", "huge", "malformed", "object",
                                                 "few", "none", "nonstring", "notimage", "truncated", "giant", "redirect",
                                                 "redirect307-other-host", "redirect308-other-host",
                                                 "redirect307-same-host"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    try {
      if (a == "--port" && value(v)) o.port = std::stoi(v);
      else if (a == "--ads" && value(v)) o.ads = std::stoi(v);
      else if (a == "--pictures" && value(v)) o.pictures = v;
      else if (a == "--api-key" && value(v)) o.apiKey = v;
      else if (a == "--misbehave" && value(v)) o.misbehave = v;
      else if (a == "--delay" && value(v)) o.delay = std::stod(v);
      else return usage("unknown or incomplete option " + a);
    } catch (const std::exception&) {
      return usage("bad number for " + a);
    }
  }
  if (o.port < 0 || o.port > 65535 || o.ads < 0 || o.ads > 1000 || o.delay < 0) return usage("value out of range");
  if (!o.misbehave.empty() && std::find(modes.begin(), modes.end(), o.misbehave) == modes.end())
    return usage("unknown --misbehave mode " + o.misbehave);

  if (o.misbehave == "refuse") {
    // A bound socket that never listens: every connection is refused.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(o.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::cerr << "ad-server: cannot bind 127.0.0.1:" << o.port << "\n";
      return 1;
    }
    std::cout << "ad-server listening on http://127.0.0.1:" << ntohs(addr.sin_port) << std::endl;
    for (;;) pause();
  }

  // Pictures by name.
  std::map<std::string, std::string> pictures;
  if (!o.pictures.empty()) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(o.pictures, ec))
      if (e.is_regular_file()) {
        std::string data;
        if (readFile(e.path(), data)) pictures[e.path().filename().string()] = data;
      }
    if (ec || pictures.empty()) {
      std::cerr << "ad-server: no pictures in " << o.pictures << "\n";
      return 1;
    }
  } else {
    for (int i = 0; i < 6; ++i) pictures["ad" + std::to_string(i) + ".png"] = drawnPng(i);
  }
  std::vector<std::string> pictureNames;
  for (const auto& [name, data] : pictures) pictureNames.push_back(name);

  httplib::Server server;
  int port = 0;
  std::mutex stateLock;
  int registrations = 0;

  auto fields = [&](const httplib::Request& req) {
    nlohmann::ordered_json f = nlohmann::ordered_json::object();
    for (const auto& [k, v] : req.params) f[k] = (k == "apiKey") ? (v == o.apiKey ? "ok" : "wrong") : v;
    return f;
  };
  // The other host of the redirect modes: records what reaches it.
  const bool otherHostMode = o.misbehave == "redirect307-other-host" || o.misbehave == "redirect308-other-host";
  httplib::Server other;
  std::string otherBase;
  std::thread otherThread;
  if (otherHostMode) {
    auto recordOther = [&](const httplib::Request& req, httplib::Response& res) {
      bool carriesKey = req.body.find(o.apiKey) != std::string::npos || req.target.find(o.apiKey) != std::string::npos;
      for (const auto& [name, value] : req.headers) carriesKey = carriesKey || value.find(o.apiKey) != std::string::npos;
      nlohmann::ordered_json names = nlohmann::ordered_json::array();
      for (const auto& [k, v] : req.params) names.push_back(k);
      record({{"host", "other"}, {"method", req.method}, {"path", req.path}, {"fieldNames", names},
              {"bodyBytes", req.body.size()}, {"carriesKey", carriesKey}});
      res.set_content(R"({"status": "ok", "gameId": "game-other"})", "application/json");
    };
    other.Get(".*", recordOther);
    other.Post(".*", recordOther);
    std::string host = "127.0.0.2";
    int otherPort = other.bind_to_any_port(host);
    if (otherPort <= 0) {
      host = "127.0.0.1";
      otherPort = other.bind_to_any_port(host);
    }
    if (otherPort <= 0) {
      std::cerr << "ad-server: cannot listen for the other host\n";
      return 1;
    }
    otherBase = "http://" + host + ":" + std::to_string(otherPort);
    otherThread = std::thread([&] { other.listen_after_bind(); });
  }

  // The failure modes every request shares; true when the reply is made.
  auto misbehaved = [&](const httplib::Request& req, httplib::Response& res) {
    if (otherHostMode && req.method == "POST") {
      res.status = o.misbehave == "redirect307-other-host" ? 307 : 308;
      res.set_header("Location", otherBase + req.path);
      res.set_content("moved", "text/plain");
      return true;
    }
    if (o.misbehave == "redirect307-same-host" && req.method == "POST" && !req.has_param("again")) {
      res.status = 307;
      res.set_header("Location", req.path + "?again=1");
      res.set_content("moved", "text/plain");
      return true;
    }
    if (o.misbehave == "slow") std::this_thread::sleep_for(std::chrono::duration<double>(o.delay));
    if (o.misbehave == "down") {
      res.status = 503;
      res.set_content("Service Unavailable", "text/plain");
      return true;
    }
    if (o.misbehave == "html") {
      res.status = 500;
      res.set_content("<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
                      "<body><h1>Internal Server Error</h1><p>The server hit a snag.</p></body></html>",
                      "text/html");
      return true;
    }
    return false;
  };

  server.Post("/register", [&](const httplib::Request& req, httplib::Response& res) {
    record({{"path", "/register"}, {"fields", fields(req)}});
    if (misbehaved(req, res)) return;
    if (!req.has_param("apiKey") || req.get_param_value("apiKey") != o.apiKey || !isHexKey(req.get_param_value("apiKey"))) {
      res.status = 403;
      res.set_content(R"({"status": "error", "message": "unknown api key"})", "application/json");
      return;
    }
    int n;
    {
      std::lock_guard<std::mutex> lock(stateLock);
      n = ++registrations;
    }
    res.set_content(nlohmann::ordered_json({{"status", "ok"}, {"gameId", "game-" + std::to_string(n)}}).dump(),
                    "application/json");
  });

  server.Post("/ads", [&](const httplib::Request& req, httplib::Response& res) {
    record({{"path", "/ads"}, {"fields", fields(req)}});
    if (misbehaved(req, res)) return;
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    if (o.misbehave == "huge") {
      std::string big = "[" + std::string(10 * 1024 * 1024, ' ') + "]";
      res.set_content(big, "application/json");
      return;
    }
    if (o.misbehave == "malformed") {
      res.set_content(R"([{"campaign": 1, "title": "Hill Climb", "game": "x", "link": "http://)", "application/json");
      return;
    }
    int count = o.misbehave == "few" ? 2 : o.misbehave == "none" ? 0 : o.ads;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
      nlohmann::ordered_json ad = nlohmann::ordered_json::object();
      ad["campaign"] = 100 + i;
      ad["title"] = "Promoted game " + std::to_string(i + 1);
      ad["game"] = "promo" + std::to_string(i + 1);
      ad["link"] = "https://games.example/promo" + std::to_string(i + 1);
      ad["creativeId"] = "cr-" + std::to_string(i + 1);
      ad["picture"] = base + "/pictures/" + pictureNames[i % pictureNames.size()];
      if (o.misbehave == "nonstring") {
        if (i % 3 == 0) ad["link"] = 12345;
        if (i % 3 == 1) ad["creativeId"] = nlohmann::ordered_json{{"id", i}};
        if (i % 3 == 2) ad["picture"] = 7;
      }
      list.push_back(ad);
    }
    if (o.misbehave == "object") {
      res.set_content(nlohmann::ordered_json({{"ads", list}}).dump(), "application/json");
      return;
    }
    res.set_content(list.dump(), "application/json");
  });

  server.Post("/click", [&](const httplib::Request& req, httplib::Response& res) {
    record({{"path", "/click"}, {"fields", fields(req)}});
    if (misbehaved(req, res)) return;
    res.set_content("ok", "text/plain");
  });

  // A usage collector: takes newline-separated JSON lines and counts them.
  server.Post("/usage", [&](const httplib::Request& req, httplib::Response& res) {
    size_t lines = static_cast<size_t>(std::count(req.body.begin(), req.body.end(), '\n'));
    record({{"path", "/usage"}, {"lines", lines}});
    if (misbehaved(req, res)) return;
    res.set_content("ok", "text/plain");
  });

  server.Get(R"(/pictures/([A-Za-z0-9_.\-]+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    record({{"path", "/pictures/" + name}});
    if (misbehaved(req, res)) return;
    auto it = pictures.find(name);
    if (it == pictures.end()) {
      res.status = 404;
      res.set_content("no such picture", "text/plain");
      return;
    }
    if (o.misbehave == "notimage") return res.set_content("this is not a picture, just text", "image/png");
    if (o.misbehave == "truncated") return res.set_content(it->second.substr(0, it->second.size() / 2), "image/png");
    if (o.misbehave == "giant") return res.set_content(claimingPng(30000, 30000), "image/png");
    if (o.misbehave == "redirect") return res.set_redirect("file:///etc/passwd");
    res.set_content(it->second, "image/png");
  });

  port = o.port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", o.port) ? o.port : -1);
  if (port <= 0) {
    std::cerr << "ad-server: cannot listen on 127.0.0.1:" << o.port << "\n";
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(g_out);
    std::cout << "ad-server listening on http://127.0.0.1:" << port << std::endl;
    if (otherHostMode) std::cout << "ad-server other host on " << otherBase << std::endl;
  }
  server.listen_after_bind();
  if (otherThread.joinable()) {
    other.stop();
    otherThread.join();
  }
  return 0;
}
