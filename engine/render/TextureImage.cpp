#include "engine/render/TextureImage.h"

#include <cmath>

#include <stb/stb_image.h>

namespace engine {

namespace {

// Smooth value noise in 0..1, tiling with period `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed) {
  auto hash = [&](int ix, int iy) {
    // Wraps the cell into 0..period-1, negatives included, so the noise repeats: with period 8,
    // cell 8 hashes like cell 0 and -1 like 7.
    ix = ((ix % period) + period) % period;
    iy = ((iy % period) + period) % period;
    uint32_t h = static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0f;
  };
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // Smoothstep flattens the slope at cell borders so that no creases show; 0.25 becomes about
  // 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Three octaves of tiling noise for a texture of `size` px.
float fractal(int px, int py, int size, uint32_t seed) {
  float v = 0, amp = 0.5f, total = 0;
  // Cells double as the weight halves: 8, 16 and 32 cells at 0.5, 0.25 and 0.125. Dividing by
  // their sum, 0.875, brings the result back to 0..1.
  for (int o = 0, cells = 8; o < 3; ++o, cells *= 2, amp *= 0.5f) {
    // Using cells as the period makes opposite edges meet: with size 128 and 8 cells, px 128 would
    // land on cell 8, which wraps to 0.
    v += amp * valueNoise(px * cells / float(size), py * cells / float(size), cells, seed + o);
    total += amp;
  }
  return v / total;
}

// Inside the five-pointed star of the unit square (one point up), by the
// even-odd rule over its ten corners.
bool insideStar(float u, float v) {
  const float cx = 0.5f, cy = 0.52f, outer = 0.48f, inner = 0.2f;
  float px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees and steps by 36, so corner 0 is the tip at v = 0.04; v grows
    // downwards.
    const float a = -1.5707963f + i * 0.62831853f;
    const float r = i % 2 ? inner : outer;
    px[i] = cx + r * std::cos(a);
    py[i] = cy + r * std::sin(a);
  }
  bool in = false;
  // Each edge crossing to the right of the point flips in. The first test also rules out
  // horizontal edges, so the division is never by zero.
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > v) != (py[j] > v) && u < (px[j] - px[i]) * (v - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
  return in;
}

// Inside a heart of the unit square (point down), from its implicit curve.
bool insideHeart(float u, float v) {
  // The curve spans y -1 to 1.2 and x +-1.14: this keeps the lobes inside the square.
  const float x = (u - 0.5f) * 2.6f, y = (0.55f - v) * 2.6f;
  const float a = x * x + y * y - 1;
  return a * a * a - x * x * y * y * y <= 0;
}

// Inside a trophy cup of the unit square: bowl, handles, stem and base.
bool insideTrophy(float u, float v) {
  const float dx = u - 0.5f;
  // Lower half of an ellipse: half-width 0.3 at the rim (v = 0.1), about 0.26 at v = 0.3 and 0 at
  // v = 0.5, where the stem takes over.
  const bool bowl = v >= 0.1f && v <= 0.5f && std::fabs(dx) <= 0.3f * std::sqrt(std::fmax(0.0f, 1 - ((v - 0.1f) / 0.4f) * ((v - 0.1f) / 0.4f)) + 0.0f);
  const float hx = std::fabs(dx) - 0.3f, hy = v - 0.25f;
  const float hr = std::sqrt(hx * hx + hy * hy);
  const bool handles = std::fabs(dx) > 0.25f && hr >= 0.06f && hr <= 0.11f;
  const bool stem = v > 0.5f && v <= 0.75f && std::fabs(dx) <= 0.05f;
  const bool base = v > 0.75f && v <= 0.88f && std::fabs(dx) <= 0.22f;
  return bowl || handles || stem || base;
}

// Inside a padlock of the unit square: the shackle's ring over the body.
bool insidePadlock(float u, float v) {
  const bool body = u >= 0.22f && u <= 0.78f && v >= 0.45f && v <= 0.9f;
  const float dx = u - 0.5f, dy = v - 0.45f;
  const float r = std::sqrt(dx * dx + dy * dy);
  const bool shackle = v <= 0.45f && r >= 0.14f && r <= 0.22f;
  const bool keyhole = std::fabs(u - 0.5f) < 0.04f && v > 0.6f && v < 0.75f;
  return (body && !keyhole) || shackle;
}

// Distance from (u, v) to the segment a-b.
float segmentDistance(float u, float v, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::fmin(std::fmax(((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy), 0.0f), 1.0f);
  const float ex = u - (ax + t * dx), ey = v - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Coverage 0..1 of a shape edge at signed distance `d` (negative inside) for a texture of n px.
float edge(float d, int n) { return std::fmin(std::fmax(0.5f - d * n, 0.0f), 1.0f); }

// A chevron arrow of the unit square pointing left (or right), as coverage.
float arrowCoverage(float u, float v, bool right, int n) {
  if (right) u = 1 - u;
  const float d = std::fmin(segmentDistance(u, v, 0.62f, 0.18f, 0.32f, 0.5f), segmentDistance(u, v, 0.32f, 0.5f, 0.62f, 0.82f));
  return edge(d - 0.085f, n);
}

// A cog of eight teeth round a hole, as coverage.
float gearCoverage(float u, float v, int n) {
  const float dx = u - 0.5f, dy = v - 0.5f;
  const float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
  const float tooth = std::cos(a * 8) > 0 ? 0.46f : 0.36f;  // teeth out to 0.46, roots at 0.36
  return std::fmin(edge(r - tooth, n), edge(0.15f - r, n));
}

// Two upright bars with round ends (the pause sign), as coverage.
float pauseCoverage(float u, float v, int n) {
  const float d = std::fmin(segmentDistance(u, v, 0.34f, 0.24f, 0.34f, 0.76f), segmentDistance(u, v, 0.66f, 0.24f, 0.66f, 0.76f));
  return edge(d - 0.1f, n);
}

// Clamps before scaling, so out-of-range values can't wrap: 1.2 gives 255, 0.5 gives 128.
uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255)); }

}  // namespace

bool proceduralTexture(const std::string& name, TextureImage& out) {
  const int n = 128;
  out.width = out.height = n;
  out.rgba.assign(n * n * 4, 255);
  auto put = [&](int x, int y, float r, float g, float b, float a = 1) {
    uint8_t* p = &out.rgba[(y * n + x) * 4];
    p[0] = byte(r);
    p[1] = byte(g);
    p[2] = byte(b);
    p[3] = byte(a);
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (name == "white") {
        put(x, y, 1, 1, 1);
      } else if (name == "checker") {
        float v = ((x / 16 + y / 16) % 2) ? 1.0f : 0.55f;
        put(x, y, v, v, v);
      } else if (name == "grid") {
        bool line = x % 32 < 2 || y % 32 < 2;
        float v = line ? 0.55f : 1.0f;
        put(x, y, v, v, v);
      } else if (name == "asphalt") {
        float v = 0.75f + 0.25f * fractal(x, y, n, 11);
        put(x, y, v, v, v);
      } else if (name == "dirt") {
        float v = 0.7f + 0.3f * fractal(x, y, n, 23);
        put(x, y, v, v * 0.95f, v * 0.9f);
      } else if (name == "grass") {
        float v = 0.7f + 0.3f * fractal(x, y, n, 37);
        put(x, y, v * 0.95f, v, v * 0.9f);
      } else if (name == "noise") {
        float v = fractal(x, y, n, 5);
        put(x, y, v, v, v);
      } else if (name == "stripes") {
        float v = (x / 16) % 2 ? 1.0f : 0.2f;
        put(x, y, v, v, v);
      } else if (name == "chevron") {
        // A white arrow head pointing to +u on a dark board (curve guidance).
        const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
        const float tip = 0.7f - 0.55f * std::fabs(v - 0.5f) * 2;  // the head's leading edge at this height
        const bool in = u <= tip && u >= tip - 0.28f && std::fabs(v - 0.5f) <= 0.42f;
        const float c = in ? 1.0f : 0.12f;
        put(x, y, c, c, c);
      } else if (name == "circle") {
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        float d = std::sqrt(dx * dx + dy * dy);
        put(x, y, 1, 1, 1, std::fmin(std::fmax((1 - d) * n / 4, 0.0f), 1.0f));
      } else if (name == "star" || name == "heart" || name == "trophy_gold" || name == "trophy_silver" ||
                 name == "trophy_bronze") {
        // Icons of the race screens, white (star, heart: tinted by the image) or metal-coloured.
        const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
        const bool in = name == "star" ? insideStar(u, v) : name == "heart" ? insideHeart(u, v) : insideTrophy(u, v);
        float r = 1, g = 1, b = 1;
        if (name == "trophy_gold") r = 1.0f, g = 0.78f, b = 0.2f;
        else if (name == "trophy_silver") r = 0.8f, g = 0.82f, b = 0.86f;
        else if (name == "trophy_bronze") r = 0.8f, g = 0.5f, b = 0.25f;
        put(x, y, r, g, b, in ? 1.0f : 0.0f);
      } else if (name == "soft") {
        // A blurred disc: opaque in the middle, fading to nothing at the rim (soft shadows).
        float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
        const float t = std::fmin(std::fmax(1 - std::sqrt(dx * dx + dy * dy), 0.0f), 1.0f);
        put(x, y, 1, 1, 1, t * t * (3 - 2 * t));
      } else if (name == "coin") {
        // A gold coin: a darker rim and an inner ring, lit from the top left.
        const float u = (x + 0.5f) / n, v = (y + 0.5f) / n, dx = u - 0.5f, dy = v - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const bool rim = r > 0.39f, ring = r > 0.27f && r < 0.31f;
        const float light = 1.0f - 0.35f * (dx + dy);
        const float k = (rim || ring ? 0.78f : 1.0f) * light;
        put(x, y, 1.0f * k, 0.78f * k, 0.18f * k, edge(r - 0.47f, n));
      } else if (name == "gear") {
        put(x, y, 1, 1, 1, gearCoverage((x + 0.5f) / n, (y + 0.5f) / n, n));
      } else if (name == "arrow_left" || name == "arrow_right") {
        put(x, y, 1, 1, 1, arrowCoverage((x + 0.5f) / n, (y + 0.5f) / n, name == "arrow_right", n));
      } else if (name == "pause") {
        put(x, y, 1, 1, 1, pauseCoverage((x + 0.5f) / n, (y + 0.5f) / n, n));
      } else if (name == "padlock") {
        put(x, y, 1, 1, 1, insidePadlock((x + 0.5f) / n, (y + 0.5f) / n) ? 1.0f : 0.0f);
      } else if (name == "exit_ad") {
        // The exit window's own picture until a downloaded ad replaces it: a
        // sunset over a ridge line with the road's red stripe.
        const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
        const float ridge = 0.62f + 0.08f * std::sin(u * 9.0f) + 0.04f * std::sin(u * 23.0f);
        if (v > ridge) {
          const bool stripe = std::fabs(v - (0.85f - 0.1f * u)) < 0.02f;
          put(x, y, stripe ? 0.9f : 0.18f, stripe ? 0.1f : 0.14f, stripe ? 0.1f : 0.16f);
        } else {
          put(x, y, 1.0f, 0.45f + 0.4f * v, 0.2f + 0.3f * v);
        }
      } else {
        out = TextureImage{};
        return false;
      }
    }
  return true;
}

bool decodeImage(const std::string& bytes, size_t maxPixels, TextureImage& out, std::string& error) {
  out = TextureImage{};
  error.clear();
  if (bytes.empty()) {
    error = "empty picture";
    return false;
  }
  // The decoder takes the length as an int.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    error = "picture data too large";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, n = 0;
  // PNG stores numbers big-endian. The caller must make sure that at + 3 is inside the data.
  auto be32 = [&](size_t at) {
    return (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
  };
  // Only the formats pictures come in on the web, told by their first bytes.
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  const bool png = bytes.size() >= 8 && bytes.compare(0, 8, kPng, 8) == 0;
  const bool jpeg = bytes.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  const bool gif = bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0;
  const bool bmp = bytes.compare(0, 2, "BM") == 0;
  if (!png && !jpeg && !gif && !bmp) {
    error = "not a picture";
    return false;
  }
  if (png) {
    // The PNG decoder reserves what each chunk claims before reading it, and
    // copies an empty first image-data chunk through a null buffer: the
    // chunks are walked here first, and the size is read from the header
    // (the decoder refuses large pictures with a reason that does not say so).
    if (bytes.size() >= 24 && bytes.compare(12, 4, "IHDR") == 0) {
      // Held in 64 bits, so the product of two 32-bit sizes can't overflow.
      const uint64_t pw = be32(16), ph = be32(20);
      if (pw * ph > maxPixels) {
        error = "picture of " + std::to_string(pw) + " x " + std::to_string(ph) + " pixels is larger than " +
                std::to_string(maxPixels) + " pixels";
        return false;
      }
    }
    bool seenData = false;
    for (size_t at = 8; at + 8 <= bytes.size();) {
      const uint64_t length = be32(at);
      // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 +
      // length. As length is 64-bit, the sum doesn't wrap at 32 bits.
      if (at + 12 + length > bytes.size()) {
        error = "damaged or truncated picture (a chunk runs past the end)";
        return false;
      }
      if (bytes.compare(at + 4, 4, "IDAT") == 0) {
        if (length == 0 && !seenData) {
          error = "damaged or truncated picture (empty image data)";
          return false;
        }
        seenData = true;
      }
      if (bytes.compare(at + 4, 4, "IEND") == 0) break;
      at += 12 + length;
    }
  }
  if (!stbi_info_from_memory(data, len, &w, &h, &n)) {
    error = "not a picture";
    return false;
  }
  // Applies the limit to the other formats too, from the header and before the pixels are decoded.
  if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > maxPixels) {
    error = "picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " +
            std::to_string(maxPixels) + " pixels";
    return false;
  }
  // The 4 asks for RGBA whatever the source has; n still reports the file's own channel count.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &n, 4);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    error = std::string("damaged or truncated picture (") + (why ? why : "unknown") + ")";
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return true;
}

TextureStore& TextureStore::instance() {
  static TextureStore store;
  return store;
}

std::string TextureStore::add(TextureImage image) {
  // The number counts up and remove() does not give it back, so an old name won't come to mean a
  // newer image.
  std::string name = "runtime/" + std::to_string(next_++);
  images_.emplace_back(name, std::move(image));
  return name;
}

void TextureStore::put(const std::string& name, TextureImage image) {
  for (auto& [n, img] : images_)
    if (n == name) {
      img = std::move(image);
      return;
    }
  images_.emplace_back(name, std::move(image));
}

void TextureStore::remove(const std::string& name) {
  for (size_t i = 0; i < images_.size(); ++i)
    if (images_[i].first == name) {
      images_.erase(images_.begin() + i);
      return;
    }
}

const TextureImage* TextureStore::find(const std::string& name) const {
  // A linear search; the pointer refers into images_, so don't keep it across add() or remove(),
  // which may move the entries.
  for (const auto& [n, img] : images_)
    if (n == name) return &img;
  return nullptr;
}

}  // namespace engine
