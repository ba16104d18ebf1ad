// Fuzzes the decoder of downloaded pictures with the game's pixel limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/TextureImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  engine::TextureImage image;
  std::string error;
  const size_t maxPixels = 4 * 1024 * 1024;
  if (engine::decodeImage(bytes, maxPixels, image, error)) {
    // A decoded picture is whole and within the limit.
    if (image.width <= 0 || image.height <= 0 ||
        static_cast<size_t>(image.width) * static_cast<size_t>(image.height) > maxPixels ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
      __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
