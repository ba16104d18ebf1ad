/*
 * Gathers facts about the machine from system files and calls, falling back to a fixed value when
 * the sources give nothing, and keeps a random installation id in Prefs.
 */
#include "engine/platform/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "engine/platform/Prefs.h"

namespace engine {

namespace {

constexpr char kInstallationKey[] = "deviceUniqueId";

std::string firstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

std::string DeviceInfo::uniqueIdentifier() {
  Prefs& prefs = Prefs::instance();
  std::string id = prefs.getString(kInstallationKey);
  // A missing key or a value of another type reads as "", so it gets a new id too. With no store
  // open, setString drops the id and the next call makes another.
  if (id.size() == 32) return id;
  std::random_device rd;
  static const char* hex = "0123456789abcdef";
  id.clear();
  for (int i = 0; i < 32; ++i) id += hex[rd() & 15];
  prefs.setString(kInstallationKey, id);
  return id;
}

std::string DeviceInfo::model() {
  std::string m = firstLine("/sys/devices/virtual/dmi/id/product_name");
  return m.empty() ? "Linux PC" : m;
}

long DeviceInfo::memoryMegabytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  // Widened before multiplying, so the product does not overflow a 32-bit long: 4194304 pages of
  // 4096 bytes give 16384.
  return static_cast<long>(static_cast<long long>(pages) * size / (1024 * 1024));
}

std::string DeviceInfo::operatingSystem() {
  std::string name;
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      name = line.substr(12);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    }
  utsname u{};
  if (uname(&u) == 0) {
    // Without a PRETTY_NAME the kernel's own name stands in, and its release is appended either
    // way.
    if (name.empty()) name = u.sysname;
    name += std::string(" ") + u.release;
  }
  return name.empty() ? "Linux" : name;
}

}  // namespace engine
