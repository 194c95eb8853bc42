#pragma once
// Two soldiers of the armed test template in a team deathmatch over the in-process
// transport: the loadout's rifle is mounted on every process from the game's bundles, and
// the shooter presses the game's own fire button through the scripted input. A test that
// dresses the match scene or wires each world before the match starts overrides Dress and
// Wire.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "character/animation/animator_info_bake.h"
#include "ai/soldiers/soldier_content.h"
#include "character/equipment/equipment_support.h"
#include "character/equipment/player_inventory.h"
#include "character/player/player_input.h"
#include "combat/character_weapon.h"
#include "combat/player_health.h"
#include "combat/player_shooting.h"
#include "combat/player_soldier.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/template_sources.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/scene_document.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/pvp_game_rule.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "match/score_data.h"
#include "match/soldier_equipment.h"
#include "match/team_based_game_rule.h"
#include "combat/install.h"

namespace match_test {

using Korvane::GameState;
using Korvane::PlayerSoldier;

inline constexpr std::uint32_t kRifle = 200;  // the loadout's automatic rifle of data/
inline constexpr float kRange = 12;           // between the two soldiers

// A file of data/ as the bundle build packs it (templates it places, variants made).
inline std::string ReadData(const std::string& relative) {
  return engine::ReadContentDocument(KORVANE_DATA_DIR, std::filesystem::path(KORVANE_DATA_DIR) / relative).text;
}

class SoldierFight : public ::testing::Test {
 protected:
  // In each world's match scene, before the server starts.
  virtual void Dress(int, engine::GameObject&) {}
  // In each world, once the content is installed.
  virtual void Wire(int) {}
  // The soldiers' template, under data/.
  virtual const char* Template() const { return "match/TestSoldier.prefab"; }
  // What a client's soldier wears and carries besides the rifle.
  virtual void Outfit(int, Korvane::PlayerInventoryData&) {}

  static constexpr int kServer = match_test::MatchWorlds::kServer;
  static constexpr int kShooter = 1;
  static constexpr int kTarget = 2;

  void SetUp() override {
    // The template names its parts only in content.
    Korvane::combat::RegisterTypes();
    Korvane::PlayerProperties::StaticType();
    Korvane::PlayerSoldierEquipment::StaticType();
    ASSERT_TRUE(player_.Parse(ReadData(Template()), Template()));
    m_ = std::make_unique<match_test::MatchWorlds>(2, &player_, [this](int world, engine::GameObject& match) { Dress(world, match); });

    site_ = std::filesystem::temp_directory_path() / ("korvane-soldier-fight-" + std::to_string(::getpid()));
    // The bundles of data/, their controllers baked as the content build does.
    const auto site = soldier_test::PackDataFolders(site_, {"character/weapons", "character/animators", "match"});
    ASSERT_FALSE(site.empty());
    for (int w : {kServer, kShooter, kTarget}) {
      m_->In(w, [&] {
        equipment_test::DataContent().Install();
        // As the game's network manager does on every process.
        Korvane::InstallPlayerShooting();
        Wire(w);
        engine::StreamingAssets::SetPath(site.parent_path().string());
        AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
        AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
      });
      auto init = m_->In(w, [] { return AssetBundles::AssetBundleManager::Initialize(); });
      ASSERT_TRUE(m_->d.RunUntil([&] { return init->isDone(); }, 600));
      for (const char* bundle : {"character/animators", "character/weapons", "match"}) {
        auto open = m_->In(w, [&] { return AssetBundles::AssetBundleManager::LoadAssetBundle(bundle); });
        ASSERT_TRUE(m_->d.RunUntil([&] { return open->isDone(); }, 600));
        ASSERT_FALSE(open->isError()) << bundle;
      }
    }
    // The test mode's rule names its items and medals in the content; two soldiers fight
    // here alone, without the mode's fill-ins.
    std::string error;
    m_->In(kServer, [&] {
      rule_ = Korvane::LoadGameRuleAsset(ReadData("match/PvpTestMatchRule.json"), "PvpTestMatchRule.json", &error);
    });
    ASSERT_TRUE(rule_) << error;
    if (auto* pvp = dynamic_cast<Korvane::PvpGameRule*>(rule_.get())) pvp->enableSpawningFakePlayer = false;
    // The shooter presses the game's own fire button through the scripted input.
    m_->In(kShooter, [&] {
      input_ = std::make_shared<engine::ScriptedInputSource>();
      engine::Input::SetSource(input_);
      engine::GameObject::Create("TouchInput")->AddComponent<Korvane::PlayerInputReceiver>();
    });

    m_->StartServer(rule_);
    for (int client : {kShooter, kTarget}) {
      m_->Join(client, client == kShooter ? "alpha" : "bravo");
      m_->In(client, [&] {
        auto& loadout = m_->NetManager(client)->request.inventory;
        loadout = {};
        loadout.primaryWeapon.weapon = equipment_test::DataItem<Korvane::GenericWeaponItem>(kRifle);
        Outfit(client, loadout);
      });
    }
    for (int client : {kShooter, kTarget})
      m_->In(client, [&] { Korvane::CharacterHealth::RegisterHandlers(m_->NetManager(client)->client()); });
    ASSERT_TRUE(m_->d.RunUntil([&] { return m_->State(kServer) == GameState::Playing; }, 600));
    ASSERT_TRUE(m_->d.RunUntil(
        [&] {
          for (int w : {kServer, kShooter, kTarget})
            for (const char* name : {"alpha", "bravo"})
              if (!Gun(w, name)) return false;
          return true;
        },
        600))
        << "every process mounts both players' rifles";
    // Every soldier template of the match is driven by its owner.
    TakeTheForwardedKeyframes();
  }

  void TearDown() override {
    if (m_)
      for (int w : {kServer, kShooter, kTarget}) m_->In(w, [] { engine::Input::SetSource(nullptr); });
    m_.reset();
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  // The phones take the keyframes the server forwards from the other soldiers' owners (as
  // the game's network manager does).
  void TakeTheForwardedKeyframes() {
    for (int client : {kShooter, kTarget})
      m_->In(client, [&] {
        QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(m_->NetManager(client)->client()->connection());
      });
  }

  PlayerSoldier* Soldier(int world, const std::string& name) {
    auto* props = m_->Props(world, name);
    return props ? m_->In(world, [&] { return props->GetComponent<PlayerSoldier>(); }) : nullptr;
  }
  Korvane::CharacterWeapon* Gun(int world, const std::string& name) {
    PlayerSoldier* soldier = Soldier(world, name);
    return soldier ? m_->In(world, [&] { return Korvane::CurrentWeaponOf(*soldier); }) : nullptr;
  }
  std::uint32_t Kills(int world, const std::string& name) {
    auto* props = m_->Props(world, name);
    return props && props->hasScoreData() ? props->scoreData()->killCount : 0;
  }
  // Both soldiers stand where the test puts them on every process: the shooter at the origin
  // looking down +z at the target's chest.
  void FaceOff() {
    for (int w : {kServer, kShooter, kTarget}) {
      m_->In(w, [&] {
        PlayerSoldier* shooter = Soldier(w, "alpha");
        PlayerSoldier* target = Soldier(w, "bravo");
        shooter->transform()->SetPosition({0, 0, 0});
        target->transform()->SetPosition({0, 0, range_});
        shooter->faceDirection = {0, 0, 1};
        shooter->aimTarget = {0, 1.25f, range_};
      });
    }
  }

  // Once the target is no longer protected after its spawn, the shooter holds fire, facing
  // it, while `until` is false (at most `frames` frames); whether it came true.
  bool HoldFire(const std::function<bool()>& until, int frames = 600) {
    if (!m_->d.RunUntil(
            [&] { return m_->In(kServer, [&] { return !Soldier(kServer, "bravo")->playerHealth()->isInvulnerable(); }); },
            600))
      return false;
    FaceOff();
    m_->In(kShooter, [&] { input_->PressButton("Shoot"); });
    const bool done = m_->d.RunUntil(
        [&] {
          FaceOff();
          return until();
        },
        frames);
    m_->In(kShooter, [&] { input_->ReleaseButton("Shoot"); });
    return done;
  }
  bool HoldFireUntilTheTargetDies() {
    return HoldFire([&] { return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->isDead; }); });
  }

  float range_ = kRange;  // where FaceOff puts the target
  engine::SceneDocument player_;
  std::shared_ptr<Korvane::GameRule> rule_;
  std::unique_ptr<match_test::MatchWorlds> m_;
  std::shared_ptr<engine::ScriptedInputSource> input_;
  std::filesystem::path site_;
};

}  // namespace match_test
