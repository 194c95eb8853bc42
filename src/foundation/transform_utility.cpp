#include "foundation/transform_utility.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"

namespace Korvane {

engine::Transform* TransformUtility::CreateTransform(std::string name) {
  return engine::GameObject::Create(std::move(name))->transform();
}

engine::Transform* TransformUtility::CreateTransform(std::string name, engine::Transform* parent) {
  // GameObject::Create(name, parent) would put the node at the parent's origin instead.
  engine::Transform* transform = CreateTransform(std::move(name));
  if (parent) transform->SetParent(parent, true);
  return transform;
}

}  // namespace Korvane
