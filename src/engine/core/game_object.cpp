/*
 * Creates scene objects, changes their own state and searches the scenes for them, and leaves the
 * work that can run component hooks to Lifecycle. Creation has two steps: NewGameObject builds and
 * links the object while it is still inactive, then PropagateActive switches it on if its
 * surroundings allow that. The searches over scenes take ordinary loaded scenes first and the
 * persistent one last. The visitors at the end start from one object instead and go down or up
 * from it. A visitor ends its walk by returning true.
 */
#include "engine/core/game_object.h"

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

using detail::Lifecycle;

GameObject::GameObject(std::string name) { SetName(std::move(name)); }

GameObject* GameObject::Create(std::string name) { return Create(std::move(name), nullptr); }

GameObject* GameObject::Create(std::string name, Transform* parent) {
  GameObject* go = Lifecycle::NewGameObject(std::move(name), parent);
  Lifecycle::PropagateActive(go);
  return go;
}

GameObject* GameObject::Create(std::string name, Scene scene) {
  if (!scene.IsValid()) {
    Debug::LogError("GameObject::Create: no such scene; the object goes to the active scene");
    return Create(std::move(name));
  }
  GameObject* go = Lifecycle::NewGameObject(std::move(name), nullptr, scene.handle());
  Lifecycle::PropagateActive(go);
  return go;
}

Scene GameObject::scene() const { return Scene(sceneHandle_); }

// The old layer stays in place on a refused value: SetLayer(32) logs and leaves layer_ as it was.
void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Debug::LogError("A layer must be between 0 and 31 (got " + std::to_string(layer) + ")");
    return;
  }
  layer_ = layer;
}

// This changes only the object's own flag. Under an inactive parent PropagateActive finds the same
// result as before, so no hook runs until the parent is switched on.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Lifecycle::PropagateActive(this);
}

void GameObject::Attach(Component* component, const TypeInfo& type) { Lifecycle::Attach(this, component, type, true); }

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* type = TypeRegistry::Find(typeName);
  // The null test must come first, since the other tests read through the pointer. Transform is
  // refused because each object gets its one Transform at creation.
  if (!type || !type->IsSubclassOf(TypeOf<Component>()) || type == &TypeOf<Transform>() || !type->create) {
    Debug::LogError("AddComponent: \"" + std::string(typeName) + "\" is not a component type that can be added");
    return nullptr;
  }
  void* object = type->create();
  // create() returns an untyped pointer to the full object. UpcastTo finds the Component part
  // inside it, which need not lie at the same address when the type has several bases.
  auto* component = static_cast<Component*>(type->UpcastTo(object, TypeOf<Component>()));
  Attach(component, *type);
  return component;
}

Component* GameObject::GetComponentAt(int index) const {
  return index >= 0 && index < componentCount() ? components_[index] : nullptr;
}

void GameObject::VisitAll(bool includeInactive, detail::FunctionRef<bool(GameObject*)> visit) {
  detail::WorldState& s = Lifecycle::State();
  auto walk = [&](auto& self, Transform* t) -> bool {
    GameObject* go = t->gameObject();
    // Returning false here drops the whole subtree but lets the walk go on with the next sibling.
    if (!includeInactive && !go->activeInHierarchy_) return false;
    if (visit(go)) return true;
    for (Transform* child : t->children_)
      if (self(self, child)) return true;
    return false;
  };
  // Loaded scenes in order, the persistent scene last.
  for (int pass = 0; pass < 2; ++pass)
    for (detail::SceneData& scene : s.scenes) {
      // The persistent scene gives true != false in pass 0 and is skipped, then true != true in
      // pass 1 and is visited. Other scenes go the opposite way.
      if ((scene.handle == s.persistentScene) != (pass == 1) || !scene.isLoaded) continue;
      for (Transform* root : scene.roots)
        if (walk(walk, root)) return;
    }
}

GameObject* GameObject::Find(std::string_view name) {
  GameObject* found = nullptr;
  if (name.find('/') == std::string_view::npos) {
    VisitAll(false, [&](GameObject* go) {
      if (go->name() != name) return false;
      found = go;
      return true;
    });
    return found;
  }
  // front() is valid because a name that gets this far holds at least one '/'.
  if (name.front() == '/') name.remove_prefix(1);
  const std::size_t slash = name.find('/');
  const std::string_view rootName = name.substr(0, slash);
  // "A/B/C" gives the root name "A" and the rest "B/C".
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  detail::WorldState& s = Lifecycle::State();
  for (int pass = 0; pass < 2 && !found; ++pass)
    for (detail::SceneData& scene : s.scenes) {
      if ((scene.handle == s.persistentScene) != (pass == 1) || !scene.isLoaded) continue;
      for (Transform* root : scene.roots) {
        if (root->gameObject()->name() != rootName) continue;
        Transform* t = root->Find(rest);
        // Roots may share a name, so a missing or inactive target moves the search on to the next
        // root instead of ending it.
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
      }
    }
  return nullptr;
}

// This is the object's live list, not a copy: a visitor must not add or remove components while
// the loops below run over it.
const std::vector<Component*>& detail::ComponentsOf(const GameObject* object) { return object->components_; }

void detail::VisitInChildren(const GameObject* object, bool includeInactive, FunctionRef<bool(Component*)> visit) {
  auto walk = [&](auto& self, const GameObject* go) -> bool {
    if (!includeInactive && !go->activeInHierarchy()) return false;
    for (Component* c : ComponentsOf(go))
      if (visit(c)) return true;
    const Transform* t = go->transform();
    for (int i = 0; i < t->childCount(); ++i)
      if (self(self, t->GetChild(i)->gameObject())) return true;
    return false;
  };
  walk(walk, object);
}

void detail::VisitInParents(const GameObject* object, bool includeInactive, FunctionRef<bool(Component*)> visit) {
  for (const Transform* t = object->transform(); t; t = t->parent()) {
    const GameObject* go = t->gameObject();
    // The walk goes on upward past an inactive object, because its parent can still be active.
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (Component* c : ComponentsOf(go))
      if (visit(c)) return;
  }
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::GameObject)
