// The training match as the phone plays it: the shipped "Tutorial" scene of data/ hosted
// locally in process with the game's bundles, walked through its 22 steps by scripted
// events and hits on the driver's manual clock. Each step's restriction set, guide panel
// and touch hint are read back (the panels through the UI probe); the event steps move on
// 1 s (the last one 2 s) after their event, the cover targets count shots and then
// grenades, and the end reports the training once and leaves for the main menu 4 s later.
// And the interface on its own: guides, hints, the blocker and the content check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "character/animation/animator_info_bake.h"
#include "ai/soldiers/soldier_content.h"
#include "character/equipment/equipment_support.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "client/startup/local_network_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "combat/body_part.h"
#include "combat/character_weapon.h"
#include "combat/player_soldier.h"
#include "character/equipment/player_inventory.h"
#include "combat/player_shooting.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/bundle_test_support.h"
#include "engine/core/debug.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "engine/ui/ui.h"
#include "match/game_manager.h"
#include "match/player_properties.h"
#include "match/scene_game_rule.h"
#include "match/soldier_equipment.h"
#include "match/tutorial_rule.h"
#include "match/tutorial_targets.h"
#include "ui/menus/tutorial_ui.h"
#include "ui/toolkit/probe.h"
#include "combat/install.h"

namespace tutorial_match_test {

using Korvane::PlayerController;
using Korvane::TutorialManager;
using Korvane::TutorialRule;
using Korvane::TutorialState;
using Korvane::UI::UIProbe;

// Waits are added up one frame at a time, so a measured delay can be off by a frame; the checks
// allow two either way.
constexpr double kFrame = engine::testing::kDefaultFrame;

std::string SceneFile() { return std::string(KORVANE_DATA_DIR) + "/scenes/Tutorial.scene"; }

// Compares the 17 permissions one by one. A permission added to the struct has to go into both
// lists at the same place, or a difference in it goes unnoticed.
bool SameRestriction(const Korvane::PlayerRestrict& a, const Korvane::PlayerRestrict& b) {
  const bool x[] = {a.move,      a.look,  a.shoot,  a.aim,         a.evade,        a.enterCover,
                    a.enterCrouchCover, a.coverPeek, a.exitCover, a.vault, a.climb, a.sprint,
                    a.meleeAttack, a.throwGrenade, a.throwGrenadeFromCover, a.switchWeapon, a.reload};
  const bool y[] = {b.move,      b.look,  b.shoot,  b.aim,         b.evade,        b.enterCover,
                    b.enterCrouchCover, b.coverPeek, b.exitCover, b.vault, b.climb, b.sprint,
                    b.meleeAttack, b.throwGrenade, b.throwGrenadeFromCover, b.switchWeapon, b.reload};
  // The bytes compared are those of two plain bool arrays, so padding or other members of the
  // struct can't affect the result.
  return std::memcmp(x, y, sizeof x) == 0;
}

// Every guide panel and hint of the shipped interface, by name.
std::vector<std::string> Shown(const char* folder) {
  // A folder that isn't found reads the same as one with every child hidden, so the empty results
  // expected below lean on the filled ones around them to show that the folder is there.
  std::vector<std::string> shown;
  engine::GameObject* parent = UIProbe::Find(std::string("TutorialCanvas/") + folder);
  if (!parent) return shown;
  for (int i = 0; i < parent->transform()->childCount(); ++i) {
    engine::GameObject* child = parent->transform()->GetChild(i)->gameObject();
    if (child->activeInHierarchy()) shown.push_back(child->name());
  }
  return shown;
}

// Prepares the process as a client would: types, content, bundles and then scenes, each before
// what reads it. The test itself loads the training scene. The driver is a member, so it exists
// before SetUp and can already step the bundle loads there.
class TutorialMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Types the scene and the soldier's template name only in content.
    Korvane::combat::RegisterTypes();
    // The returned types are dropped. The calls are made so that the names are known before any
    // content that uses them is read.
    Korvane::PlayerProperties::StaticType();
    Korvane::PlayerSoldierEquipment::StaticType();
    Korvane::LocalNetworkManager::StaticType();
    Korvane::SceneGameRule::StaticType();
    equipment_test::DataContent().Install();
    Korvane::InstallPlayerShooting();

    // The process id keeps test processes running side by side from sharing this folder, which
    // TearDown deletes.
    site_ = std::filesystem::temp_directory_path() / ("korvane-tutorial-" + std::to_string(::getpid()));
    // The bundles of data/, their controllers baked as the content build does.
    const auto site =
        soldier_test::PackDataFolders(site_, {"character/weapons", "character/animators", "character/equipment", "match"});
    ASSERT_FALSE(site.empty());
    // The two paths differ by one level: the streaming assets are the parent folder and the
    // download address is the packed folder itself. Both are set before the manager is
    // initialised.
    engine::StreamingAssets::SetPath(site.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    // Loading goes on while the driver runs, so the wait has to step it; a plain loop on isDone()
    // would not.
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    for (const char* bundle : {"character/animators", "character/weapons", "character/equipment", "match"}) {
      auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(bundle);
      ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
      // Being done doesn't mean having succeeded, so the error is checked apart from the end of
      // the load.
      ASSERT_FALSE(open->isError()) << bundle;
    }
    ASSERT_TRUE(engine::SceneRegistry::RegisterFile(SceneFile()));
    // Both ways out exist, so leaving by the wrong one would load it and be seen in the list of
    // loaded scenes.
    for (const char* name : {"SafeZoneConnectingScene", "MainMenu"}) engine::SceneRegistry::Register(name, [] {});
    // The loading scene as the client builds it, without its progress bar.
    engine::SceneRegistry::Register(Korvane::SceneLoadingManager::LoadingSceneName, [] {
      engine::GameObject::Create("SceneLoadingManager")->AddComponent<Korvane::SceneLoadingManager>();
    });
    // Records each loaded scene in order, which lets the end of the walk count how often the main
    // menu came up and that the other way out never did.
    engine::SceneManager::sceneLoaded().Subscribe(
        [this](engine::Scene scene, engine::LoadSceneMode) { loaded.push_back(scene.name()); });
    // The rule's report lands in this list, so that the test can tell both when it was made and
    // how many times.
    TutorialRule::finishedMissionSink.Get() = [this](Korvane::TutorialMissionType type) { reported.push_back(type); };
  }
  void TearDown() override {
    // A complete walk has already stopped the host; one that broke off early may have left it
    // running.
    if (engine::NetworkServer::active()) engine::NetworkServer::Shutdown();
    std::error_code ignored;
    // The path is still empty when SetUp stopped before choosing it. With an error code given, a
    // folder that can't be removed doesn't throw out of the clean-up.
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }

  // Null until the game manager exists, and also when the running rule is of another kind.
  TutorialRule* Rule() {
    auto* manager = Korvane::GameManager::instance();
    return manager ? dynamic_cast<TutorialRule*>(manager->gameRule()) : nullptr;
  }
  // Reads as Prepare while there is no rule, so it can be polled from the first frame of loading
  // on.
  TutorialState State() { return Rule() ? Rule()->currentTutorialState : TutorialState::Prepare; }
  // This and Player() dereference without a check: use them once the first wait of the test has
  // seen the player and the rule.
  TutorialManager& Course() { return *TutorialManager::instance(); }
  PlayerController& Player() { return *PlayerController::mine(); }
  void Teleport(engine::Vector3 to) { Player().TeleportTo(to, engine::Quaternion::identity); }
  // The target's hit collider takes a shot, as a gun's trace hands it over.
  static bool Shoot(Korvane::TutorialAttackTarget* target) {
    auto* part = target->GetComponentInChildren<Korvane::CharacterBodyPart>(true);
    // False when the target has no body part as well as when its receiver refuses the damage. One
    // shot deals 30.
    return part && part->GetDamageReceiver()->TakeDamage(30, nullptr, part->GetBodyPart());
  }
  // Frames of the manual clock until the state changes (at most `seconds`); the time taken.
  double TimeUntilStateLeaves(TutorialState from, double seconds) {
    // A state that never changes gives back about `seconds`, so the caller's comparison fails and
    // the test doesn't hang: with a limit of 5, a step due after 1 s reports about 5.
    double waited = 0;
    while (State() == from && waited < seconds) {
      d.Step(kFrame);
      waited += kFrame;
    }
    return waited;
  }

  engine::testing::Driver d;
  std::filesystem::path site_;
  std::vector<std::string> loaded;
  std::vector<Korvane::TutorialMissionType> reported;
};

TEST_F(TutorialMatch, TheShippedSceneWalksItsTwentyTwoStepsAndLeavesForTheMainMenu) {
  engine::SceneManager::LoadScene("Tutorial");
  // The player is tested first, then the rule, then the state. Everything after this line relies
  // on all three.
  ASSERT_TRUE(d.RunUntil([&] { return PlayerController::mine() && Rule() && State() == TutorialState::LookAround; },
                         600))
      << "the phone hosts the scene, spawns its player and starts the first step";
  EXPECT_TRUE(Korvane::UI::CheckTutorialInterface().empty());
  EXPECT_EQ(Korvane::LocalNetworkManager::instance()->maxConnections, 1) << "the training takes no second player";

  // What each step shows as it is entered.
  const auto expectStep = [&](TutorialState state, int restriction, const char* guide, const char* hint) {
    SCOPED_TRACE(std::string("step ") + std::to_string(static_cast<int>(state)));
    EXPECT_EQ(State(), state);
    // The number picks a permission set and is not the step's own: moving to the marker keeps set
    // 2, and the end goes back to 17.
    EXPECT_TRUE(SameRestriction(Player().restrict(), Korvane::TutorialRestriction(restriction))) << "R" << restriction;
    EXPECT_EQ(Shown("Guides"), std::vector<std::string>{guide});
    // The guide's name is also the name of its panel, so it serves as the path to the text.
    const std::string text = UIProbe::Read(std::string("TutorialCanvas/Guides/") + guide + "/Text").text;
    EXPECT_FALSE(text.empty());
    // A step without a hint leaves the one before as it was.
    if (hint) {
      EXPECT_EQ(Shown("TouchHints"), std::vector<std::string>{hint});
    }
    EXPECT_TRUE(Player().invelnerable);
  };
  // An event step: the event, again half a second later (the delay starts anew), and the
  // step moves on one delay after the last one.
  const auto fire = [&](engine::Event<> PlayerController::*event, TutorialState from, double delay) {
    (Player().*event).Invoke();
    // No frame has run since the event, so the hint must be hidden by the event's own handler and
    // not by a later update.
    EXPECT_TRUE(Shown("TouchHints").empty()) << "the event hides the hint";
    d.Steps(30);
    (Player().*event).Invoke();
    // Timed from the second event. If that one didn't restart the delay, a 1 s step would leave
    // after about 0.5 s here and miss the tolerance.
    const double waited = TimeUntilStateLeaves(from, 5);
    EXPECT_NEAR(waited, delay, 2 * kFrame) << "from step " << static_cast<int>(from);
  };

  expectStep(TutorialState::LookAround, 1, "LookAround", "LookAround");
  // Looking around by hand hides the hint.
  d.input().SetAxis("Mouse X", 1);
  d.Steps(3);
  d.input().SetAxis("Mouse X", 0);
  EXPECT_TRUE(Shown("TouchHints").empty()) << "the look input hides the hint";
  EXPECT_EQ(Shown("Guides"), std::vector<std::string>{"LookAround"}) << "the panel stays";
  auto* camera = Korvane::PlayerCameraController::instance();
  ASSERT_NE(camera, nullptr);
  // The two targets are seen one after the other: the first need not stay in view while the camera
  // turns to 90 for the second.
  camera->SetRotation(0, 0);
  d.Steps(10);
  EXPECT_EQ(State(), TutorialState::LookAround) << "one of two look targets seen";
  camera->SetRotation(90, 0);
  ASSERT_TRUE(d.RunUntil([&] { return State() == TutorialState::Move; }, 60));
  expectStep(TutorialState::Move, 2, "Move", "Move");
  d.input().SetAxis("Vertical", 1);
  d.Steps(3);
  d.input().SetAxis("Vertical", 0);
  EXPECT_TRUE(Shown("TouchHints").empty()) << "the stick hides the hint";

  // Offset from where the player stands now, since the frames with the stick held may already have
  // moved it.
  Teleport(Player().GetPosition() + engine::Vector3{0, 0, 1});
  ASSERT_TRUE(d.RunUntil([&] { return State() == TutorialState::MoveToDestination; }, 30));
  expectStep(TutorialState::MoveToDestination, 2, "MoveToDestination", nullptr);
  Teleport({0, 0, 1});
  d.Steps(5);
  EXPECT_EQ(State(), TutorialState::MoveToDestination) << "3 m short of the marker";
  EXPECT_TRUE(UIProbe::Find("TutorialCourse/MoveDestinationPoint")->activeInHierarchy());

  Teleport({1.6f, 0, 4});
  d.Steps(5);
  EXPECT_EQ(State(), TutorialState::MoveToDestination) << "1.6 m beside the marker";
  // Only the horizontal distance counts: a marker above the floor is reached from below.
  Course().moveDestination->SetPosition({0, 3, 4});
  // 0.3 m to the side and 0.3 m beyond make about 0.42 m across the floor. Measured in space, the
  // marker raised to 3 m would be over 3 m away, farther than the 1.6 m that has just failed.
  Teleport({0.3f, 0, 4.3f});
  ASSERT_TRUE(d.RunUntil([&] { return State() == TutorialState::Shoot; }, 30));
  expectStep(TutorialState::Shoot, 3, "Shoot", "Shoot");
  // The player cannot run out: a spent grenade stock is refilled on the next update.
  auto* soldier = dynamic_cast<Korvane::PlayerSoldier*>(&Player());
  ASSERT_NE(soldier, nullptr);
  Korvane::PlayerInventory* inventory = soldier->playerInventory();
  ASSERT_NE(inventory, nullptr);
  ASSERT_NE(inventory->GetCurrentGrenadeItem(), nullptr);
  // The stock is emptied directly, without a throw, so the refill must come from looking at the
  // amount. Without it the grenade steps could leave the player with nothing to throw.
  inventory->SetGrenadeAmount(inventory->GetCurrentGrenadeItem(), 0);
  d.Step();
  EXPECT_GE(inventory->GetCurrentGrenadeAmount(), 1);
  for (const auto& target : Course().shootTargets) {
    // Three shots of 30 make 90 and leave the target standing; the fourth brings it to 120 and
    // fells it. The frame in between gives the rule a chance to move on too early.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shoot(target.Get()));
    d.Step();
    EXPECT_EQ(State(), TutorialState::Shoot) << "three hits do not fell a target";
    EXPECT_TRUE(Shoot(target.Get()));
  }
  // Steps that end with their targets here move on at the next frame, without the delay that the
  // event steps have.
  d.Step();
  expectStep(TutorialState::Reload, 4, "Reload", "Reload");
  Korvane::CharacterWeapon* gun = Korvane::CurrentWeaponOf(*soldier);
  ASSERT_NE(gun, nullptr) << "the loadout's rifle is mounted";
  EXPECT_FALSE(gun->HasAmmoToShoot()) << "the last target's fall empties the magazine, so there is something to reload";

  fire(&PlayerController::onReload, TutorialState::Reload, 1);
  expectStep(TutorialState::SwitchToSecondaryWeapon, 5, "SwitchWeapon", "SwitchWeapon");
  fire(&PlayerController::onSwitchWeapon, TutorialState::SwitchToSecondaryWeapon, 1);
  expectStep(TutorialState::MoveToMeleeAttackDestination, 5, "MoveToMeleeAttackDestination", nullptr);

  Teleport({6, 0, 8});
  ASSERT_TRUE(d.RunUntil([&] { return State() == TutorialState::MeleeAttack; }, 30));
  expectStep(TutorialState::MeleeAttack, 6, "MeleeAttack", "MeleeAttack");
  // One blow of 40 fells each of these, unlike the shooting targets, which take four shots.
  for (const auto& target : Course().meleeAttackTargets)
    EXPECT_TRUE(target->TakeMeleeDamage(40, Korvane::DamageLevel::Low, nullptr));
  d.Step();
  expectStep(TutorialState::ThrowGrenade, 7, "ThrowGrenade", "ThrowGrenade");
  // The throw itself just hides the hint. The step ends when the blast has hit each grenade
  // target, which the loop below does by hand.
  Player().onThrowGrenade.Invoke();
  EXPECT_TRUE(Shown("TouchHints").empty());
  for (const auto& target : Course().grenadeAttackTargets) EXPECT_TRUE(target->TakeExplosionDamage(90, nullptr));
  d.Step();
  expectStep(TutorialState::Evade, 8, "Evade", "Evade");

  fire(&PlayerController::onEvade, TutorialState::Evade, 1);
  expectStep(TutorialState::Sprint, 9, "Sprint", "Sprint");
  EXPECT_TRUE(UIProbe::Find("TutorialCourse/CoverPoint")->activeInHierarchy());
  fire(&PlayerController::onSprint, TutorialState::Sprint, 1);
  expectStep(TutorialState::Vault, 10, "Vault", "Vault");
  fire(&PlayerController::onVault, TutorialState::Vault, 1);
  expectStep(TutorialState::Climb, 11, "Climb", "Climb");
  fire(&PlayerController::onClimb, TutorialState::Climb, 1);
  expectStep(TutorialState::EnterCover, 12, "EnterCover", "EnterCover");
  EXPECT_TRUE(UIProbe::Find("TutorialCourse/CoverWall")->activeInHierarchy());

  // Entering cover blocks leaving it at once, before the step moves on.
  Player().onEnterCover.Invoke();
  // fire() doesn't fit here, because set 13 has to be read between the event and the end of the
  // delay. The step is still EnterCover at this point.
  EXPECT_TRUE(SameRestriction(Player().restrict(), Korvane::TutorialRestriction(13)));
  EXPECT_NEAR(TimeUntilStateLeaves(TutorialState::EnterCover, 5), 1, 2 * kFrame);
  expectStep(TutorialState::CoverPeek, 14, "ShootFromCover", "ShootFromCover");

  // Shots count from standing cover, grenades do not; then the reverse.
  const auto coverRound = [&](const std::vector<engine::Ref<Korvane::TutorialAttackTarget>>& targets, bool shots,
                              TutorialState from) {
    for (const auto& target : targets) {
      // The blast comes first in both rounds. When shots count it must be refused and leave the
      // target up, so that all four shots still land; when grenades count it fells the target and
      // the shot after it is refused.
      EXPECT_EQ(target->TakeExplosionDamage(90, nullptr), !shots);
      if (shots)
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shoot(target.Get()));
      else
        EXPECT_FALSE(Shoot(target.Get()));
    }
    d.Step();
    // The state changes twice: to None as soon as the last target falls, then to the next step
    // after 1 s. The wait is therefore timed from None, and `from` just labels a failure.
    EXPECT_EQ(State(), TutorialState::None) << "parked while the next step waits";
    EXPECT_NEAR(TimeUntilStateLeaves(TutorialState::None, 5), 1, 2 * kFrame) << static_cast<int>(from);
  };
  coverRound(Course().coverAttackTargets, true, TutorialState::CoverPeek);
  expectStep(TutorialState::ThrowGrenadeFromCover, 15, "ThrowGrenadeFromCover", "ThrowGrenadeFromCover");
  // Both standing rounds use the same targets, so they have to be reset in between, or the grenade
  // round would start with them already down.
  for (const auto& target : Course().coverAttackTargets) EXPECT_FALSE(target->isDamaged) << "stood up afresh";
  coverRound(Course().coverAttackTargets, false, TutorialState::ThrowGrenadeFromCover);
  expectStep(TutorialState::ExitCover, 16, "ExitCover", "ExitCover");
  fire(&PlayerController::onExitCover, TutorialState::ExitCover, 1);
  // The crouched steps have guide panels of their own but share their touch hints with the
  // standing ones.
  expectStep(TutorialState::EnterCrouchCover, 17, "EnterCrouchCover", "EnterCover");
  EXPECT_TRUE(UIProbe::Find("TutorialCourse/CrouchCoverWall")->activeInHierarchy());

  Player().onEnterCrouchCover.Invoke();
  EXPECT_TRUE(SameRestriction(Player().restrict(), Korvane::TutorialRestriction(18)));
  // Timed from a single event, with the crouched cover's set 18 already in force during the wait.
  EXPECT_NEAR(TimeUntilStateLeaves(TutorialState::EnterCrouchCover, 5), 1, 2 * kFrame);
  expectStep(TutorialState::CrouchCoverPeek, 19, "ShootFromCrouchCover", "ShootFromCover");
  // Peeking out hides the hint and no more; the targets decide when the step is over.
  Player().onCoverPeek.Invoke();
  EXPECT_TRUE(Shown("TouchHints").empty());
  coverRound(Course().crouchCoverAttackTargets, true, TutorialState::CrouchCoverPeek);
  expectStep(TutorialState::CrouchThrowGrenadeFromCover, 20, "ThrowGrenadeFromCrouchCover", "ThrowGrenadeFromCover");
  coverRound(Course().crouchCoverAttackTargets, false, TutorialState::CrouchThrowGrenadeFromCover);
  expectStep(TutorialState::ExitCrouchCover, 21, "ExitCrouchCover", "ExitCover");

  // Still empty on the last step, so the one entry found below comes from finishing the course and
  // not from a step on the way.
  EXPECT_TRUE(reported.empty());
  fire(&PlayerController::onExitCover, TutorialState::ExitCrouchCover, 2);
  EXPECT_EQ(State(), TutorialState::End);
  EXPECT_TRUE(SameRestriction(Player().restrict(), Korvane::TutorialRestriction(17)));
  EXPECT_TRUE(Shown("Guides").empty());
  EXPECT_TRUE(Shown("TouchHints").empty());
  EXPECT_TRUE(UIProbe::Read("TutorialCanvas/CompletePopup").active);
  EXPECT_EQ(UIProbe::Read("TutorialCanvas/CompletePopup/Text").text, "Training complete");
  EXPECT_EQ(reported, std::vector<Korvane::TutorialMissionType>{Korvane::TutorialMissionType::Training});
  // If the handler were still attached, this event could start the ending again; the count of
  // reports at the end would then be more than one.
  Player().onExitCover.Invoke();  // nothing listens any more

  // Signed out: the main menu, 4 s after the popup.
  const std::size_t before = loaded.size();
  // The cast rounds down, so this stays within 3.9 s. Comparing with the count taken just before
  // leaves out the scenes loaded on the way into the training.
  d.Steps(static_cast<int>(3.9 / kFrame));
  EXPECT_EQ(loaded.size(), before);
  ASSERT_TRUE(d.RunUntil([&] { return engine::SceneManager::GetActiveScene().name() == "MainMenu"; }, 60));
  // Extra frames on the main menu, so that a second scene change or a second report would have
  // time to show in the counts below.
  d.Steps(120);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "MainMenu") << "and stays there";
  EXPECT_EQ(reported.size(), 1u) << "reported once";
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "MainMenu"), 1);
  EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "SafeZoneConnectingScene"), 0);
  EXPECT_FALSE(engine::NetworkServer::active()) << "the phone's own host has stopped";
}

}  // namespace tutorial_match_test
