// The match HUD on the main road: a dedicated game server and two phones over loopback
// sockets and the game's own transport, in the test team deathmatch of data/ with the armed
// soldier template. The first phone carries the HUD template: its touch controls show on
// spawn, hide when the other phone's soldier kills it while the kill feed shows the rule's
// line, show again on respawn and hide for good at the match's end; its board follows the
// score registry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <thread>

#include "character/animation/animator_info_bake.h"
#include "ai/line_of_sight_detector.h"
#include "ai/soldiers/soldier_content.h"
#include "character/equipment/equipment_support.h"
#include "character/equipment/player_inventory.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "character/player/player_input.h"
#include "combat/character_weapon.h"
#include "combat/player_health.h"
#include "combat/player_shooting.h"
#include "combat/player_soldier.h"
#include "character/player/actor.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/services/analytics.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/animator_synchronization.h"
#include "gameserver/replication/body_synchronization.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "hud_test_support.h"
#include "ui/hud/minimap_viewer.h"
#include "match/control.h"
#include "match/game_rule_asset.h"
#include "match/match_worlds.h"
#include "match/name_label_billboard.h"
#include "match/player_indication.h"
#include "match/pvp_game_rule.h"
#include "match/score_manager.h"
#include "match/soldier_equipment.h"
#include "ui/hud/death_panels.h"
#include "ui/hud/feeds.h"
#include "ui/hud/mobile_input.h"
#include "combat/install.h"
#include "ui/hud/unit_marks.h"
#include "ui/hud/zone_widgets.h"

namespace hud_road {

using Korvane::GameState;
using Korvane::PlayerSoldier;
using Korvane::UI::MobileInputHidingReason;
using Korvane::UI::MobileInputManager;
using Korvane::UI::UIProbe;

constexpr int kServer = match_test::MatchWorlds::kServer;
constexpr int kPhone = 1;    // carries the HUD; its soldier is killed
constexpr int kShooter = 2;  // kills it
constexpr std::uint32_t kRifle = 200;
constexpr float kRange = 12;

class HudRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Korvane::combat::RegisterTypes();
    Korvane::PlayerProperties::StaticType();
    Korvane::PlayerSoldierEquipment::StaticType();
    ASSERT_TRUE(player_.Parse(hudtest::ReadData("match/TestSoldier.prefab"), "TestSoldier.prefab"));
    m_ = std::make_unique<match_test::MatchWorlds>(2, &player_, [this](int world, engine::GameObject&) {
      engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
      if (!keyframed_) TakeTheKeyframeStreamOff();
      if (world != hudWorld_) return;
      rig_ = hudtest::MakeRig();
      EXPECT_TRUE(hudtest::LoadTemplate("ui/MatchHUD.prefab"));
      EXPECT_TRUE(hudtest::LoadTemplate("ui/Minimap.prefab"));
    });

    site_ = std::filesystem::temp_directory_path() / ("korvane-hud-road-" + std::to_string(::getpid()));
    // The bundles of data/, their controllers baked as the content build does.
    const auto site = soldier_test::PackDataFolders(site_, {"character/weapons", "character/animators", "match"});
    ASSERT_FALSE(site.empty());
    for (int w : {kServer, kPhone, kShooter}) {
      m_->In(w, [&] {
        equipment_test::DataContent().Install();
        Korvane::InstallPlayerShooting();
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
    std::string error;
    m_->In(kServer, [&] {
      rule_ = Korvane::LoadGameRuleAsset(hudtest::ReadData("match/PvpTestMatchRule.json"), "PvpTestMatchRule.json", &error);
    });
    ASSERT_TRUE(rule_) << error;
    if (auto* pvp = dynamic_cast<Korvane::PvpGameRule*>(rule_.get())) pvp->enableSpawningFakePlayer = false;
    m_->In(kShooter, [&] {
      input_ = std::make_shared<engine::ScriptedInputSource>();
      engine::Input::SetSource(input_);
      engine::GameObject::Create("TouchInput")->AddComponent<Korvane::PlayerInputReceiver>();
    });

    for (int w : {kServer, kPhone, kShooter}) m_->In(w, [&] { Korvane::GameManager::instance()->constrainedGameRule = rule_; });
    ASSERT_TRUE(m_->ListenOnLoopback()) << "no free port to listen on";
    for (int client : {kPhone, kShooter}) {
      m_->In(client, [&] {
        auto& request = m_->NetManager(client)->request;
        request.playerName = client == kPhone ? "alpha" : "bravo";
        request.level = 7;
        request.characterType = 1;
        request.inventory = {};
        request.inventory.primaryWeapon.weapon = equipment_test::DataItem<Korvane::GenericWeaponItem>(kRifle);
        m_->NetManager(client)->StartClient("127.0.0.1", m_->loopbackPort());
      });
    }
    for (int client : {kPhone, kShooter})
      m_->In(client, [&] { Korvane::CharacterHealth::RegisterHandlers(m_->NetManager(client)->client()); });
    ASSERT_TRUE(Wait([&] { return m_->State(kServer) == GameState::Playing; }, "the match plays"));
    ASSERT_TRUE(Wait(
        [&] {
          for (int w : {kServer, kPhone, kShooter})
            for (const char* name : {"alpha", "bravo"})
              if (!Gun(w, name)) return false;
          return true;
        },
        "every process mounts both rifles"));
    // As the game's network manager does once connected: the phones take the keyframes the
    // server forwards from the other soldier's owner.
    for (int client : {kPhone, kShooter})
      m_->In(client, [&] {
        QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(m_->NetManager(client)->client()->connection());
      });
  }

  void TearDown() override {
    if (m_) {
      for (int w : {kServer, kPhone, kShooter}) m_->In(w, [] { engine::Input::SetSource(nullptr); });
      m_->In(kPhone, [&] {
        engine::TouchRig::SetActive(nullptr);
        rig_.reset();
      });
    }
    m_.reset();
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  bool Wait(const std::function<bool()>& pred, const char* what) { return m_->StepUntil(pred, what, std::chrono::seconds(90)); }

  PlayerSoldier* Soldier(int world, const std::string& name) {
    auto* props = m_->Props(world, name);
    return props ? m_->In(world, [&] { return props->GetComponent<PlayerSoldier>(); }) : nullptr;
  }
  Korvane::CharacterWeapon* Gun(int world, const std::string& name) {
    PlayerSoldier* soldier = Soldier(world, name);
    return soldier ? m_->In(world, [&] { return Korvane::CurrentWeaponOf(*soldier); }) : nullptr;
  }
  void FaceOff() {
    for (int w : {kServer, kPhone, kShooter}) {
      m_->In(w, [&] {
        PlayerSoldier* shooter = Soldier(w, "bravo");
        PlayerSoldier* target = Soldier(w, "alpha");
        if (!shooter || !target) return;
        shooter->transform()->SetPosition({0, 0, 0});
        target->transform()->SetPosition({0, 0, kRange});
        shooter->faceDirection = {0, 0, 1};
        shooter->aimTarget = {0, 1.25f, kRange};
      });
    }
  }
  bool HoldFireUntilTheTargetDies() {
    if (!Wait([&] { return m_->In(kServer, [&] { return !Soldier(kServer, "alpha")->playerHealth()->isInvulnerable(); }); },
              "the target's spawn protection ends"))
      return false;
    FaceOff();
    m_->In(kShooter, [&] { input_->PressButton("Shoot"); });
    const bool died = Wait(
        [&] {
          FaceOff();
          return m_->In(kServer, [&] { return Soldier(kServer, "alpha")->isDead; });
        },
        "the target dies");
    m_->In(kShooter, [&] { input_->ReleaseButton("Shoot"); });
    return died;
  }

  float Health() {
    return m_->In(kPhone, [] { return UIProbe::Find("MatchHUD/Widgets/HealthBar")->GetComponent<engine::Slider>()->value(); });
  }
  // The phone's controls and its reasons.
  bool Shown() { return m_->In(kPhone, [&] { return rig_->shown(); }); }
  bool Reason(MobileInputHidingReason reason) {
    return m_->In(kPhone, [&] { return MobileInputManager::instance()->IsSet(reason); });
  }
  std::vector<std::string> Rows(const std::string& list) {
    return m_->In(kPhone, [&] {
      std::vector<std::string> names;
      engine::GameObject* content = UIProbe::Find(list + "/Content");
      for (int i = 0; content && i < content->transform()->childCount(); ++i)
        names.push_back(UIProbe::Read(content->transform()->GetChild(i)->Find("Name")->gameObject()).text);
      return names;
    });
  }
  // The phone's registry sorted by score, the players of one team.
  std::vector<std::string> Registry(std::uint8_t team) {
    return m_->In(kPhone, [&] {
      std::vector<std::string> names;
      for (Korvane::ScoreData* data : Korvane::ScoreManager::instance()->GetSortedScoreDataList())
        if (data->playerProps() && data->playerProps()->teamID() == team) names.push_back(data->playerProps()->playerName());
      return names;
    });
  }

  // The current world's player templates without the keyframe handler and its parts: a
  // soldier whose template streams nothing.
  static void TakeTheKeyframeStreamOff() {
    for (const char* id : {"Player", "FemalePlayer", "FakePlayer", "FakeFemalePlayer"}) {
      engine::GameObject* made = Korvane::SpawnablePrefabManager::GetSpawnablePrefab(id);
      if (!made) continue;
      for (engine::Component* part : std::initializer_list<engine::Component*>{
               made->GetComponent<QeSynchronization::KeyframeAnimatorSynchronization>(),
               made->GetComponent<Korvane::ActorSynchronization>(),
               made->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>()})
        if (part) engine::Object::DestroyImmediate(part);
    }
  }

  void RespawnedElsewhereAndFollowed();

  int hudWorld_ = kPhone;  // the phone that carries the HUD
  bool keyframed_ = true;  // whether the soldiers keep their template's keyframe stream
  engine::SceneDocument player_;
  std::shared_ptr<Korvane::GameRule> rule_;
  std::unique_ptr<engine::TouchRig> rig_;
  std::unique_ptr<match_test::MatchWorlds> m_;
  std::shared_ptr<engine::ScriptedInputSource> input_;
  std::filesystem::path site_;
};

TEST_F(HudRoad, TheControlsFollowSpawnDeathRespawnAndTheEndWhileTheFeedsAndBoardFollowTheMatch) {
  // Spawned: the phone's own soldier is set up and nothing hides the controls.
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  m_->d.Step();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(m_->In(kPhone, [] { return MobileInputManager::instance()->mobileInputHidingReasons; }), 0);

  // Killed by the other phone: hidden for the death, and the kill feed shows the rule's line.
  ASSERT_TRUE(HoldFireUntilTheTargetDies());
  ASSERT_TRUE(Wait([&] { return Reason(MobileInputHidingReason::PlayerDead); }, "the phone hears its death"));
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(Wait([&] { return Health() == 0; }, "the health bar empties"));
  const std::string rifle = m_->In(kPhone, [] { return equipment_test::DataItem<Korvane::GenericWeaponItem>(kRifle)->itemName(); });
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::UI::KillIndicatorPanel::instance()->killIndications.size() == 1; }); },
                   "the kill line arrives"));
  const std::string line = m_->In(kPhone, [] { return UIProbe::Read("MatchHUD/KillFeed/Container/KillItem/Description").text; });
  EXPECT_NE(line.find("bravo"), std::string::npos) << line;
  EXPECT_NE(line.find("alpha"), std::string::npos) << line;
  EXPECT_NE(line.find("[" + rifle + "]"), std::string::npos) << line;
  EXPECT_LT(line.find("bravo"), line.find("alpha")) << "killer, weapon, victim: " << line;

  // The board: each team's list is the registry's players of that team by score.
  ASSERT_TRUE(Wait([&] { return Rows("MatchHUD/ScoreBoard/TeamA").size() + Rows("MatchHUD/ScoreBoard/TeamB").size() == 2; },
                   "the board lists both players"));
  ASSERT_TRUE(Wait([&] { return Rows("MatchHUD/ScoreBoard/TeamA") == Registry(1) && Rows("MatchHUD/ScoreBoard/TeamB") == Registry(2); },
                   "the board follows the registry"));

  // Respawned: shown again.
  m_->In(kPhone, [&] { Soldier(kPhone, "alpha")->RequestRespawn(); });
  ASSERT_TRUE(Wait([&] { return !Reason(MobileInputHidingReason::PlayerDead); }, "the phone respawns"));
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(Wait([&] { return Health() == 1; }, "the health bar fills again"));

  // The match runs out its time: hidden for its end.
  ASSERT_TRUE(Wait([&] { return m_->State(kPhone) == GameState::GameEnded; }, "the match ends"));
  m_->d.Step();
  EXPECT_TRUE(Reason(MobileInputHidingReason::GameEnd));
  EXPECT_FALSE(Shown());

  // Leaving from the end: the force-quit of a player-against-player match names the scene.
  m_->In(kPhone, [] { UIProbe::Find("MatchHUD/Widgets/LeaveButton")->GetComponent<engine::Button>()->Click(); });
  m_->d.Step();
  m_->d.Step();
  const bool recorded = m_->In(kPhone, [] {
    for (const auto& record : engine::HeadlessAnalytics::current().records)
      if (record.name == "game_force_quit" && !record.parameters.empty() && record.parameters[0].first == "pvp_map") return true;
    return false;
  });
  EXPECT_TRUE(recorded);
}

// The phone's weapon readouts follow its own rifle: the icon on the fire control and the
// magazine over the reserve, one cartridge less after one shot.
TEST_F(HudRoad, TheAmmunitionAndIconFollowThePhonesRifle) {
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  const auto ammo = [&] { return m_->In(kPhone, [] { return UIProbe::Read("MatchHUD/Widgets/WeaponDisplay/Ammo").text; }); };
  const int reserve = m_->In(kPhone, [&] {
    Korvane::CharacterWeapon* gun = Gun(kPhone, "alpha");
    return Soldier(kPhone, "alpha")->playerInventory()->GetAmmoAmount(gun->GetIdentity()->ammo.get());
  });
  const std::string full = "30 / " + std::to_string(reserve);
  ASSERT_TRUE(Wait([&] { return ammo() == full; }, "the full magazine shows")) << ammo();
  const std::string icon = m_->In(kPhone, [] { return equipment_test::DataItem<Korvane::GenericWeaponItem>(kRifle)->icon.assetName; });
  EXPECT_EQ(m_->In(kPhone, [] { return UIProbe::Find("MatchHUD/TouchControls/Fire")->GetComponent<engine::Image>()->sprite; }), icon);

  // One cartridge out of the magazine, as a shot takes it.
  m_->In(kPhone, [&] { Gun(kPhone, "alpha")->weaponMotor()->currentClipCapacity -= 1; });
  ASSERT_TRUE(Wait([&] { return ammo() == "29 / " + std::to_string(reserve); }, "one cartridge less")) << ammo();
}

// The phone's minimap follows the phone's own soldier, which its motor made the map's user.
TEST_F(HudRoad, TheMinimapFollowsThePhonesSoldier) {
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  m_->In(kPhone, [&] { Soldier(kPhone, "alpha")->transform()->SetPosition({4, 0, -3}); });
  m_->d.Step();
  m_->In(kPhone, [&] {
    auto* viewer = hudtest::At<Korvane::UI::MapViewer>("Minimap/Panel");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->user.Get(), nullptr);
    EXPECT_EQ(viewer->user.Get()->gameObject(), Soldier(kPhone, "alpha")->gameObject());
    EXPECT_NEAR(viewer->userPosition().x, 4, 1e-3);
    EXPECT_NEAR(viewer->userPosition().z, -3, 1e-3);
    EXPECT_TRUE(viewer->userIcon.Get()->enabled());
  });
  EXPECT_EQ(m_->In(kShooter, [] { return Korvane::UI::MapViewer::instance(); }), nullptr) << "no minimap was made there";
}

// Killed by the other phone: the death panel names the killer, counts 4, 3, 2, 1, 0 over the
// default 5 s with the respawn button locked meanwhile, and the instant respawn, usable from
// the start, brings the soldier back and hides the panel.
TEST_F(HudRoad, TheDeathPanelNamesTheKillerCountsDownAndTheInstantRespawnBringsThePlayerBack) {
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  m_->d.Step();
  ASSERT_TRUE(HoldFireUntilTheTargetDies());
  const auto read = [&](const char* path) { return m_->In(kPhone, [&] { return UIProbe::Read(path); }); };
  ASSERT_TRUE(Wait([&] { return read("MatchHUD/DeadInfoPanel/Panel").active; }, "the death panel shows"));
  EXPECT_EQ(read("MatchHUD/DeadInfoPanel/Panel/KillerName").text, "bravo");
  const auto button = [&](const char* path) {
    return m_->In(kPhone, [&] { return UIProbe::Find(path)->GetComponent<engine::Button>()->interactable; });
  };
  std::vector<std::string> counted;
  bool instantUsable = true;
  while (!button("MatchHUD/DeadInfoPanel/Panel/Respawn")) {
    const std::string seconds = read("MatchHUD/DeadInfoPanel/Panel/Countdown/Seconds").text;
    if (counted.empty() || counted.back() != seconds) counted.push_back(seconds);
    instantUsable = instantUsable && button("MatchHUD/DeadInfoPanel/Panel/InstantRespawn");
    ASSERT_LT(counted.size(), 10u);
    m_->d.Step();
  }
  EXPECT_EQ(counted, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
  EXPECT_TRUE(instantUsable);
  const float waited = m_->In(kPhone, [] { return engine::Time::time() - DeadInfoPanelManager::instance()->deathTime; });
  EXPECT_NEAR(waited, 5, 0.1);

  m_->In(kPhone, [] { UIProbe::Find("MatchHUD/DeadInfoPanel/Panel/InstantRespawn")->GetComponent<engine::Button>()->Click(); });
  ASSERT_TRUE(Wait([&] { return m_->In(kServer, [&] { return !Soldier(kServer, "alpha")->isDead; }); }, "the server respawns it"));
  EXPECT_TRUE(Wait([&] { return !read("MatchHUD/DeadInfoPanel/Panel").active; }, "the panel hides"));
}

// The cooperative panel's view on the same road (its team is every player with a score, the
// players' units being the soldiers on their records): dead, the phone's view stays on the
// killer for the team's six seconds, then fades to the living soldier.
TEST_F(HudRoad, TheCooperativePanelsDeadViewFollowsTheLivingSoldierAfterTheTeamsFocus) {
  using Korvane::UI::DeadInfoPanelPvE;
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  m_->d.Step();
  ASSERT_TRUE(HoldFireUntilTheTargetDies());
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return DeadInfoPanelPvE::instance()->isPlayerDead; }); },
                   "the panel hears the death"));
  const float diedAt = m_->In(kPhone, [] { return engine::Time::time(); });
  EXPECT_EQ(m_->In(kPhone, [] { return DeadInfoPanelPvE::instance()->GetTeam().size(); }), 2u);
  ASSERT_TRUE(Wait(
      [&] {
        return m_->In(kPhone, [] {
          DeadInfoPanelPvE* panel = DeadInfoPanelPvE::instance();
          return panel->isCamFollowTeammate && panel->currentAliveTeammate;
        });
      },
      "the view follows a living teammate"));
  EXPECT_GE(m_->In(kPhone, [] { return engine::Time::time(); }) - diedAt, 6.0f);
  PlayerSoldier* bravo = Soldier(kPhone, "bravo");
  EXPECT_EQ(m_->In(kPhone, [] { return DeadInfoPanelPvE::instance()->currentAliveTeammate.Get(); }),
            static_cast<Korvane::Unit*>(bravo));
}

// The same match with soldiers whose template streams no keyframes.
class HudRoadWithoutKeyframes : public HudRoad {
 protected:
  HudRoadWithoutKeyframes() { keyframed_ = false; }
};

// The other soldier dies and comes back: the phone holds him dead, then alive with full
// health once the server respawns him, and when the phone's own soldier dies next, its
// cooperative view follows him after the six seconds. So with his keyframes, and without
// any, when his health alone tells his life.
TEST_F(HudRoad, ASoldierRespawnedElsewhereComesBackToLifeOnThePhoneAndIsFollowed) { RespawnedElsewhereAndFollowed(); }
TEST_F(HudRoadWithoutKeyframes, ASoldierRespawnedElsewhereComesBackToLifeOnThePhoneAndIsFollowed) {
  ASSERT_EQ(m_->In(kPhone, [&] {
    return Soldier(kPhone, "bravo")->GetComponent<QeSynchronization::KeyframeSynchronizationHandler>();
  }), nullptr);
  RespawnedElsewhereAndFollowed();
}

void HudRoad::RespawnedElsewhereAndFollowed() {
  using Korvane::UI::DeadInfoPanelPvE;
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  const auto bravoOnThePhone = [&] {
    return m_->In(kPhone, [&] {
      PlayerSoldier* bravo = Soldier(kPhone, "bravo");
      return std::make_pair(bravo->isDead, bravo->playerHealth()->health());
    });
  };
  for (int life = 1; life <= 2; ++life) {
    m_->In(kServer, [&] { Soldier(kServer, "bravo")->playerHealth()->SyncDie(); });
    ASSERT_TRUE(Wait([&] { return bravoOnThePhone().first; }, "the phone holds bravo dead")) << life;
    ASSERT_TRUE(Wait([&] { return m_->In(kShooter, [&] { return Soldier(kShooter, "bravo")->isDead; }); },
                     "bravo's own phone hears his death"))
        << life;
    m_->In(kShooter, [&] { Soldier(kShooter, "bravo")->RequestRespawn(); });
    ASSERT_TRUE(Wait([&] { return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->playerHealth()->health() > 0; }); },
                     "the server respawns bravo"))
        << life;
    ASSERT_TRUE(Wait([&] { return !bravoOnThePhone().first; }, "the phone holds bravo alive again")) << life;
    EXPECT_EQ(bravoOnThePhone().second, 100u) << life;
  }

  ASSERT_TRUE(HoldFireUntilTheTargetDies());
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return DeadInfoPanelPvE::instance()->isPlayerDead; }); },
                   "the panel hears the death"));
  ASSERT_TRUE(Wait(
      [&] {
        return m_->In(kPhone, [] {
          DeadInfoPanelPvE* panel = DeadInfoPanelPvE::instance();
          return panel->isCamFollowTeammate && panel->currentAliveTeammate;
        });
      },
      "the view follows the respawned teammate"));
  EXPECT_EQ(m_->In(kPhone, [] { return DeadInfoPanelPvE::instance()->currentAliveTeammate.Get(); }),
            static_cast<Korvane::Unit*>(Soldier(kPhone, "bravo")));
}

// Zones on the phone's side of the match: its soldier's body in two zones shows the capture
// bar of the first it entered; its collider switched off empties the list and hides the bar in
// the same step. The test mode plays no zones, so the test lays them out and binds them as the
// zone rule would, and shows the mode's HUD as the rule does.
TEST_F(HudRoad, TheCaptureBarFollowsTheZonesThePhonesSoldierStandsIn) {
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the phone's soldier is set up"));
  std::vector<Korvane::ControlZone*> zones;
  m_->In(kPhone, [&] {
    auto* motor = engine::GameObject::Create("Zones")->AddComponent<Korvane::ControlMotor>();
    for (int i = 0; i < 2; ++i) {
      auto* zone = engine::GameObject::Create("Zone");
      zone->transform()->SetParent(motor->transform());
      zone->transform()->SetPosition({200.0f + 50 * i, 0, 0});
      zones.push_back(zone->AddComponent<Korvane::ControlZone>());
      auto* trigger = zone->AddComponent<engine::BoxCollider>();
      trigger->size = {10, 10, 10};
      trigger->isTrigger = true;
    }
  });
  m_->d.Step();
  m_->In(kPhone, [&] {
    auto* motor = Korvane::ControlMotor::instance();
    for (std::uint8_t i = 0; i < zones.size(); ++i) {
      zones[i]->gameObject()->SetActive(true);
      zones[i]->Setup(*motor, i);
    }
    Korvane::UI::ControlUI::instance()->Enable(true);
  });
  const auto soldierAt = [&] { return m_->In(kPhone, [&] { return Soldier(kPhone, "alpha")->transform()->position(); }); };
  const auto trigger = [&] {
    return m_->In(kPhone, [&] { return Soldier(kPhone, "alpha")->GetComponent<Korvane::UI::ControlZoneWeightIndicatorTrigger>(); });
  };
  const auto bar = [&] {
    return m_->In(kPhone, [] {
      auto* canvas = Korvane::UI::ZoneWeightCanvas::instance();
      return canvas && canvas->showing() ? static_cast<int>(canvas->zoneID()) : -1;
    });
  };
  ASSERT_TRUE(Wait([&] { return trigger() != nullptr; }, "the bar gives the phone's soldier its zone trigger"));
  EXPECT_EQ(bar(), -1);

  // Into the second zone first, then the first one as well: the bar stays on the second.
  m_->In(kPhone, [&] { zones[1]->transform()->SetPosition(soldierAt()); });
  ASSERT_TRUE(Wait([&] { return bar() == 1; }, "the bar shows the zone entered"));
  m_->In(kPhone, [&] { zones[0]->transform()->SetPosition(soldierAt()); });
  ASSERT_TRUE(Wait([&] { return m_->In(kPhone, [&] { return trigger()->controlZones.size() == 2; }); }, "both zones touched"));
  EXPECT_EQ(bar(), 1) << "the first entered";
  EXPECT_EQ(m_->In(kPhone, [&] { return UIProbe::Read("MatchHUD/ControlUI/Content/ZoneWeight/Bar").active; }), true);

  // The body's collider off: emptied and hidden at once.
  m_->In(kPhone, [&] { Soldier(kPhone, "alpha")->actor()->characterController()->enabled = false; });
  for (int frame = 0; frame < 10 && !m_->In(kPhone, [&] { return trigger()->controlZones.empty(); }); ++frame) {
    EXPECT_EQ(bar(), 1);
    m_->d.Step();  // a frame may hold no physics step
  }
  EXPECT_TRUE(m_->In(kPhone, [&] { return trigger()->controlZones.empty(); }));
  EXPECT_EQ(bar(), -1) << "in the step that emptied the list";
  EXPECT_FALSE(m_->In(kPhone, [&] { return UIProbe::Read("MatchHUD/ControlUI/Content/ZoneWeight/Bar").active; }));
}

// The same fight seen from the shooter's phone: its HUD gives each soldier a label and a
// health bar, asked for by the soldier template's own components, and the other soldier's
// follow the fight; its own soldier's stay dark, and the dedicated server makes none. The
// fixture loads the HUD template without the phone's camera rig (whose aim would take over the
// scripted shooter's) and its soldier template plays no keyframes back: a plain camera down
// the range stands in for the rig (the indicator canvas projects through it, the line-of-sight
// detector looks from it), and the other soldier counts as synced.
class HudRoadFromTheShooter : public HudRoad {
 protected:
  HudRoadFromTheShooter() { hudWorld_ = kShooter; }

  // The shooter's mark of a kind over the named player, or null.
  template <class T>
  T* Mark(const std::string& name) {
    return m_->In(kShooter, [&]() -> T* {
      auto* canvas = Korvane::UI::IndicatorCanvas::instance();
      if (!canvas) return nullptr;
      for (const auto& made : canvas->indicators())
        if (auto* mark = dynamic_cast<T*>(made.Get()); mark && mark->unit() && mark->unit()->GetName() == name) return mark;
      return nullptr;
    });
  }
  template <class T>
  int Marks() {
    return m_->In(kShooter, [&] {
      int n = 0;
      if (auto* canvas = Korvane::UI::IndicatorCanvas::instance())
        for (const auto& made : canvas->indicators()) n += dynamic_cast<T*>(made.Get()) != nullptr;
      return n;
    });
  }
  // One step of the view: the range faced, the other soldier seen from the camera.
  void Look() {
    FaceOff();
    m_->In(kShooter, [&] {
      PlayerSoldier* target = Soldier(kShooter, "alpha");
      if (!target || !camera_) return;
      target->syncInitialized = true;
      if (auto* sight = target->GetComponent<Korvane::LineOfSightDetector>()) sight->DetectLineOfSight(camera_->transform());
    });
  }
  engine::Camera* camera_ = nullptr;
};

TEST_F(HudRoadFromTheShooter, TheOtherSoldiersLabelAndBarFollowTheFight) {
  using Korvane::UI::HealthIndicator;
  using Korvane::UI::UnitIndicator;
  ASSERT_TRUE(Wait([&] { return m_->In(kShooter, [] { return Korvane::PlayerController::mine() != nullptr; }); },
                   "the shooter's soldier is set up"));
  m_->In(kShooter, [&] {
    camera_ = engine::GameObject::Create("RangeCamera")->AddComponent<engine::Camera>();
    camera_->transform()->SetPosition({0, 1.6f, -3});
    Korvane::UI::IndicatorCanvas::instance()->SetupMainCamera(camera_);
  });
  ASSERT_TRUE(Wait([&] { return Marks<UnitIndicator>() == 2 && Marks<HealthIndicator>() == 2; }, "each soldier is marked"))
      << Marks<UnitIndicator>() << " labels, " << Marks<HealthIndicator>() << " bars";
  ASSERT_NE(Mark<UnitIndicator>("alpha"), nullptr);
  ASSERT_NE(Mark<HealthIndicator>("alpha"), nullptr);
  EXPECT_EQ(m_->In(kShooter, [&] { return Mark<UnitIndicator>("alpha")->nameText->text; }), "alpha");
  EXPECT_EQ(m_->In(kServer, [] { return Korvane::UnitIndicationMaker(); }), nullptr) << "the server makes no marks";
  EXPECT_EQ(m_->In(kServer, [&] { return Soldier(kServer, "alpha")->GetComponent<Korvane::PlayerIndication>()->unitIndicatorInstance(); }),
            nullptr);

  const auto nameAlpha = [&](const char* name) { return m_->In(kShooter, [&] { return Mark<UnitIndicator>(name)->nameCanvasGroup->alpha(); }); };
  const auto barAlpha = [&] { return m_->In(kShooter, [&] { return Mark<HealthIndicator>("alpha")->healthCanvasGroup->alpha(); }); };
  const auto barValue = [&] { return m_->In(kShooter, [&] { return Mark<HealthIndicator>("alpha")->healthSlider->value(); }); };
  ASSERT_TRUE(Wait(
      [&] {
        Look();
        return nameAlpha("alpha") == 1;
      },
      "the other soldier's name shows down the range"));
  EXPECT_FALSE(m_->In(kShooter, [&] { return Mark<UnitIndicator>("alpha")->isOffScreen; }));
  EXPECT_EQ(nameAlpha("bravo"), 0) << "never over the phone's own soldier";
  EXPECT_EQ(barAlpha(), 0) << "not hurt yet";
  EXPECT_EQ(barValue(), 1);

  // Hit: the bar shows and falls with the health; dead: both marks go.
  ASSERT_TRUE(Wait([&] { return m_->In(kServer, [&] { return !Soldier(kServer, "alpha")->playerHealth()->isInvulnerable(); }); },
                   "the target's spawn protection ends"));
  m_->In(kShooter, [&] { input_->PressButton("Shoot"); });
  float hurtValue = 1;
  const bool hurtShown = Wait(
      [&] {
        Look();
        if (barAlpha() == 1) hurtValue = barValue();
        return hurtValue < 1;
      },
      "the bar shows the hurt");
  const bool died = Wait(
      [&] {
        Look();
        return m_->In(kServer, [&] { return Soldier(kServer, "alpha")->isDead; });
      },
      "the target dies");
  m_->In(kShooter, [&] { input_->ReleaseButton("Shoot"); });
  EXPECT_TRUE(hurtShown);
  ASSERT_TRUE(died);
  EXPECT_TRUE(Wait(
      [&] {
        Look();
        return barValue() == 0 && nameAlpha("alpha") == 0 && barAlpha() == 0;
      },
      "the dead soldier's bar empties and its marks fade"));

  // The name in the world over the other soldier, now that the view has its rig: red with the
  // arrow while seen, kept 3 s once out of sight, then faded over 0.5 s; the phone's own is off.
  m_->In(kShooter, [&] {
    auto* rig = camera_->gameObject()->AddComponent<Korvane::PlayerCameraController>();
    rig->camera = engine::Ref<engine::Camera>(camera_);
  });
  const auto billboard = [&](const char* name) {
    return m_->In(kShooter, [&] { return Soldier(kShooter, name)->GetComponentInChildren<Korvane::NameLabelBillboard>(true); });
  };
  Korvane::NameLabelBillboard* label = billboard("alpha");
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(m_->In(kShooter, [&] { return billboard("bravo")->gameObject()->activeSelf(); })) << "the phone's own label is off";
  ASSERT_TRUE(Wait([&] { return m_->In(kShooter, [&] { return label->canvasGroup->alpha() == 1; }); }, "the label shows"));
  m_->In(kShooter, [&] {
    EXPECT_EQ(label->nameText->text, "alpha");
    EXPECT_EQ(label->nameText->color, label->enemyColor);
    EXPECT_EQ(label->enemyArrowImage->color.a, 1);
    auto* sight = Soldier(kShooter, "alpha")->GetComponent<Korvane::LineOfSightDetector>();
    sight->detectors.clear();  // out of sight from now on
    sight->DetectLineOfSight(camera_->transform());
  });
  const float lost = m_->In(kShooter, [] { return engine::Time::time(); });
  float lastFull = lost, gone = 0;
  ASSERT_TRUE(Wait(
      [&] {
        return m_->In(kShooter, [&] {
          const float now = engine::Time::time();
          if (label->canvasGroup->alpha() == 1) lastFull = now;
          if (label->canvasGroup->alpha() == 0 && gone == 0) gone = now;
          return gone > 0;
        });
      },
      "the label fades once out of sight"));
  EXPECT_NEAR(lastFull - lost, 3, 0.25) << "kept 3 s after the last sighting";
  EXPECT_NEAR(gone - lastFull, 0.5, 0.25) << "then faded out";

  // The soldier's object goes: its label and bar go with it.
  m_->In(kShooter, [&] { engine::Object::Destroy(Soldier(kShooter, "alpha")->gameObject()); });
  m_->d.Step();
  m_->d.Step();
  EXPECT_EQ(Marks<UnitIndicator>(), 1);
  EXPECT_EQ(Marks<HealthIndicator>(), 1);
}

}  // namespace hud_road
