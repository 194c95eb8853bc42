// The match's soldier as the game assembles it from data/ alone: the template of
// data/match names its controller, which comes baked from its bundle; the state sets, the
// equip threshold, the weapon layers and the action behaviours all come from those files.
// Nothing of the animation is set in code here.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "character/animation/ragdoll_handler.h"
#include "character/animation/soldier_action_smb.h"
#include "character/equipment/player_inventory.h"
#include "character/player/player_camera_controller.h"
#include "combat/weapon_motor.h"
#include "engine/audio/audio_mixer.h"
#include "engine/content/asset_bundle.h"
#include "engine/core/debug.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "foundation/scene_components.h"
#include "match/soldier_fight.h"
#include "match/soldier_wiring.h"
#include "combat/install.h"

namespace {

using engine::StringHash;
using engine::Vector3;
using Korvane::PlayerSoldier;
using match_test::SoldierFight;

constexpr std::uint32_t kPistol = 210;  // the loadout's side arm of data/
constexpr int kCoverLayer = 9;          // the templates' cover walls

class AnimatedSoldierFight : public SoldierFight {
 protected:
  const char* Template() const override { return "match/PvpTestPlayer.prefab"; }
  // A floor, and a wall 3 m high off to the side, its face at z 2, x 8..12.
  void Dress(int, engine::GameObject&) override {
    auto* floor = engine::GameObject::Create("Floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {60, 1, 60};
    auto* wall = engine::GameObject::Create("Wall");
    wall->SetLayer(kCoverLayer);
    wall->transform()->SetPosition({10, 1.5f, 2.25f});
    wall->AddComponent<engine::BoxCollider>()->size = {4, 3, 0.5f};
  }
  void Outfit(int, Korvane::PlayerInventoryData& loadout) override {
    loadout.secondaryWeapon.weapon = equipment_test::DataItem<Korvane::GenericWeaponItem>(kPistol);
  }

  engine::Animator* AnimatorOf(int world) {
    return m_->In(world, [&] { return Soldier(world, "alpha")->animator(); });
  }
  int Layer(int world, const char* name) {
    return m_->In(world, [&] { return AnimatorOf(world)->GetLayerIndex(name); });
  }
  engine::StateSnapshot StateOf(int world, const char* layer) {
    return m_->In(world, [&] { return AnimatorOf(world)->GetCurrentStateSnapshot(Layer(world, layer)); });
  }
  float LayerWeight(int world, const char* layer) {
    return m_->In(world, [&] { return AnimatorOf(world)->GetLayerWeight(Layer(world, layer)); });
  }
  // The shooter's rifle points at the sky, away from everyone.
  void AimAway() {
    m_->In(kShooter, [&] {
      PlayerSoldier* s = Soldier(kShooter, "alpha");
      s->faceDirection = {0, 0, -1};
      s->aimTarget = s->transform()->position() + Vector3{0, 30, -10};
    });
  }
  void Press(const char* button, int frames = 3) {
    m_->In(kShooter, [&] { input_->PressButton(button); });
    for (int i = 0; i < frames; ++i) m_->d.Step();
    m_->In(kShooter, [&] { input_->ReleaseButton(button); });
  }
};

TEST_F(AnimatedSoldierFight, EveryProcessAnimatesTheSoldierWithTheBakedControllerFromItsBundle) {
  for (int w : {kServer, kShooter, kTarget}) {
    m_->In(w, [&] {
      engine::Animator* a = AnimatorOf(w);
      ASSERT_NE(a, nullptr) << w;
      ASSERT_NE(a->runtimeAnimatorController(), nullptr) << "world " << w << " has no controller";
      EXPECT_EQ(a->runtimeAnimatorController()->name, "Soldier");
      EXPECT_EQ(a->GetBehaviours<Korvane::SoldierActionSMB>().size(), 3u) << "reload, bolt action, grenade";
      for (const auto& smb : a->GetBehaviours<Korvane::SoldierActionSMB>())
        EXPECT_EQ(smb->soldierAction(), static_cast<Korvane::ISoldierAction*>(Soldier(w, "alpha")))
            << "world " << w << ": the action states call the soldier";
    });
    // The rifle is in hand: its layer is up, the pistol's down.
    EXPECT_FLOAT_EQ(LayerWeight(w, "Rifle"), 1) << w;
    EXPECT_FLOAT_EQ(LayerWeight(w, "Pistol"), 0) << w;
  }
}

TEST_F(AnimatedSoldierFight, AKilledSoldierFallsAsItsRagdollWhereSeenIsHiddenWhereNotAndStandsAgainOnRespawn) {
  const auto ragdolled = [&](int world) {
    return m_->In(world, [&] {
      auto* handler = Soldier(world, "bravo")->GetComponentInChildren<Korvane::RagdollHandler>(true);
      return handler && handler->ragdolled();
    });
  };
  ASSERT_EQ(m_->In(kTarget, [&] {
    auto* handler = Soldier(kTarget, "bravo")->GetComponentInChildren<Korvane::RagdollHandler>(true);
    return handler ? handler->mappings.size() : 0u;
  }),
            11u);
  ASSERT_TRUE(HoldFireUntilTheTargetDies());
  EXPECT_TRUE(m_->d.RunUntil([&] { return ragdolled(kTarget); }, 300)) << "the victim's own phone ragdolls its body";
  EXPECT_TRUE(m_->d.RunUntil([&] { return ragdolled(kShooter); }, 300)) << "the other phone sees it fall";
  // Nobody looks on the game server: its copy is hidden instead of ragdolled.
  EXPECT_TRUE(m_->d.RunUntil([&] { return m_->In(kServer, [&] { return Soldier(kServer, "bravo")->ragdollInvisible; }); }, 300));
  EXPECT_FALSE(ragdolled(kServer));
  m_->In(kTarget, [&] { Soldier(kTarget, "bravo")->RequestRespawn(); });
  EXPECT_TRUE(m_->d.RunUntil(
      [&] { return !m_->In(kTarget, [&] { return Soldier(kTarget, "bravo")->isDead; }) && !ragdolled(kTarget); }, 600));
  EXPECT_TRUE(m_->d.RunUntil([&] { return !m_->In(kServer, [&] { return Soldier(kServer, "bravo")->ragdollInvisible; }); }, 600))
      << "shown again on respawn";
}

TEST_F(AnimatedSoldierFight, TheSoldierTakesCoverAtAWallOfTheCoverLayer) {
  m_->In(kShooter, [&] {
    PlayerSoldier* s = Soldier(kShooter, "alpha");
    s->TeleportTo({10, 0, 0.5f}, engine::Quaternion::identity);
    s->faceDirection = {0, 0, 1};
  });
  for (int i = 0; i < 10; ++i) m_->d.Step();
  Press("Action");
  const bool covered = m_->d.RunUntil(
      [&] { return m_->In(kShooter, [&] { return Soldier(kShooter, "alpha")->soldierAnimator.animatorStateCheck.Covering(); }); },
      300);
  EXPECT_TRUE(covered) << "state " << StateOf(kShooter, "Base Layer").fullPathHash;
  // The server's copy plays the cover the owner took.
  EXPECT_TRUE(m_->d.RunUntil([&] { return StateOf(kServer, "Base Layer").tagHash == StringHash("CoverIdle"); }, 300));
}

TEST_F(AnimatedSoldierFight, TheWeaponInHandChangesWhenTheEquipAnimationCrossesItsThreshold) {
  const auto current = [&] {
    return m_->In(kShooter, [&] { return Soldier(kShooter, "alpha")->playerInventory()->currentWeaponType; });
  };
  const auto before = current();
  m_->In(kShooter, [&] { input_->PressButton("SetNextWeapon"); });
  m_->d.Step();
  m_->In(kShooter, [&] { input_->ReleaseButton("SetNextWeapon"); });
  // Frame by frame: the gun changes on the first frame the equip state is past half its time.
  bool changed = false, sawEquip = false;
  float equipTimeAtChange = -1, lastEquipTime = -1;
  for (int frame = 0; frame < 200 && !changed; ++frame) {
    m_->d.Step();
    const engine::StateSnapshot s = StateOf(kShooter, "SwitchingWeapon");
    const bool equipping = s.fullPathHash == StringHash("SwitchingWeapon.Equip");
    if (current() != before) {
      changed = true;
      equipTimeAtChange = equipping ? s.normalizedTime : -1;
    } else if (equipping) {
      sawEquip = true;
      lastEquipTime = s.normalizedTime;
    }
  }
  ASSERT_TRUE(changed) << "the switch never happened";
  EXPECT_TRUE(sawEquip) << "the gun stayed the same while the equip state began";
  EXPECT_LT(lastEquipTime, 0.5f);
  EXPECT_GE(equipTimeAtChange, 0.5f);
  // The pistol's layer takes over from the rifle's.
  EXPECT_TRUE(m_->d.RunUntil([&] { return LayerWeight(kShooter, "Pistol") > 0.99f && LayerWeight(kShooter, "Rifle") < 0.01f; },
                             120));
}

TEST_F(AnimatedSoldierFight, AnEmptyMagazineIsReloadedWithinTheClipFromTheCarriedRoundsAndTheOtherPhoneSeesIt) {
  Korvane::CharacterWeapon* gun = Gun(kShooter, "alpha");
  const auto clip = [&] { return m_->In(kShooter, [&] { return gun->GetCurrentClipCapacity(); }); };
  const auto carried = [&] {
    return m_->In(kShooter, [&] { return gun->ammoInventory()->GetAmmoAmount(gun->weaponMotor()->ammo()); });
  };
  const std::int32_t full = m_->In(kShooter, [&] { return gun->GetMaxClipCapacity(); });
  ASSERT_GT(full, 0);

  // Fire into the sky until the magazine runs dry, then keep holding: the hold turns into a reload.
  AimAway();
  m_->In(kShooter, [&] { input_->PressButton("Shoot"); });
  ASSERT_TRUE(m_->d.RunUntil(
      [&] {
        AimAway();
        return clip() == 0;
      },
      1200))
      << "clip " << clip();
  const std::int32_t before = carried();
  ASSERT_GT(before, 0);
  const float dry = m_->In(kShooter, [] { return engine::Time::time(); });

  bool otherPhoneSawReload = false, serverSawReload = false;
  float reloadStarted = -1;
  ASSERT_TRUE(m_->d.RunUntil(
      [&] {
        AimAway();
        const std::int32_t reloading = StringHash("Reloading.Reload");
        if (reloadStarted < 0 && StateOf(kShooter, "Reloading").fullPathHash == reloading)
          reloadStarted = m_->In(kShooter, [] { return engine::Time::time(); });
        otherPhoneSawReload = otherPhoneSawReload || StateOf(kTarget, "Reloading").fullPathHash == reloading;
        serverSawReload = serverSawReload || StateOf(kServer, "Reloading").fullPathHash == reloading;
        return clip() == full;
      },
      600))
      << "still " << clip() << " of " << full;
  m_->In(kShooter, [&] { input_->ReleaseButton("Shoot"); });
  const float refilled = m_->In(kShooter, [] { return engine::Time::time(); });

  EXPECT_EQ(carried(), before - full) << "the magazine was filled from the carried rounds";
  ASSERT_GE(reloadStarted, 0) << "the reload state never played";
  // The shipped reload clip is 2 s long; the rounds go in before it ends.
  EXPECT_LE(refilled - reloadStarted, 2.0f);
  EXPECT_LT(refilled - dry, 0.4f + 2.5f) << "the held trigger forces the reload soon after the magazine runs dry";
  for (int i = 0; i < 60 && !otherPhoneSawReload; ++i) {
    m_->d.Step();
    otherPhoneSawReload = StateOf(kTarget, "Reloading").fullPathHash == StringHash("Reloading.Reload");
  }
  EXPECT_TRUE(serverSawReload) << "the server's copy plays the reload";
  EXPECT_TRUE(otherPhoneSawReload) << "the other phone's copy plays the reload";
}

}  // namespace

namespace {

// The match template with its controller renamed, instantiated in a world whose open bundle
// "character/animators" holds the shipped controller ("Soldier") and a copy without its action
// behaviours ("Plain"): a name the bundle lacks, and a controller without the states the
// soldier needs, leave the soldier unanimated and say which template and field.
TEST(AnimatedSoldierTemplate, AControllerItsBundleLacksOrOneWithoutTheActionStatesIsRefusedNamingTheField) {
  engine::testing::Driver d;
  Korvane::combat::RegisterTypes();
  Korvane::PlayerProperties::StaticType();
  Korvane::PlayerSoldierEquipment::StaticType();
  const std::string shipped = match_test::ReadData("character/animators/Soldier.controller");
  nlohmann::json plain = nlohmann::json::parse(shipped);
  for (auto& layer : plain["layers"]) {
    if (!layer.contains("stateMachine") || !layer["stateMachine"].contains("states")) continue;
    for (auto& state : layer["stateMachine"]["states"]) {
      if (!state.contains("behaviours")) continue;
      auto& behaviours = state["behaviours"];
      nlohmann::json kept = nlohmann::json::array();
      for (const auto& b : behaviours)
        if (b["type"] != "Korvane.SoldierActionSMB") kept.push_back(b);
      behaviours = kept;
    }
  }
  std::map<std::string, std::string> tree;
  for (const auto& [name, text] : {std::pair{"Soldier", shipped}, std::pair{"Plain", plain.dump()}}) {
    const std::string file = std::string("character/animators/") + name + ".controller";
    const Korvane::AnimatorInfoBake baked = Korvane::BakeAnimatorInfo(text, file);
    ASSERT_TRUE(baked) << baked.error;
    tree[file] = baked.text;
  }
  const auto root = std::filesystem::temp_directory_path() / ("korvane-animated-template-" + std::to_string(::getpid()));
  const auto site = bundletest::PackTree(root, tree);
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFile(site / "character/animators", &error);
  ASSERT_TRUE(bundle) << error;
  AssetBundles::AssetBundleManager::LoadAssetBundleDirectly("character/animators", bundle);

  struct Case {
    const char* assetName;
    std::vector<std::string> said;  // empty: the controller is taken
  } cases[] = {
      {"Soldier", {}},
      {"Nope", {"PvpTestPlayer", "animatorController", "\"character/animators\" has no controller \"Nope\""}},
      {"Plain",
       {"PvpTestPlayer", "animatorController", "character/animators/Plain: behaviours:", "Korvane.SoldierActionSMB",
        "Reload"}},
  };
  for (const Case& c : cases) {
    nlohmann::json doc = nlohmann::json::parse(match_test::ReadData("match/PvpTestPlayer.prefab"));
    for (auto& component : doc["objects"][0]["components"])
      if (component["type"] == "Korvane.PlayerSoldier") component["fields"]["animatorController"]["assetName"] = c.assetName;
    engine::SceneDocument player;
    ASSERT_TRUE(player.Parse(doc.dump(), "PvpTestPlayer.prefab"));
    std::vector<std::string> errors;
    const int sink = engine::Debug::AddSink([&](engine::LogSeverity severity, std::string_view text) {
      if (severity == engine::LogSeverity::Error) errors.emplace_back(text);
    });
    player.Instantiate();
    engine::Debug::RemoveSink(sink);
    engine::GameObject* go = engine::GameObject::Find("PvpTestPlayer");
    ASSERT_NE(go, nullptr);
    auto* soldier = go->GetComponent<PlayerSoldier>();
    ASSERT_NE(soldier, nullptr);
    std::string refusal;
    for (const std::string& e : errors)
      if (e.find("animatorController") != std::string::npos) refusal = e;
    if (c.said.empty()) {
      ASSERT_NE(soldier->animator()->runtimeAnimatorController(), nullptr);
      EXPECT_EQ(soldier->animator()->runtimeAnimatorController()->name, "Soldier");
      EXPECT_EQ(refusal, "") << c.assetName;
    } else {
      EXPECT_EQ(soldier->animator()->runtimeAnimatorController(), nullptr) << c.assetName << ": the soldier is not animated";
      for (const std::string& s : c.said) EXPECT_NE(refusal.find(s), std::string::npos) << c.assetName << ": " << refusal;
    }
    engine::Object::DestroyImmediate(go);
  }
  AssetBundles::AssetBundleManager::Finialize();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

// The match's soldier is heard walking from data/ alone: the feet of its template carry their
// footstep triggers, its walk lifts them, and the content's footstep set for the floor sounds
// the clip of the match bundle. The phone has the match's listener, its player camera (which
// names itself the listening point), and its sound pool, and is wired as the client role
// wires it; nothing here sets the player references or a footstep database. A volume that
// waits for the local player switches off as the soldier walks in.
class WalkingSoldier : public AnimatedSoldierFight {
 protected:
  void Wire(int w) override { Korvane::InstallSoldierHooks(/*showsEffects=*/w != kServer); }

  // The footsteps this world's mixer saw start, by the clip each started with.
  static int StepsHeard() {
    std::map<int, std::string> clips;
    int heard = 0;
    for (const engine::AudioEvent& e : engine::AudioMixer::current().events()) {
      if (e.kind == engine::AudioEventKind::Set && e.property == "clip") clips[e.sourceId] = e.text;
      if (e.kind == engine::AudioEventKind::Play && clips[e.sourceId] == "FootstepConcrete") ++heard;
    }
    return heard;
  }
};

TEST_F(WalkingSoldier, ThePhoneHearsItsSoldiersFeetOnTheFloorAsItWalks) {
  for (int w : {kServer, kShooter}) {
    m_->In(w, [&] {
      engine::AudioMixer::current().SetRecording(true);
      Utilities::AudioSetting::SetSoundEffectVolume(1);
      engine::GameObject::Create("AudioPool")->AddComponent<AudioSourcePooling::AudioSourcePoolManager>()->poolSize = 4;
      engine::GameObject* rig = engine::GameObject::Create("PlayerCamera");
      rig->transform()->SetPosition({0, 2, -2});
      rig->AddComponent<engine::Camera>();
      rig->AddComponent<Korvane::PlayerCameraController>();
    });
  }
  // Standing, the feet stay down: nothing is heard.
  for (int i = 0; i < 60; ++i) m_->d.Step();
  EXPECT_EQ(m_->In(kShooter, [] { return StepsHeard(); }), 0);
  const auto position = [&] { return m_->In(kShooter, [&] { return Soldier(kShooter, "alpha")->transform()->position(); }); };
  const Vector3 start = position();
  m_->In(kShooter, [&] { input_->SetAxis("Vertical", 1); });
  EXPECT_TRUE(m_->d.RunUntil([&] { return m_->In(kShooter, [] { return StepsHeard(); }) >= 2; }, 600))
      << "each foot lands once a stride";
  // A volume across the soldier's way that waits for the local player switches off as the
  // soldier walks in: the soldier's object named itself the local player.
  Vector3 way = position() - start;
  way.y = 0;
  ASSERT_GT(way.magnitude(), 0.1f) << "the soldier walks";
  engine::GameObject* volume = m_->In(kShooter, [&] {
    engine::GameObject* v = engine::GameObject::Create("Volume");
    v->transform()->SetPosition(position() + way.normalized() * 2.5f + Vector3{0, 1, 0});
    auto* box = v->AddComponent<engine::BoxCollider>();
    box->size = {3, 2, 3};
    box->isTrigger = true;
    v->AddComponent<Korvane::DisableOnPlayerEnter>();
    return v;
  });
  EXPECT_TRUE(m_->d.RunUntil([&] { return m_->In(kShooter, [&] { return !volume->activeSelf(); }); }, 600))
      << "the soldier walked into the volume";
  m_->In(kShooter, [&] { input_->SetAxis("Vertical", 0); });
  // A spawned game server plays no footsteps.
  EXPECT_EQ(m_->In(kServer, [] { return StepsHeard(); }), 0);
}

}  // namespace
