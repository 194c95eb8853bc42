#pragma once
// A phone on the whole road of a match: the game process of MatchPlayer with, in the same
// world, the client's master session (the accounts client, its security and the game's
// facade). It signs in as a guest through the facade's sign-in chain, asks to match, and
// the master's room access (5510) reaches the room connector in its scene as on a phone.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "character/player/player_input.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/client_event_listener.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/master_server_info.h"
#include "client/session/match_session_hooks.h"
#include "client/session/room_connectors.h"
#include "client/startup/initialization.h"
#include "client/startup/startup_scenes.h"
#include "combat/character_weapon.h"
#include "combat/player_health.h"
#include "combat/player_soldier.h"
#include "character/equipment/player_inventory.h"
#include "content/items/weapons.h"
#include "engine/net/network_client.h"
#include "match/dropped_ammo.h"
#include "match/team_based_game_rule.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/bundles/content_info.h"
#include "content/bundles/load_operations.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"
#include "masterserver/modules/hrx_auth_client.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/net/hrx.h"
#include "match_player.h"

namespace Korvane::Testing {

// What the session's listeners heard, in order.
struct RoadEvents : IClientEventListener, IClientMatchingEventListener {
  std::vector<std::string> events;
  std::optional<std::int32_t> matchingRoomId;
  void OnConnected() override { events.push_back("connected"); }
  void OnDisconnected() override { events.push_back("disconnected"); }
  void OnLogin() override { events.push_back("login"); }
  void OnRefreshMissionStates(const MissionStateList&) override { events.push_back("missions"); }
  void OnTryMatchingFailed() override { events.push_back("matching refused"); }
  void OnStartMatching(const MatchingRoomInfo& info) override {
    events.push_back("matching");
    matchingRoomId = info.matchingRoomID;
  }
  void OnStopMatching(bool success) override { events.push_back(success ? "matched" : "matching stopped"); }
  bool Heard(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
};

class RoadPlayer : public MatchPlayer {
 public:
  RoadPlayer(const ContentSet& content, const MatchScenes& table, const PlayerInventoryData& loadout)
      : MatchPlayer(content, table, loadout) {
    In([&] {
      Vessik::MasterServer::HrxAuthClient::Install();
      Vessik::MasterServer::HrxSecurity::Install(Vessik::MasterServer::SecuritySettings{});
      KorvaneGameManager::RegisterEventListener(&heard);
      KorvaneGameManager::RegisterMatchingEventListener(&heard);
      // The match scene reads the session's level and experience, as the client role wires it.
      InstallMatchSessionHooks();
      // A road's phone stays in the match scene once its game is over or gone, as a player who
      // leaves the results up: what the roads check comes after. The shipped client's way back
      // to the hub is the scripted clients' road.
      sceneLoaded_ = engine::SceneManager::sceneLoaded().Subscribe([](engine::Scene scene, engine::LoadSceneMode) {
        std::vector<engine::GameObject*> roots;
        scene.GetRootGameObjects(roots);
        for (engine::GameObject* root : roots) {
          std::vector<QeHrx::UnetRoomConnector*> connectors;
          root->GetComponentsInChildren(connectors, true);
          for (QeHrx::UnetRoomConnector* connector : connectors) {
            connector->disconnectedScene.clear();
            connector->connectionFailedScene.clear();
          }
        }
      });
    });
  }
  ~RoadPlayer() {
    In([&] {
      if (sceneLoaded_) engine::SceneManager::sceneLoaded().Unsubscribe(*sceneLoaded_);
      if (input_) engine::Input::SetSource(nullptr);
      KorvaneGameManager::UnregisterEventListener(&heard);
      KorvaneGameManager::UnregisterMatchingEventListener(&heard);
      if (!Vessik::MasterServer::Hrx::Exists()) return;
      const auto& connection = Vessik::MasterServer::Hrx::Connection();
      if (connection && (connection->IsConnected() || connection->IsConnecting())) connection->Disconnect();
    });
  }

  std::optional<engine::EventToken> sceneLoaded_;

  // Starts up as the client role does: the main menu's scene, whose start-up fetches the
  // bundles and the master-server list from the site behind `optionsAddress`.
  void StartUp(const std::string& optionsAddress) {
    In([&] {
      engine::Application::SetVersion("1.0");
      auto options = std::make_shared<InitializationOptions>();
      options->assetBundlesBaseDownloadPathContainerAddress = optionsAddress;
      InitializationOptions::SetBuiltIn(options);
      auto& scene = StartupSceneOptions::current();
      scene.loadFromStreamingAsset = false;
      scene.onFinalized = [this] { ++mainMenus; };
      // The start-up reads the manifest its site serves, in place of the built bundles' one.
      AssetBundles::AssetBundleManager::UnloadAssetBundle(AssetBundles::Utility::GetPlatformName(), true);
      AssetBundles::AssetBundleManagerBase::state().assetBundleManifest.reset();
      RegisterStartupScenes();
      engine::SceneManager::LoadScene("MainMenu");
    });
  }
  // Fetches a bundle the way the start-up's manager does, from where the start-up pointed it.
  std::shared_ptr<AssetBundles::ILoadAssetBundleOperation> FetchBundle(const std::string& name) {
    return In([&] { return AssetBundles::AssetBundleManager::LoadAssetBundle(name); });
  }
  // The menu's room connector, which the master's room access reaches.
  void AddRoomConnector() {
    In([] { engine::GameObject::Create("Menu")->AddComponent<KorvaneRoomConnector>(); });
  }
  // The first master of the list the start-up fetched; none when it holds none.
  std::optional<MasterServerInfo> ListedMaster() {
    return In([]() -> std::optional<MasterServerInfo> {
      const auto& list = KorvaneGameManager::state().masterServerList.masterServerInfos;
      if (list.empty()) return std::nullopt;
      return list.front();
    });
  }
  void ConnectToMaster(const MasterServerInfo& info) {
    In([&] { KorvaneGameManager::ConnectToMasterSrevrer(info); });
  }

  void ConnectToMaster(int port) {
    MasterServerInfo info;
    info.serverNameKey = "Loopback";
    info.address = "127.0.0.1";
    info.port = port;
    In([&] { KorvaneGameManager::ConnectToMasterSrevrer(info); });
  }
  bool ConnectedToMaster() {
    return In([] { return KorvaneGameManager::IsConnected(); });
  }
  // Registers a guest account; its token arrives in `guestToken`.
  void RegisterGuest(const std::string& username) {
    In([&] {
      EXPECT_TRUE(KorvaneGameManager::RegisterGuestAccount(
          username, [this](bool ok, const std::string& token, const OptionalText& error) {
            EXPECT_TRUE(ok) << error.value_or("");
            guestToken = token;
          }));
    });
  }
  // Signs in with the guest token; the chain's outcome arrives in `signedIn`.
  void SignIn() {
    In([&] {
      EXPECT_TRUE(KorvaneGameManager::GuestLogin(
          guestToken.value_or(""), [this](Vessik::Networking::ResponseStatus status,
                                          const Vessik::MasterServer::AccountInfoPacket* account,
                                          const std::optional<std::string>& error) {
            EXPECT_EQ(status, Vessik::Networking::ResponseStatus::Success) << error.value_or("");
            signedIn = account != nullptr && status == Vessik::Networking::ResponseStatus::Success;
          }));
    });
  }
  // From the next frame on the phone plays by script, as a player's thumbs would: it turns its
  // own soldier toward the nearest living enemy, aims at its chest and holds the fire button
  // while that enemy can be hurt (not in its protection after a spawn). It moves nothing but
  // its own soldier, and only through the fields its camera would set and the touch input.
  void Fight() { fighting_ = true; }
  // When set, the phone fights only the player of that name (else the nearest enemy).
  std::optional<std::string> target;
  // Whether a scripted phone taps the death panel's respawn at once when its soldier dies.
  bool respawns = true;
  // Whether the phone fires the first magazine at each life of its enemy over the enemy's
  // head: a life then outlasts a magazine, and the held fire on the empty one reloads.
  bool spendsAMagazineFirst = false;
  // Times its soldier's magazine, run dry, was filled again within one life.
  int reloads = 0;
  // The phone walks its own soldier to `point` with the move stick, as a thumb would, and
  // does not fire meanwhile; it stops within `near` metres.
  void WalkTo(engine::Vector3 point, float near = 0.2f) {
    fighting_ = true;
    walkTo_ = point;
    near_ = near;
  }

  // The packs of dropped ammunition this phone has, and whether it shows each.
  struct SeenPack {
    std::uint32_t netId = 0;
    engine::Vector3 position;
    bool shown = false;
  };
  std::vector<SeenPack> Packs() {
    return In([] {
      std::vector<SeenPack> packs;
      for (const auto& [netId, identity] : engine::ClientScene::objects()) {
        const engine::NetworkIdentity* object = identity.Get();
        const auto* pack = object ? object->GetComponent<DroppedAmmo>() : nullptr;
        if (!pack) continue;
        const engine::GameObject* content = pack->content.Get();
        packs.push_back({netId, pack->transform()->position(), content && content->activeSelf()});
      }
      return packs;
    });
  }
  // The ammunition this phone's soldier carries for its primary gun, beside the magazine.
  int PrimaryAmmo() {
    return In([] {
      PlayerSoldier* own = OwnSoldier();
      auto* inventory = own ? own->GetComponent<PlayerInventory>() : nullptr;
      if (!inventory) return -1;
      const AmmoItem* ammo = nullptr;
      DroppedAmmo::GetAmmoClipSize(inventory->GetWeaponWithAttachments(WeaponType::PrimaryWeapon), ammo);
      return ammo ? inventory->GetAmmoAmount(ammo) : -1;
    });
  }
  std::optional<engine::Vector3> OwnPosition() {
    return In([]() -> std::optional<engine::Vector3> {
      PlayerSoldier* own = OwnSoldier();
      if (!own) return std::nullopt;
      return own->GetPosition();
    });
  }

  // A frame; also listens for the match's end-of-match award once its game manager is there.
  void Step() {
    if (fighting_) Aim();
    MatchPlayer::Step();
    In([&] {
      GameManager* manager = GameManager::instance();
      if (!manager) watched_ = nullptr;
      if (!manager || manager == watched_) return;
      watched_ = manager;
      manager->onObtainGameEndReward.Subscribe(
          [this](std::uint32_t level, std::uint32_t experience0, std::uint32_t experience, CurrencyReward currency) {
            ++rewardEvents;
            awardedBefore = {level, experience0};
            awardedExperience = experience;
            awardedCoins = currency.CoinReward;
          });
    });
  }

  // The duration of the rule this phone's match took (from the phone's own mode table), -1
  // without one.
  std::int32_t RuleDuration() {
    return In([] {
      const GameManager* manager = GameManager::instance();
      GameRule* rule = manager ? manager->gameRule() : nullptr;
      return rule ? rule->GetGameDuration() : -1;
    });
  }
  // The team scores this phone's rule shows (team A's, then B's); none without teams.
  std::optional<std::pair<std::int16_t, std::int16_t>> TeamScores() {
    return In([]() -> std::optional<std::pair<std::int16_t, std::int16_t>> {
      const GameManager* manager = GameManager::instance();
      const auto* rule = manager ? dynamic_cast<const TeamBasedGameRule*>(manager->gameRule()) : nullptr;
      if (!rule) return std::nullopt;
      return std::make_pair(rule->GetTeamAScore(), rule->GetTeamBScore());
    });
  }

  bool MatchPvp(std::uint8_t gameModeIndex) {
    return In([&] { return KorvaneGameManager::StartPVPMatching(false, gameModeIndex); });
  }
  // Of the record the session holds.
  std::string Username() {
    return In([] { return PlayerDataManager::playerData().Username.value_or(""); });
  }
  ReadOnlyLevelingData Leveling() {
    return In([] { return PlayerDataManager::GetLevelingData(); });
  }
  ReadOnlyCurrencyData Currency() {
    return In([] { return PlayerDataManager::GetCurrencyData(); });
  }

  RoadEvents heard;
  std::optional<std::string> guestToken;
  std::optional<bool> signedIn;
  // Times the start-up reached the main menu.
  int mainMenus = 0;
  // The end-of-match award events (1001) this phone heard, and the last one's figures.
  int rewardEvents = 0;
  std::uint32_t awardedExperience = 0;
  // The award's figures from before the match: level, then experience.
  std::pair<std::uint32_t, std::uint32_t> awardedBefore{};
  std::uint32_t awardedCoins = 0;

 private:
  static constexpr float kChestHeight = 1.25f;
  // For the game server's respawn reaching the phone a little after it began.
  static constexpr float kProtectionMargin = 0.25f;
  struct SeenLife {
    std::uint8_t lifeId = 0;
    MatchClock::time_point seenAt;
  };

  // This phone's soldier, or null before it spawned.
  static PlayerSoldier* OwnSoldier() {
    for (const auto* props : PlayerProperties::playerPropertiesList())
      if (auto* soldier = props->GetComponent<PlayerSoldier>(); soldier && soldier->hasAuthority()) return soldier;
    return nullptr;
  }
  // The living soldier of another team nearest to `own`, or null.
  PlayerSoldier* NearestEnemy(const PlayerSoldier& own) const {
    const auto* mine = own.GetComponent<PlayerProperties>();
    PlayerSoldier* nearest = nullptr;
    float best = 0;
    for (const auto* props : PlayerProperties::playerPropertiesList()) {
      auto* soldier = props->GetComponent<PlayerSoldier>();
      // Without teams (team 0) everybody is an enemy.
      if (!soldier || soldier == &own || soldier->isDead || !mine) continue;
      if (mine->teamID() != 0 && props->teamID() == mine->teamID()) continue;
      if (target && props->playerName() != *target) continue;
      const float distance = (soldier->GetPosition() - own.GetPosition()).magnitude();
      if (!nearest || distance < best) nearest = soldier, best = distance;
    }
    return nearest;
  }

  // Whether `enemy` may still be in its protection after a spawn. The game server alone
  // counts that time down, and a phone's copy of the flag lasts only until its next physics
  // step: the phone counts the rule's protection from when it saw the new life.
  bool Protected(PlayerSoldier& enemy) {
    const PlayerHealth* health = enemy.playerHealth();
    if (!health) return true;
    const auto now = MatchClock::now();
    auto [life, fresh] = lives_.try_emplace(enemy.networkIdentity()->netId(), SeenLife{health->lifeId(), now});
    if (!fresh && life->second.lifeId != health->lifeId()) life->second = {health->lifeId(), now};
    const auto protection = std::chrono::duration<float>(health->GetInvulnerableDurationAfterRespawn() + kProtectionMargin);
    return health->isInvulnerable() || now - life->second.seenAt < protection;
  }

  void Aim() {
    In([&] {
      // The match scene replaced the menu's objects: the touch input comes with it.
      if (!input_) {
        input_ = std::make_shared<engine::ScriptedInputSource>();
        engine::Input::SetSource(input_);
      }
      if (!PlayerInputReceiver::instance() && GameManager::instance())
        engine::GameObject::Create("TouchInput")->AddComponent<PlayerInputReceiver>();
      bool fire = false;
      PlayerSoldier* own = OwnSoldier();
      CountReload(own);
      // The death panel's button: back into the match at once.
      if (own && own->isDead && respawns) own->RequestRespawn();
      if (walkTo_ && own && !own->isDead) {
        engine::Vector3 toward = *walkTo_ - own->GetPosition();
        toward.y = 0;
        const bool there = toward.magnitude() < near_;
        if (!there) own->faceDirection = toward.normalized();
        input_->SetAxis("Vertical", there ? 0.0f : 1.0f);
        if (there) walkTo_.reset();
      } else if (PlayerSoldier* enemy = own && !own->isDead ? NearestEnemy(*own) : nullptr) {
        engine::Vector3 toward = enemy->GetPosition() - own->GetPosition();
        toward.y = 0;
        if (toward.magnitude() > 0.01f) own->faceDirection = toward.normalized();
        const PlayerHealth* health = enemy->playerHealth();
        const std::uint8_t enemyLife = health ? health->lifeId() : 0;
        if (enemyLife != aimedLife_) aimedLife_ = enemyLife, spent_ = false;
        if (const CharacterWeapon* gun = CurrentWeaponOf(*own); gun && gun->GetCurrentClipCapacity() == 0) spent_ = true;
        const float over = spendsAMagazineFirst && !spent_ ? 6.0f : 0.0f;
        own->aimTarget = enemy->GetPosition() + engine::Vector3{0, kChestHeight + over, 0};
        const GameManager* manager = GameManager::instance();
        fire = manager && manager->gameState() == GameState::Playing && !Protected(*enemy);
      }
      if (fire == firing_) return;
      firing_ = fire;
      if (fire) input_->PressButton("Shoot");
      else input_->ReleaseButton("Shoot");
    });
  }

  // A magazine that ran dry and holds rounds again, in the same life of the soldier.
  void CountReload(PlayerSoldier* own) {
    const CharacterWeapon* gun = own && !own->isDead ? CurrentWeaponOf(*own) : nullptr;
    const PlayerHealth* health = own ? own->playerHealth() : nullptr;
    if (!gun || !health) {
      lastClip_.reset();
      return;
    }
    const std::int32_t clip = gun->GetCurrentClipCapacity();
    if (lastClip_ && ownLife_ == health->lifeId() && *lastClip_ == 0 && clip > 0) ++reloads;
    lastClip_ = clip;
    ownLife_ = health->lifeId();
  }

  const GameManager* watched_ = nullptr;
  std::shared_ptr<engine::ScriptedInputSource> input_;
  std::map<std::uint32_t, SeenLife> lives_;
  std::optional<engine::Vector3> walkTo_;
  float near_ = 0.2f;
  bool fighting_ = false;
  bool firing_ = false;
  std::uint8_t aimedLife_ = 0;
  bool spent_ = false;
  std::optional<std::int32_t> lastClip_;
  std::uint8_t ownLife_ = 0;
};

}  // namespace Korvane::Testing
