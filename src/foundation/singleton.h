#pragma once
// Component singletons: the one live component of type T per world, reached through
// T::instance().
//
//   class AudioManager : public Korvane::PersistentSingleton<AudioManager> {
//     KORVANE_TYPE(AudioManager, engine::Behaviour, "Korvane.AudioManager")
//    protected:
//     void Awake() override {
//       PersistentSingleton::Awake();  // always call the base first
//       ...
//     }
//   };
//
// - The generic bases are not registered types: a derived class names engine::Behaviour
//   (or its nearest registered ancestor) as the base in its KORVANE_TYPE line.
// - A derived class that overrides Awake or OnDestroy must call the base's from its
//   override, or the slot is never filled or never cleared.
// - The first component to awaken registers. A later one (while the registered one is
//   alive) destroys itself at the end of the frame; its GameObject and the object's other
//   components stay. Its own Awake override still runs on after the base returns.
// - Destroying the registered component empties the slot, so a later one can register;
//   destroying a duplicate leaves the slot alone.
// - The slot lives in the world (engine::WorldLocal), so worlds in one process do not see
//   each other's instances. It holds a Ref: once the registered component is destroyed,
//   instance() reads null even before OnDestroy would have cleared it.
// Main thread only.

#include <type_traits>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world_local.h"

namespace Korvane {

template <class T>
class Singleton : public engine::Behaviour {
 public:
  // The registered component of the current world, or null.
  static T* instance() { return slot_.Get().Get(); }

 protected:
  Singleton() = default;

  void Awake() override {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
    engine::Ref<T>& slot = slot_.Get();
    if (slot != nullptr) {
      engine::Object::Destroy(this);
      return;
    }
    slot = Self();
  }

  void OnDestroy() override {
    engine::Ref<T>& slot = slot_.Get();
    if (slot.Get() == Self()) slot = nullptr;
  }

 private:
  T* Self() { return static_cast<T*>(this); }

  static inline engine::WorldLocal<engine::Ref<T>> slot_;
};

// A Singleton whose object survives scene changes. Only root objects can: on a child
// object the engine logs a warning and the instance stays an ordinary Singleton, dying
// (and leaving its slot) with its scene.
template <class T>
class PersistentSingleton : public Singleton<T> {
 protected:
  PersistentSingleton() = default;

  void Awake() override {
    Singleton<T>::Awake();
    if (Singleton<T>::instance() == static_cast<T*>(this))
      engine::Object::DontDestroyOnLoad(this->gameObject());
  }
};

}  // namespace Korvane
