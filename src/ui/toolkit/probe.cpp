/*
 * Resolves an object path to a game object and gathers what its components and their parents say
 * about how it shows. Find walks the roots collected by Roots, and the path form of Read passes
 * its result to the object form, where null yields the default reading.
 */
#include "ui/toolkit/probe.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace Korvane::UI {

// "/Dialogs/Error/Text" loses its leading slash and splits into the root "Dialogs" and the rest
// "Error/Text".
engine::GameObject* UIProbe::Find(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  const auto slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  std::vector<engine::GameObject*> roots;
  Roots(roots);
  // A root of the right name that lacks the rest doesn't end the search; the next root of that
  // name is tried.
  for (engine::GameObject* root : roots) {
    if (root->name() != rootName) continue;
    if (engine::Transform* found = root->transform()->Find(rest)) return found->gameObject();
  }
  return nullptr;
}

void UIProbe::Roots(std::vector<engine::GameObject*>& out) {
  out.clear();
  engine::World& world = engine::World::Current();
  std::vector<engine::GameObject*> roots;
  // Runs one step past the scene count to add the persistent scene last: with two scenes, index 2
  // stands for it.
  for (int i = 0; i <= world.sceneCount(); ++i) {
    const engine::Scene scene = i < world.sceneCount() ? world.GetSceneAt(i) : world.persistentScene();
    // A scene that is not loaded holds sleeping objects, a bundle's templates among them: a
    // path names what was made from a template, never the template itself.
    if (!scene.isLoaded()) continue;
    scene.GetRootGameObjects(roots);
    out.insert(out.end(), roots.begin(), roots.end());
  }
}

UIProbeReading UIProbe::Read(std::string_view path) { return Read(Find(path)); }

UIProbeReading UIProbe::Read(const engine::GameObject* object) {
  UIProbeReading r;
  if (!object) return r;
  r.found = true;
  r.active = object->activeInHierarchy();
  float alpha = 1;
  // An image's opacity takes precedence over a text's; with neither it starts at 1.
  if (const auto* image = object->GetComponent<engine::Image>()) {
    alpha = image->color.a;
    r.sprite = image->sprite;
  } else if (const auto* text = object->GetComponent<engine::Text>()) {
    alpha = text->color.a;
  }
  if (const auto* text = object->GetComponent<engine::Text>()) r.text = text->text;
  bool groupsInteractable = true;
  // Starts at the object itself. An image at 0.8 under two groups at 0.5 reads 0.2.
  for (const engine::Transform* t = object->transform(); t; t = t->parent()) {
    if (const auto* group = t->gameObject()->GetComponent<engine::CanvasGroup>()) {
      alpha *= group->alpha();
      groupsInteractable = groupsInteractable && group->interactable;
    }
  }
  r.alpha = alpha;
  if (const auto* button = object->GetComponent<engine::Button>())
    r.interactable = button->interactable && groupsInteractable;
  return r;
}

}  // namespace Korvane::UI
