#include "match/soldier_wiring.h"

#include <map>
#include <memory>
#include <string>

#include "combat/animator_event_actions.h"
#include "combat/gun_effects.h"
#include "combat/player_soldier.h"
#include "combat/surface_database.h"
#include "content/settings/settings_documents.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "match/dropped_ammo.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/game_rule_asset.h"

namespace Korvane {

namespace {

// The scene's manager is made and destroyed with each match scene; the soldier asks through
// this for whichever one stands now.
class SceneDroppedAmmo final : public Korvane::IDroppedAmmo {
 public:
  void RequestDropAmmo(engine::Vector3 position, std::int8_t observableTeam, int primaryClipAmount,
                       int secondaryClipAmount, int grenadeAmount) override {
    Korvane::DroppedAmmoManager* manager = Korvane::DroppedAmmoManager::instance();
    if (!manager) return;
    auto count = [](int n) { return static_cast<std::uint32_t>(n < 0 ? 0 : n); };
    manager->RequestDropAmmo(position, static_cast<std::uint8_t>(observableTeam), count(primaryClipAmount),
                             count(secondaryClipAmount), count(grenadeAmount));
  }
};

struct SoldierHooks {
  SceneDroppedAmmo droppedAmmo;
  Korvane::SoldierAnimatorEventActions eventActions;
  Korvane::GunEffects gunEffects;
};
engine::WorldLocal<SoldierHooks> hooks;

// Each rule asset is read once; one that is not there is looked for again next time, as its
// bundle may open later.
engine::WorldLocal<std::map<std::string, std::shared_ptr<const Korvane::GameRule>>> phoneRules;

std::shared_ptr<const Korvane::GameRule> PhoneRuleOf(std::uint8_t gameModeIndex) {
  const Korvane::KorvaneGameSettings* settings = Korvane::KorvaneGameSettings::instance();
  const std::string mode = "The rule of game mode " + std::to_string(gameModeIndex);
  if (!settings || gameModeIndex >= settings->gameModeSettings.size()) {
    // The game server plays a mode this phone's settings lack: the phone's content is not
    // the game server's.
    engine::Debug::LogError(mode + ": the game settings have " +
                            std::to_string(settings ? settings->gameModeSettings.size() : 0) + " modes");
    return nullptr;
  }
  const Korvane::GameModeSetting& entry = settings->gameModeSettings[gameModeIndex];
  if (entry.gameRule.empty()) return nullptr;
  const std::string source = entry.gameRule.assetName + "@" + entry.gameRule.bundleName;
  auto& read = phoneRules.Get();
  if (auto it = read.find(source); it != read.end()) return it->second;
  std::string error;
  std::shared_ptr<const Korvane::GameRule> rule = Korvane::LoadGameModeRule(entry, error);
  if (!rule) {
    engine::Debug::LogError(mode + ": " + error);
    return nullptr;
  }
  read[source] = rule;
  return rule;
}

}  // namespace

void InstallSoldierHooks(bool showsEffects) {
  SoldierHooks& mine = hooks.Get();
  Korvane::SetDroppedAmmo(&mine.droppedAmmo);
  Korvane::ICharacterAnimatorEventActions::Install(&mine.eventActions);
  Korvane::SetWeaponEffects(showsEffects ? &mine.gunEffects : nullptr);
  // The feet sound from the content's footstep sets.
  Korvane::SurfaceDatabase::ServeFootsteps();
}

void InstallPhoneRuleProvider() { Korvane::GameManager::SetRuleProvider(PhoneRuleOf); }

}  // namespace Korvane
