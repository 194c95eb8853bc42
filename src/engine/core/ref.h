#pragma once
// Ref<T>: a weak handle to an engine object. It compares null once the object is destroyed
// (at the end of the frame for Destroy, at once for DestroyImmediate), and is the key to use
// for maps of mortal objects: its identity is the object's world, slot and generation, never
// an address that a later object could reuse. Raw pointers are fine within a frame; game code
// keeps Refs across frames. A Ref resolves only in its object's world, while that world is
// current. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace engine {

class Object;

namespace detail {
// What a handle holds: the object's slot in its world's table, the generation the slot had
// when the object took it (freeing the slot moves it on), and the world's table number,
// which no other world of the process is given.
struct HandleBits {
  uint32_t slot = 0;
  uint32_t generation = 0;
  uint32_t world = 0;
};
HandleBits HandleOf(const Object* object);  // all zero for null
// The object, looked up in the table of the current world: null once it is destroyed, and
// null while another world (or none) is current, so that one world never reaches the
// objects of another.
Object* Resolve(HandleBits h);
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : bits_(detail::HandleOf(object)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : bits_(other.bits()) {}

  // The object, or nullptr once it is destroyed.
  T* Get() const { return static_cast<T*>(detail::Resolve(bits_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // `== nullptr` asks whether the object is gone; `==` between handles compares identity.
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) {
    return a.bits_.slot == b.bits_.slot && a.bits_.generation == b.bits_.generation &&
           a.bits_.world == b.bits_.world;
  }

  detail::HandleBits bits() const { return bits_; }
  std::size_t Hash() const {
    const uint64_t key = (static_cast<uint64_t>(bits_.slot) << 32) | bits_.generation;
    return std::hash<uint64_t>()(key ^ (static_cast<uint64_t>(bits_.world) * 0x9E3779B97F4A7C15ULL));
  }

 private:
  detail::HandleBits bits_;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const { return r.Hash(); }
};
