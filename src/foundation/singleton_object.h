#pragma once
// SingletonObject<T>: a singleton whose duplicates take their whole GameObject with them,
// and which announces each registration through InstanceSet.
//
//   class LoadingScreen : public Korvane::SingletonObject<LoadingScreen> {
//     KORVANE_TYPE(LoadingScreen, engine::Behaviour, "Korvane.LoadingScreen")
//    protected:
//     void Awake() override {
//       SingletonObject::Awake();  // always call the base first
//       ...
//     }
//   };
//
// - As with Singleton, the generic base is not a registered type, and overrides of Awake
//   or OnDestroy must call the base's.
// - The first component to awaken registers and InstanceSet is raised. A later one (while
//   the registered one is alive) destroys its whole GameObject at the end of the frame and
//   raises nothing.
// - Destroying the registered component empties the slot without raising InstanceSet;
//   subscribed handlers stay and hear the next registration.
// - The slot and the event live in the world (engine::WorldLocal).
//
// Threads: everything here is main-thread only, except that handlers may be added to and
// removed from an InstanceSet event from any thread once the event has been fetched (the
// fetch itself reads the current world and belongs on the main thread).

#include <type_traits>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace Korvane {

template <class T>
class SingletonObject : public engine::Behaviour {
 public:
  // The registered component of the current world, or null.
  static T* s_Instance() { return state_.Get().s_instance.Get(); }
  static bool s_InstanceExists() { return s_Instance() != nullptr; }

  // Raised each time a component registers (in its Awake).
  static engine::Event<>& InstanceSet() { return state_.Get().instanceSet; }
  static engine::Event<>& InstanceSet(engine::World& world) { return state_.Get(world).instanceSet; }

 protected:
  SingletonObject() = default;

  // Writes the slot directly, with no duplicate check and no event.
  static void SetS_Instance(T* value) { state_.Get().s_instance = value; }

  void Awake() override {
    static_assert(std::is_base_of_v<SingletonObject<T>, T>, "T must derive from SingletonObject<T>");
    State& state = state_.Get();
    if (state.s_instance != nullptr) {
      engine::Object::Destroy(gameObject());
      return;
    }
    state.s_instance = Self();
    state.instanceSet.Invoke();
  }

  void OnDestroy() override {
    State& state = state_.Get();
    if (state.s_instance.Get() == Self()) state.s_instance = nullptr;
  }

 private:
  struct State {
    engine::Ref<T> s_instance;
    engine::Event<> instanceSet;
  };

  T* Self() { return static_cast<T*>(this); }

  static inline engine::WorldLocal<State> state_;
};

}  // namespace Korvane
