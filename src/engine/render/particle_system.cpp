/*
 * Tracks whether particle systems are playing and how often they were started. Play and Stop share
 * one helper that visits either this system alone or those found from its game object down.
 */
#include "engine/render/particle_system.h"

#include <vector>

#include "engine/core/game_object.h"

namespace engine {

template <class F>
void ParticleSystem::ForEach(bool withChildren, F f) {
  if (!withChildren) {
    f(*this);
    return;
  }
  std::vector<ParticleSystem*> systems;
  gameObject()->GetComponentsInChildren<ParticleSystem>(systems, true);
  for (ParticleSystem* s : systems) f(*s);
}

void ParticleSystem::Play(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& s) {
    s.playing_ = true;
    // Counts calls, not changes of state: two Play calls in a row add 2.
    ++s.playCount_;
  });
}

void ParticleSystem::Stop(bool withChildren) {
  ForEach(withChildren, [](ParticleSystem& s) { s.playing_ = false; });
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::ParticleSystem)
