#pragma once
// Component: something attached to a GameObject. Its name and tag are its object's. The
// GetComponent* queries forward to the object (see game_object.h for their rules).

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Component;

namespace detail {
// A non-owning reference to a callable, for visiting without allocating.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, FunctionRef>)
  FunctionRef(F&& f) : object_(const_cast<void*>(static_cast<const void*>(&f))),
                       call_([](void* o, Args... args) -> R {
                         return (*static_cast<std::remove_reference_t<F>*>(o))(args...);
                       }) {}
  R operator()(Args... args) const { return call_(object_, args...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

const std::vector<Component*>& ComponentsOf(const GameObject* object);
// The component as a T, or null: a class with its own registration is told by the
// component's registered type (pointer steps up the bases), an interface by dynamic_cast.
template <class T>
T* ComponentAs(Component* c);
// Visit components until `visit` returns true (then the result is true):
// the object's own, then its descendants pre-order (children in sibling order), skipping
// objects inactive in the hierarchy unless includeInactive;
void VisitInChildren(const GameObject* object, bool includeInactive, FunctionRef<bool(Component*)> visit);
// the object's own, then its parent's, up to the root.
void VisitInParents(const GameObject* object, bool includeInactive, FunctionRef<bool(Component*)> visit);

template <class T>
T* FindComponent(const GameObject* object);
template <class T>
void FindComponents(const GameObject* object, std::vector<T*>& out);
template <class T>
T* FindInChildren(const GameObject* object, bool includeInactive) {
  T* found = nullptr;
  VisitInChildren(object, includeInactive, [&](Component* c) { return (found = ComponentAs<T>(c)) != nullptr; });
  return found;
}
template <class T>
void FindAllInChildren(const GameObject* object, std::vector<T*>& out, bool includeInactive) {
  out.clear();
  VisitInChildren(object, includeInactive, [&](Component* c) {
    if (T* t = ComponentAs<T>(c)) out.push_back(t);
    return false;
  });
}
template <class T>
T* FindInParents(const GameObject* object, bool includeInactive) {
  T* found = nullptr;
  VisitInParents(object, includeInactive, [&](Component* c) { return (found = ComponentAs<T>(c)) != nullptr; });
  return found;
}
template <class T>
void FindAllInParents(const GameObject* object, std::vector<T*>& out, bool includeInactive) {
  out.clear();
  VisitInParents(object, includeInactive, [&](Component* c) {
    if (T* t = ComponentAs<T>(c)) out.push_back(t);
    return false;
  });
}
}  // namespace detail

class Component : public Object {
  KORVANE_DECLARE_TYPE(Component, Object, "Component")

 public:
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return transform_; }

  const std::string& name() const override;
  void SetName(std::string name) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const { return detail::FindComponent<T>(gameObject_); }
  template <class T>
  void GetComponents(std::vector<T*>& out) const { detail::FindComponents<T>(gameObject_, out); }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return detail::FindInChildren<T>(gameObject_, includeInactive);
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    detail::FindAllInChildren<T>(gameObject_, out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    return detail::FindInParents<T>(gameObject_, includeInactive);
  }
  template <class T>
  void GetComponentsInParent(std::vector<T*>& out, bool includeInactive = false) const {
    detail::FindAllInParents<T>(gameObject_, out, includeInactive);
  }

 protected:
  Component() = default;
  // Called once as the component is destroyed, while it and its object still resolve
  // (after its behaviours' OnDestroy, before its handle goes).
  virtual void BeforeRelease() {}

 private:
  friend struct detail::Lifecycle;
  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;
};

namespace detail {
template <class T>
concept OwnRegisteredComponent = std::is_base_of_v<Component, T> && requires { typename T::Self; } &&
                                 std::is_same_v<typename T::Self, std::remove_cv_t<T>>;
}  // namespace detail

template <class T>
T* detail::ComponentAs(Component* c) {
  if constexpr (OwnRegisteredComponent<T>) {
    return c->GetType().IsA(std::remove_cv_t<T>::StaticType()) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

template <class T>
T* detail::FindComponent(const GameObject* object) {
  for (Component* c : ComponentsOf(object))
    if (T* t = ComponentAs<T>(c)) return t;
  return nullptr;
}

template <class T>
void detail::FindComponents(const GameObject* object, std::vector<T*>& out) {
  out.clear();
  for (Component* c : ComponentsOf(object))
    if (T* t = ComponentAs<T>(c)) out.push_back(t);
}

}  // namespace engine
