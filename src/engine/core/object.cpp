/*
 * Destroys objects and makes deep copies of them, with Lifecycle doing the world's bookkeeping.
 * Destroy only queues a Ref with a due time, while DestroyImmediate acts within the call. A copy
 * is made in passes: CloneTree builds the tree and notes which original became which copy,
 * references are then remapped through those notes, the root is posed, and activation comes last.
 */
#include "engine/core/object.h"

#include <unordered_map>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine {

using detail::Lifecycle;

Object::~Object() = default;

void Object::Destroy(Object* object, float delay) {
  if (!object || Lifecycle::Dying(object) || Lifecycle::Foreign(object, "Destroy")) return;
  detail::WorldState& s = Lifecycle::State();
  // Without a positive delay the due time is minus infinity, which any clock value has passed. A
  // delay of 0.1f counts as the double 0.1, so at time 2.0 it falls due at 2.1.
  const double due = delay > 0 ? s.time.time + detail::DecimalDouble(delay) : -detail::kInfinity;
  s.destroyQueue.push_back({Ref<Object>(object), due});
}

void Object::DestroyImmediate(Object* object) { Lifecycle::DestroyNow(object); }

void Object::DontDestroyOnLoad(Object* object) {
  if (!object || Lifecycle::Dying(object) || Lifecycle::Foreign(object, "DontDestroyOnLoad")) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  if (!go) return;
  if (go->transform()->parent()) {
    Debug::LogWarning("DontDestroyOnLoad only works for root objects ('" + go->name() + "')");
    return;
  }
  World& world = World::Current();
  world.MoveGameObjectToScene(go, world.persistentScene());
}

namespace {

class TreeRemapper final : public RefRemapper {
 public:
  Object* Map(Object* original) const override {
    auto it = copies.find(original);
    // An object outside the copied tree maps to itself, so references to it are kept.
    return it == copies.end() ? original : it->second;
  }
  std::unordered_map<Object*, Object*> copies;
};

// Copies one object and its subtree, without activating anything.
GameObject* CloneTree(const GameObject* source, Transform* parent, TreeRemapper& remap,
                      std::vector<std::pair<const Component*, Component*>>& components) {
  GameObject* copy = Lifecycle::NewGameObject(source->name(), parent);
  copy->SetTag(source->tag());
  copy->SetLayer(source->layer());
  copy->isStatic = source->isStatic;
  Transform* from = source->transform();
  Transform* to = copy->transform();
  to->SetLocalPositionAndRotation(from->localPosition(), from->localRotation());
  to->SetLocalScale(from->localScale());
  remap.copies[const_cast<GameObject*>(source)] = copy;
  remap.copies[from] = to;

  // Starts at 1 because the transform has already been copied by hand above.
  for (int i = 1; i < source->componentCount(); ++i) {
    const Component* original = source->GetComponentAt(i);
    const TypeInfo& type = original->GetType();
    if (!type.create) {
      Debug::LogError("Instantiate: a " + type.name + " cannot be copied (no public default constructor)");
      continue;
    }
    void* raw = type.create();
    auto* component = static_cast<Component*>(type.UpcastTo(raw, TypeOf<Component>()));
    // Copy works on the addresses of the complete objects. The dynamic_cast to void finds the
    // original's, which its Component pointer need not equal.
    type.fields->Copy(dynamic_cast<const void*>(original), raw);
    Lifecycle::Attach(copy, component, type, false);
    remap.copies[const_cast<Component*>(original)] = component;
    components.emplace_back(original, component);
  }
  // Inactive until its flags are applied by the caller's activation pass.
  Lifecycle::SetActiveSelfQuiet(copy, source->activeSelf());
  for (int i = 0; i < from->childCount(); ++i)
    CloneTree(from->GetChild(i)->gameObject(), to, remap, components);
  return copy;
}

}  // namespace

Object* detail::InstantiateObject(const Object* original, Transform* parent, const Vector3* position,
                                  const Quaternion* rotation, bool worldPositionStays) {
  if (!original || Lifecycle::Dying(original)) {
    Debug::LogError("Instantiate: the object to copy is null or destroyed");
    return nullptr;
  }
  const GameObject* sourceRoot = dynamic_cast<const GameObject*>(original);
  const Component* sourceComponent = nullptr;
  if (!sourceRoot) {
    sourceComponent = dynamic_cast<const Component*>(original);
    if (!sourceComponent) {
      Debug::LogError("Instantiate: only GameObjects and components can be copied");
      return nullptr;
    }
    sourceRoot = sourceComponent->gameObject();
  }
  const Transform* from = sourceRoot->transform();
  const Vector3 worldPosition = from->position();
  const Quaternion worldRotation = from->rotation();
  const Vector3 worldScale = from->lossyScale();

  TreeRemapper remap;
  std::vector<std::pair<const Component*, Component*>> components;
  GameObject* copy = CloneTree(sourceRoot, parent, remap, components);
  // Waits until the whole tree exists, because a reference may point to an object that CloneTree
  // reaches later, such as a child of the component's own object.
  for (auto& [source, component] : components)
    component->GetType().fields->RemapRefs(dynamic_cast<void*>(component), remap);

  Transform* to = copy->transform();
  // A caller that gives position must give rotation too. When no branch applies, the local pose
  // copied by CloneTree stands.
  if (position) {
    to->SetPositionAndRotation(*position, *rotation);
  } else if (!parent) {
    to->SetPositionAndRotation(worldPosition, worldRotation);
  } else if (worldPositionStays) {
    to->SetPositionAndRotation(worldPosition, worldRotation);
    const Vector3 parentScale = parent->lossyScale();
    // A world scale of 2 under a parent scale of 4 needs a local scale of 0.5. An axis where the
    // parent's scale is 0 gets 0, not an infinity.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    to->SetLocalScale({div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                       div(worldScale.z, parentScale.z)});
  }

  // Comes last so that components wake with their references remapped and the pose final.
  Lifecycle::PropagateActive(copy);
  if (!sourceComponent) return copy;
  Object* mapped = remap.Map(const_cast<Component*>(sourceComponent));
  // A component that could not be created has no entry in the map and comes back as itself; the
  // caller then gets null, never the original.
  return mapped != sourceComponent ? mapped : nullptr;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::Object)
