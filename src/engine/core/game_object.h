#pragma once
// GameObject: a named node of a scene with a tag, a layer, an active flag, a Transform and
// components in the order they were added.
//
// Queries:
// - GetComponent<T> finds a class or an interface (by dynamic_cast) in added order.
// - GetComponents clears the list, then appends in added order.
// - ...InChildren looks at the object itself first, then its descendants pre-order
//   (children in sibling order), skipping objects inactive in the hierarchy unless
//   includeInactive; ...InParent looks at the object, then up to the root, with the same
//   rule.
//
// Activation: SetActive(false) gives OnDisable to every active and enabled behaviour of the
// subtree and stops their routines; SetActive(true) awakens what was never awake and gives
// OnEnable again. Objects are visited pre-order.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

class GameObject final : public Object {
  KORVANE_DECLARE_TYPE(GameObject, Object, "GameObject")

 public:
  // A new active object at the root of the active scene.
  static GameObject* Create(std::string name = "GameObject");
  // A new object under `parent` (at its origin, no local rotation), or at the root.
  static GameObject* Create(std::string name, Transform* parent);
  // A new object at the root of the given scene (asleep while that scene is not loaded).
  static GameObject* Create(std::string name, Scene scene);

  Transform* transform() const { return transform_; }
  Scene scene() const;

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0 to 31; others log an error and change nothing
  bool isStatic = false;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Adds a component. On an active object, its Awake and OnEnable run before this returns.
  template <class T>
  T* AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "T must be a component");
    static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
    T* component = new T();
    Attach(component, TypeOf<T>());
    return component;
  }
  // By registered type name; nullptr (and an error) when the name is not a creatable
  // component type.
  Component* AddComponent(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) return transform_;
    else return detail::FindComponent<T>(this);
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const { detail::FindComponents<T>(this, out); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return detail::FindInChildren<T>(this, includeInactive);
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    detail::FindAllInChildren<T>(this, out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    return detail::FindInParents<T>(this, includeInactive);
  }
  template <class T>
  void GetComponentsInParent(std::vector<T*>& out, bool includeInactive = false) const {
    detail::FindAllInParents<T>(this, out, includeInactive);
  }
  int componentCount() const { return static_cast<int>(components_.size()); }
  Component* GetComponentAt(int index) const;  // added order; 0 is the Transform
  // Changes whenever a component is added to or removed from this object: what was found
  // among its components stays true while this number holds.
  uint32_t componentsVersion() const { return componentsVersion_; }

  // The first object active in the hierarchy with that name, over the loaded scenes
  // (persistent scene last), pre-order. A name with '/' is a path from a root
  // ("Root/Child"; a leading '/' is allowed).
  static GameObject* Find(std::string_view name);
  // The first component of type T on an object active in the hierarchy (or any object with
  // includeInactive), same order as Find.
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    VisitAll(includeInactive, [&](GameObject* go) { return (found = detail::FindComponent<T>(go)) != nullptr; });
    return found;
  }

 private:
  friend struct detail::Lifecycle;
  friend const std::vector<Component*>& detail::ComponentsOf(const GameObject*);
  explicit GameObject(std::string name);
  void Attach(Component* component, const TypeInfo& type);
  // Pre-order over the loaded scenes' objects until `visit` returns true.
  static void VisitAll(bool includeInactive, detail::FunctionRef<bool(GameObject*)> visit);

  Transform* transform_ = nullptr;
  std::vector<Component*> components_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  int sceneHandle_ = 0;
  uint32_t componentsVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
};

}  // namespace engine
