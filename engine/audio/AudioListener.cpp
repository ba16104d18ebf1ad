#include "engine/audio/AudioListener.h"

#include "engine/core/Reflect.h"

namespace engine {

void AudioListener::reflect(Reflector& r) {
  r.field("dopplerScale", dopplerScale, Limits::between(0, 4));
  r.field("speedOfSound", speedOfSound, Limits::positive(100000));
  r.field("echoDelay", echoDelay, Limits::between(0, 2));
  r.field("echoGain", echoGain, Limits::fraction());
}

}  // namespace engine
