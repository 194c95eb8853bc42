#pragma once
// Object: the base of everything that lives in a world (GameObject and its components).
// An object has an instance id that is never reused and a name, and is reached across
// frames through Ref<T> (ref.h).
//
// Destruction:
// - Destroy(obj) marks the object for destruction at the end of the frame (or `delay` game
//   seconds later); until then it stays fully usable. Destroying a GameObject destroys its
//   components and children; destroying a component removes just that component.
// - DestroyImmediate(obj) destroys at once: OnDisable, then OnDestroy, then every Ref to it
//   reads null.
// The memory of a destroyed object is released at the end of the frame, so a raw pointer
// held within the frame never dangles; across frames use a Ref.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/ref.h"
#include "engine/core/type_registry.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

class Transform;

namespace detail {
struct Lifecycle;
// One implementation for every Instantiate overload. position/rotation null: keep the
// original's pose (world pose with worldPositionStays, else its local pose).
Object* InstantiateObject(const Object* original, Transform* parent, const Vector3* position,
                          const Quaternion* rotation, bool worldPositionStays);
}  // namespace detail

class Object {
  KORVANE_DECLARE_TYPE(Object, void, "Object")

 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetInstanceID() const { return instanceId_; }
  virtual const std::string& name() const { return name_; }
  virtual void SetName(std::string name) { name_ = std::move(name); }
  // The registered type of the object's class.
  const TypeInfo& GetType() const { return *type_; }

  static void Destroy(Object* object, float delay = 0);
  template <class T>
  static void Destroy(const Ref<T>& object, float delay = 0) {
    Destroy(static_cast<Object*>(object.Get()), delay);
  }
  static void DestroyImmediate(Object* object);
  template <class T>
  static void DestroyImmediate(const Ref<T>& object) {
    DestroyImmediate(static_cast<Object*>(object.Get()));
  }
  // Moves a root object (or a component's root object) to the world's persistent scene, so
  // it survives scene changes; logs an error for a child object.
  static void DontDestroyOnLoad(Object* object);

  // A deep copy of a GameObject tree (or of the tree of a component's object, returning the
  // matching component of the copy): every component's declared fields are copied, Refs
  // that point into the copied tree are pointed at the copies, and the copy is awakened
  // (if active) before the call returns. The copy keeps the original's name.
  //
  // Without a parent the copy is a root of the active scene at the original's world pose.
  template <class T>
  static T* Instantiate(const T* original) {
    return Cast<T>(detail::InstantiateObject(original, nullptr, nullptr, nullptr, true));
  }
  // Under `parent`: with worldPositionStays the original's world pose is kept, otherwise its
  // local pose is used relative to the parent.
  template <class T>
  static T* Instantiate(const T* original, Transform* parent, bool worldPositionStays = false) {
    return Cast<T>(detail::InstantiateObject(original, parent, nullptr, nullptr, worldPositionStays));
  }
  // At a world position and rotation, as a root or under `parent`.
  template <class T>
  static T* Instantiate(const T* original, Vector3 position, Quaternion rotation) {
    return Cast<T>(detail::InstantiateObject(original, nullptr, &position, &rotation, true));
  }
  template <class T>
  static T* Instantiate(const T* original, Transform* parent, Vector3 position, Quaternion rotation) {
    return Cast<T>(detail::InstantiateObject(original, parent, &position, &rotation, true));
  }

 protected:
  Object() = default;

 private:
  friend struct detail::Lifecycle;
  friend detail::HandleBits detail::HandleOf(const Object*);

  template <class T>
  static T* Cast(Object* object) {
    return static_cast<T*>(object);
  }

  detail::HandleBits handle_;  // its place in its world's table
  int instanceId_ = 0;
  const TypeInfo* type_ = nullptr;
  bool destroying_ = false;  // its destruction has begun (OnDisable / OnDestroy running)
  bool dead_ = false;        // destroyed: Refs read null, memory freed at the end of the frame
  std::string name_;
};

}  // namespace engine
