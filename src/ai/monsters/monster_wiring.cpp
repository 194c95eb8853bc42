/*
 * Reads the zombie skill set and the boss template out of their asset bundles and registers them.
 * The two Install functions taking an error string do the work and report failure to the caller.
 * The phone variants subscribe handlers that call them on scene load, once the bundle is open and
 * while the content is still unregistered.
 */
#include "ai/monsters/monster_wiring.h"

#include <memory>

#include "ai/ai_target_detector.h"
#include "ai/monsters/giant_boss_spawner.h"
#include "ai/monsters/zombie_commander.h"
#include "ai/monsters/zombie_controller.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"

namespace Korvane {

namespace {

// Two flags, because the watchers are installed independently of each other.
engine::WorldLocal<bool> phoneWatching;
engine::WorldLocal<bool> phoneWatchingBosses;

void OnPhoneSceneLoadedForBosses(engine::Scene, engine::LoadSceneMode) {
  // A registered template ends the work here, so later scene loads cost only this lookup.
  if (Korvane::SpawnablePrefabManager::GetSpawnablePrefab(GiantBossAsset)) return;
  std::string why;
  // A bundle that is not open yet is no error: the handler returns silently and tries again at the
  // next scene load.
  if (!AssetBundles::AssetBundleManager::GetLoadedAssetBundle(BossBundle, why)) return;
  std::string error;
  // A failure is logged and the game goes on. Nothing was registered, so the next scene load tries
  // again.
  if (!InstallBossTemplates(error)) engine::Debug::LogError("korvane: " + error);
}

void OnPhoneSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  if (Korvane::FindZombieSkillTriggerConditions(ZombieSkillSetName)) return;
  std::string why;
  if (!AssetBundles::AssetBundleManager::GetLoadedAssetBundle(ZombieBundle, why)) return;
  std::string error;
  if (!InstallZombieSkills(error)) engine::Debug::LogError("korvane: zombie skills: " + error);
}

}  // namespace

bool InstallZombieSkills(std::string& error) {
  const std::string source = std::string(ZombieSkillsAsset) + "@" + ZombieBundle;
  const auto text = AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>(ZombieBundle, ZombieSkillsAsset);
  if (!text) {
    error = "no " + source;
    return false;
  }
  Korvane::ZombieSkillTriggerConditions skills;
  const auto errors = Korvane::LoadZombieSkillTriggerConditions(source, text->text, skills);
  if (!errors.empty()) {
    // Only the first error is passed on, but a single one is enough to keep the whole set from
    // being registered.
    error = errors.front().ToString();
    return false;
  }
  // Must use the name that OnPhoneSceneLoaded looks up, or the set would be read again at every
  // scene load.
  Korvane::RegisterZombieSkillTriggerConditions(ZombieSkillSetName, skills);
  return true;
}

bool InstallBossTemplates(std::string& error) {
  const std::string source = std::string(GiantBossAsset) + "@" + BossBundle;
  const auto text = AssetBundles::AssetBundleManager::LoadAsset<engine::TextAsset>(BossBundle, GiantBossAsset);
  if (!text) {
    error = "no boss template " + source;
    return false;
  }
  // The asset name doubles as the template id, which is also the key the scene handler checks.
  if (!Korvane::LoadGiantBossTemplate(GiantBossAsset, text->text, source)) {
    error = "boss template " + source + " refused";
    return false;
  }
  return true;
}

}  // namespace Korvane

namespace Korvane {

void InstallPhoneZombieSkills() {
  bool& watching = phoneWatching.Get();
  if (watching) return;
  // Without this flag a second call would add the handler again, and it would run twice for each
  // scene load.
  watching = true;
  engine::SceneManager::sceneLoaded() += OnPhoneSceneLoaded;
}

void InstallPhoneBossTemplates() {
  bool& watching = phoneWatchingBosses.Get();
  if (watching) return;
  watching = true;
  engine::SceneManager::sceneLoaded() += OnPhoneSceneLoadedForBosses;
}

}  // namespace Korvane
