#pragma once
// Piano: a seat of the hub that an avatar can sit at. The avatar's keyframe names the piano
// it sits at by the piano's network object; this is the part of it that the avatar reads.

#include "engine/core/behaviour.h"

namespace Korvane {

class Piano : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(Piano, engine::Behaviour, "Piano")

 public:
  // Whether somebody is playing it now (the seated avatar's animation follows it).
  bool isPlaying = false;
};

}  // namespace Korvane
