// What the game may tell about the machine it runs on.
#pragma once

#include <string>

namespace engine {

struct DeviceInfo {
  // An identifier of this installation: 32 random hexadecimal digits made on
  // first use and kept in the save store, so no hardware serial or machine
  // id ever leaves the machine.
  static std::string uniqueIdentifier();
  // The computer's model from its firmware tables, or "Linux PC".
  static std::string model();
  // Installed memory in MB.
  static long memoryMegabytes();
  // The system's name and version ("Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64").
  static std::string operatingSystem();
};

}  // namespace engine
