#pragma once
// Ref<T>: a weak handle to an engine object. It compares null once the object is destroyed
// (at the end of the frame for Destroy, at once for DestroyImmediate), and is the key to use
// for maps of mortal objects: its identity is the object's slot and generation, never an
// address that a later object could reuse. Raw pointers are fine within a frame; game code
// keeps Refs across frames. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace engine {

class Object;

namespace detail {
// The process-wide table of live objects that handles are resolved against. Slot 0 stays
// empty so that a default handle never matches anything.
struct ObjectSlot {
  Object* object = nullptr;
  uint32_t generation = 0;
  uint32_t nextFree = 0;
};
inline std::vector<ObjectSlot> objectSlots;

struct HandleBits {
  uint32_t slot = 0;
  uint32_t generation = 0;
};
HandleBits HandleOf(const Object* object);  // {0, 0} for null

inline Object* Resolve(HandleBits h) {
  if (h.slot == 0) return nullptr;
  const ObjectSlot& s = objectSlots[h.slot];
  return s.generation == h.generation ? s.object : nullptr;
}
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
    return a.bits_.slot == b.bits_.slot && a.bits_.generation == b.bits_.generation;
  }

  detail::HandleBits bits() const { return bits_; }
  std::size_t Hash() const {
    return std::hash<uint64_t>()((static_cast<uint64_t>(bits_.slot) << 32) | bits_.generation);
  }

 private:
  detail::HandleBits bits_;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const { return r.Hash(); }
};
