// clip-wav: writes one clip of the sound bank to a WAV file, looped for a
// number of seconds (a one-shot once), or lists the clip names.
//   clip-wav --list
//   clip-wav NAME OUT.wav [SECONDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/WavWriter.h"
#include "game/common/SoundBank.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const std::string& n : game::clipNames()) std::printf("%s\n", n.c_str());
    return 0;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: clip-wav --list | clip-wav NAME OUT.wav [SECONDS]\n");
    return 2;
  }
  const std::string name = argv[1];
  std::vector<float> clip = game::synthesiseClip(name);
  if (clip.empty()) {
    std::fprintf(stderr, "clip-wav: no clip \"%s\" in the sound bank (see --list)\n", name.c_str());
    return 2;
  }
  bool loops = false;
  for (const std::string& n : game::loopingClipNames()) loops = loops || n == name;
  const double seconds = argc == 4 ? std::atof(argv[3]) : 0;
  const size_t frames = loops && seconds > 0 ? static_cast<size_t>(seconds * 44100) : clip.size();
  std::vector<float> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = clip[i % clip.size()];
  engine::WavWriter wav;
  std::string error;
  if (!wav.open(argv[2], 44100, error)) {
    std::fprintf(stderr, "clip-wav: %s\n", error.c_str());
    return 1;
  }
  wav.write(stereo.data(), static_cast<int>(frames));
  if (!wav.close(error)) {
    std::fprintf(stderr, "clip-wav: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
