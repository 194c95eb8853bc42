/*
 * Reads the zombies' skill document out of its bundle and registers the parsed set under the name
 * their commander asks for. A game server calls the loader directly and gets the failure text
 * back; a phone subscribes a scene handler that runs the same loader on scene loads until the set
 * is found.
 */
#include "monster_wiring.h"

#include <memory>

#include "ai/ai_target_detector.h"
#include "ai/monsters/zombie_commander.h"
#include "ai/monsters/zombie_controller.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/scene/scene_manager.h"

namespace korvane {

namespace {

engine::WorldLocal<bool> phoneWatching;

void OnPhoneSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // The handler stays subscribed, so this lookup turns later scene loads into no-ops once the set
  // is registered.
  if (Korvane::FindZombieSkillTriggerConditions(ZombieSkillSetName)) return;
  std::string why;
  // A bundle that is not open yet is no error here: `why` is dropped and the next scene load tries
  // again.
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
    // Only the first problem is reported, though the reader may return several.
    error = errors.front().ToString();
    return false;
  }
  Korvane::RegisterZombieSkillTriggerConditions(ZombieSkillSetName, skills);
  return true;
}

}  // namespace korvane

namespace korvane {

void InstallPhoneZombieSkills() {
  bool& watching = phoneWatching.Get();
  // A second subscription would run the handler twice per scene load.
  if (watching) return;
  watching = true;
  engine::SceneManager::sceneLoaded() += OnPhoneSceneLoaded;
}

}  // namespace korvane
