/*
 * Checks unit templates and hands the accepted ones to the spawnable prefab manager. A prefab
 * already in memory is checked and registered directly; a document is first parsed and
 * instantiated into a sleeping scene, then its single root goes through the caller's check.
 * Separately, a hook can be installed that applies the motor's own check to templates the prefab
 * manager is given by scenes.
 */
#include "ai/ai_unit_templates.h"

#include <vector>

#include "ai/ai_unit.h"
#include "ai/ai_unit_health.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/scene/scene_document.h"

namespace Korvane {

// Reports the first failure found. The motor comes early because its CheckTemplate is called last.
// Each message already names the template, so callers add only the refusal.
std::string CheckAIUnitTemplate(const std::string& id, const engine::GameObject* prefab) {
  const std::string named = "AI unit template \"" + id + "\"";
  if (!prefab) return named + " does not exist";
  const AIUnitMotor* motor = prefab->GetComponent<AIUnitMotor>();
  if (!motor) return named + " has no AI unit motor";
  if (!prefab->GetComponent<engine::NavAgent>()) return named + " has no navigation agent";
  if (!prefab->GetComponent<AIUnitHealth>()) return named + " has no AI unit health";
  if (std::string missing = motor->CheckTemplate(); !missing.empty()) return named + " " + missing;
  return {};
}

bool RegisterAIUnitTemplate(const std::string& id, engine::GameObject* prefab) {
  const std::string error = CheckAIUnitTemplate(id, prefab);
  if (!error.empty()) {
    engine::Debug::LogError(error + ": refused");
    return false;
  }
  SpawnablePrefabManager::AddSpawnablePrefab(id, prefab);
  return true;
}

bool LoadUnitTemplate(const std::string& kind, const std::string& id, std::string_view documentText,
                      const std::string& source, const std::function<std::string(const engine::GameObject*)>& check) {
  const std::string named = kind + " \"" + id + "\"";
  engine::SceneDocument document;
  if (!document.Parse(documentText, source)) {
    engine::Debug::LogError(named + " (" + source + ") does not read: refused");
    return false;
  }
  engine::Scene sleeping = engine::World::Current().CreateScene("Templates " + id, {}, -1, false);
  document.Instantiate(sleeping);
  std::vector<engine::GameObject*> roots;
  sleeping.GetRootGameObjects(roots);
  // Both an empty document and one with several roots are refused. The roots were collected into a
  // separate list, so destroying them does not disturb the loop.
  if (roots.size() != 1) {
    engine::Debug::LogError(named + " (" + source + ") must hold one root object: refused");
    for (engine::GameObject* root : roots) engine::Object::DestroyImmediate(root);
    return false;
  }
  // The check's text must name the template itself, as the kind and id are not put in front here.
  if (const std::string error = check(roots[0]); !error.empty()) {
    engine::Debug::LogError(error + ": refused");
    engine::Object::DestroyImmediate(roots[0]);
    return false;
  }
  // The accepted root is the registered template itself, so it stays alive in the sleeping scene.
  SpawnablePrefabManager::AddSpawnablePrefab(id, roots[0]);
  return true;
}

void InstallSceneUnitTemplateCheck() {
  SpawnablePrefabManager::SetTemplateCheck([](const std::string& id, const engine::GameObject& prefab) -> std::string {
    const AIUnitMotor* motor = prefab.GetComponent<AIUnitMotor>();
    // Prefabs without a motor are not computer-driven units and pass with an empty answer.
    if (!motor) return {};
    const std::string missing = motor->CheckTemplate();
    return missing.empty() ? missing : "AI unit template \"" + id + "\" " + missing;
  });
}

bool LoadAIUnitTemplate(const std::string& id, std::string_view documentText, const std::string& source) {
  return LoadUnitTemplate("AI unit template", id, documentText, source,
                          [&id](const engine::GameObject* prefab) { return CheckAIUnitTemplate(id, prefab); });
}

}  // namespace Korvane
