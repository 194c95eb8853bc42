#pragma once
// Null tests that know about destroyed engine objects, and component look-ups by interface.
//
// IsNull: true for a null pointer or handle, and for an engine object that has been
// destroyed (its Refs compare null), also when it is seen through an interface pointer.
// A raw pointer may only be tested within the frame it was obtained in: the engine frees a
// destroyed object's memory at the end of the frame (keep a Ref across frames).
//
// The look-ups take a component and search its GameObject (and, for ...InChildren, the
// object's descendants pre-order, in sibling order); a null or destroyed component finds
// nothing. GetInterfaces and GetInterfacesInChildren tell the two kinds of "nothing"
// apart: std::nullopt for a null component, an empty list for an object without a match.
// Callers that do not care write `.value_or(std::vector<T*>{})`.
//
// The lists are built in a fresh vector on each call, so the look-ups are re-entrant.
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace Korvane {

class Extension {
 public:
  Extension() = delete;

  static bool IsNull(std::nullptr_t) { return true; }

  template <class T>
  static bool IsNull(const T* object) {
    if (object == nullptr) return true;
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      return IsDestroyed(object);
    } else if constexpr (std::is_polymorphic_v<T>) {
      // An interface or other base that an engine object may sit behind.
      const auto* engineObject = dynamic_cast<const engine::Object*>(object);
      return engineObject != nullptr && IsDestroyed(engineObject);
    } else {
      return false;
    }
  }

  template <class T>
  static bool IsNull(const engine::Ref<T>& object) {
    return object == nullptr;
  }

  template <class T>
  static bool IsNull(const std::shared_ptr<T>& object) {
    return IsNull(object.get());
  }

  // The first component of the component's object that is a T, in added order.
  template <class T>
  static T* GetInterface(const engine::Component* component) {
    if (IsNull(component)) return nullptr;
    return component->GetComponent<T>();
  }

  // Every component of the component's object that is a T, in added order.
  template <class T>
  static std::optional<std::vector<T*>> GetInterfaces(const engine::Component* component) {
    if (IsNull(component)) return std::nullopt;
    std::vector<T*> found;
    component->GetComponents<T>(found);
    return found;
  }

  // Every component that is a T on the component's object and its descendants; objects
  // inactive in the hierarchy only with includeInactive.
  template <class T>
  static std::optional<std::vector<T*>> GetInterfacesInChildren(const engine::Component* component,
                                                                bool includeInactive) {
    if (IsNull(component)) return std::nullopt;
    std::vector<T*> found;
    component->GetComponentsInChildren<T>(found, includeInactive);
    return found;
  }

 private:
  static bool IsDestroyed(const engine::Object* object) { return engine::Ref<const engine::Object>(object) == nullptr; }
};

}  // namespace Korvane
