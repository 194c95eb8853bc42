#pragma once
// IdentifiableManager<T>: items found by a string identifier, such as the faders of the
// interface registered under their names. The first item registered under an identifier
// keeps it until it is unregistered.
//
// T is a handle type with a null value (a pointer, engine::Ref, shared_ptr): an unknown
// identifier reads as that null. A registry shared by a whole class belongs in an
// engine::WorldLocal, like any class-wide state.

#include <cstddef>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace Korvane {

template <class T>
class IdentifiableManager {
  static_assert(std::is_constructible_v<T, std::nullptr_t>, "T must be a nullable handle type");

 public:
  IdentifiableManager() = default;

  // Does nothing when the identifier is already taken.
  void Register(const std::string& identifier, T item) { identifables.try_emplace(identifier, std::move(item)); }
  void Unregister(const std::string& identifier) { identifables.erase(identifier); }
  // Null when the identifier is unknown.
  T GetIdentifable(const std::string& identifier) const {
    auto it = identifables.find(identifier);
    return it == identifables.end() ? T(nullptr) : it->second;
  }

  std::unordered_map<std::string, T> identifables;
};

}  // namespace Korvane
