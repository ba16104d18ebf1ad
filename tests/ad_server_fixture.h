// Runs tools/ad-server as a child process on a free port of 127.0.0.1 and
// reads back what it received.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testing_ads {

// A fresh empty directory under the system's temporary directory, removed with the object.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("redline-net-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
};

class AdServer {
 public:
  explicit AdServer(std::vector<std::string> args) {
    out_ = dir_.path / "server.out";
    pid_ = fork();
    if (pid_ == 0) {
      FILE* f = std::freopen(out_.c_str(), "w", stdout);
      (void)f;
      std::vector<char*> argv;
      static std::string exe = AD_SERVER;
      argv.push_back(exe.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    // The first line names the port.
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::ifstream in(out_);
      std::string line;
      if (std::getline(in, line)) {
        const auto colon = line.rfind(':');
        if (line.rfind("ad-server listening on", 0) == 0 && colon != std::string::npos)
          port_ = std::stoi(line.substr(colon + 1));
      }
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~AdServer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  AdServer(const AdServer&) = delete;
  AdServer& operator=(const AdServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The address of the other host of the redirect modes ("" in other modes).
  std::string otherBase() const {
    std::ifstream in(out_);
    const std::string intro = "ad-server other host on ";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(intro, 0) == 0) return line.substr(intro.size());
    return "";
  }
  // Every request the server recorded, oldest first (the other host's apart).
  std::vector<nlohmann::json> requests() const { return recorded(false); }
  // Every request the other host of the redirect modes recorded.
  std::vector<nlohmann::json> otherHostRequests() const { return recorded(true); }
  std::vector<nlohmann::json> requestsTo(const std::string& prefix) const {
    std::vector<nlohmann::json> out;
    for (auto& r : requests())
      if (r["path"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }

 private:
  std::vector<nlohmann::json> recorded(bool otherHost) const {
    std::vector<nlohmann::json> out;
    std::ifstream in(out_);
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] != '{') continue;  // the announcements
      nlohmann::json j = nlohmann::json::parse(line);
      if ((j.value("host", "") == "other") == otherHost) out.push_back(std::move(j));
    }
    return out;
  }

  TempDir dir_;                   // holds the server's output
  std::filesystem::path out_;     // its stdout
  pid_t pid_ = -1;                // the server process
  int port_ = 0;                  // where it listens
};

}  // namespace testing_ads
