// Plays the sound on its own object each time the object becomes active.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class AudioSource;
}

namespace game {

class logo_Audio : public engine::Component {
 public:
  engine::Handle<engine::AudioSource> thisAS;  // the source on this object (taken on each activation)

  void onEnabled() override;
};

}  // namespace game
