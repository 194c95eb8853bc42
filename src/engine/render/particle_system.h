#pragma once
// ParticleSystem: an effect that plays and stops (headless: it only counts). Play and Stop
// reach the systems of the child objects too when asked; `playCount` tells how often the
// system was started, so tests read back each flash of a muzzle.

#include "engine/core/behaviour.h"

namespace engine {

class ParticleSystem : public Behaviour {
  KORVANE_DECLARE_TYPE(ParticleSystem, Behaviour, "ParticleSystem")

 public:
  bool isPlaying() const { return playing_; }
  int playCount() const { return playCount_; }
  void Play(bool withChildren = true);
  void Stop(bool withChildren = true);

 private:
  template <class F>
  void ForEach(bool withChildren, F f);
  bool playing_ = false;
  int playCount_ = 0;
};

}  // namespace engine
