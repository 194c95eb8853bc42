// Where the foundation finds the local player: on the soldier ground of data/ the player
// camera rig and the soldier's object fill the references by themselves, so that a foot of
// the soldier is heard and a volume that waits for the player switches off as it walks in;
// the references clear when the rig goes and when the soldier loses its authority.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "character/animation/footsteps.h"
#include "character/player/player_camera_controller.h"
#include "character/player/player_controller.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "foundation/audio_setting.h"
#include "foundation/audio_source_pool.h"
#include "foundation/player_references.h"
#include "foundation/scene_components.h"

namespace Korvane {
namespace {

constexpr double kReferenceFrame = 1.0 / 60.0;

int FootstepsPlayed() {
  int n = 0;
  for (const engine::AudioEvent& e : engine::AudioMixer::current().events())
    if (e.kind == engine::AudioEventKind::Play) ++n;
  return n;
}

struct PlayerReferencesScene : ::testing::Test {
  void SetUp() override { Load(false); }
  // The scene, its soldier with a network identity of the local player when `networked`.
  void Load(bool networked) {
    std::ifstream in(KORVANE_DATA_DIR "/scenes/SoldierTest.scene");
    ASSERT_TRUE(in) << "the test scene is missing";
    std::stringstream text;
    text << in.rdbuf();
    std::string scene = text.str();
    if (networked) {
      const std::string controller = R"({"type": "PlayerController"})";
      ASSERT_NE(scene.find(controller), std::string::npos);
      scene.replace(scene.find(controller), controller.size(), R"({"type": "NetworkIdentity"}, )" + controller);
    }
    engine::SceneDocument doc;
    ASSERT_TRUE(doc.Parse(scene, "scenes/SoldierTest.scene"));
    doc.Instantiate();
    soldier = engine::GameObject::Find("Soldier")->GetComponent<PlayerController>();
    ASSERT_NE(soldier, nullptr);
    camera = PlayerCameraController::instance();
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override { IFootstepSurfaceDatabase::Install(nullptr); }

  engine::testing::Driver d;
  PlayerController* soldier = nullptr;
  PlayerCameraController* camera = nullptr;
};

TEST_F(PlayerReferencesScene, TheSoldiersFootIsHeardAndAVolumeSwitchesOffAsItWalksIn) {
  // A volume across the soldier's way, that waits for the local player.
  engine::GameObject* volume = engine::GameObject::Create("Volume");
  volume->transform()->SetPosition({0, 1, 3});
  auto* box = volume->AddComponent<engine::BoxCollider>();
  box->size = {4, 2, 1};
  box->isTrigger = true;
  volume->AddComponent<DisableOnPlayerEnter>();

  // A foot on the soldier, stepping on the floor, with a sound for it.
  engine::AudioMixer::current().SetRecording(true);
  Utilities::AudioSetting::SetSoundEffectVolume(1);
  engine::GameObject::Create("AudioPool")->AddComponent<AudioSourcePooling::AudioSourcePoolManager>()->poolSize = 4;
  FootstepSurfaceTables tables;
  tables.footsteps["floor"] = {"floor", "Floor", {engine::GameObject::Find("Floor")->tag()}, {}, {engine::AudioClip::Create("step", 0.3f)}};
  tables.makers["boots"] = {"boots", "Boots", {"floor"}};
  IFootstepSurfaceDatabase::Install(&tables);
  engine::GameObject* footObject = engine::GameObject::Create("Foot");
  footObject->transform()->SetParent(soldier->transform(), false);
  footObject->SetActive(false);
  auto* foot = footObject->AddComponent<FootstepTrigger>();
  foot->footstepMaker.footstepMakerDataID = "boots";
  foot->floorLayer = 1;
  foot->enableOnAwake = true;
  foot->SetVolumeScale(1);
  footObject->SetActive(true);

  d.input().SetAxis("Vertical", 1);
  for (int stride = 0; stride < 8 && volume->activeSelf(); ++stride) {
    footObject->transform()->SetLocalPosition({0, 0.5f, 0});
    d.Steps(6, kReferenceFrame);
    footObject->transform()->SetLocalPosition({0, 0.05f, 0});
    d.Steps(6, kReferenceFrame);
  }
  EXPECT_EQ(PlayerReferences::localPlayer(), soldier->gameObject());
  EXPECT_EQ(PlayerReferences::cameraRig(), camera->transform());
  EXPECT_GE(FootstepsPlayed(), 1) << "the camera rig is near enough to hear the foot";
  EXPECT_FALSE(volume->activeSelf()) << "the soldier walked into the volume";
}

struct NetworkedPlayerReferencesScene : PlayerReferencesScene {
  void SetUp() override { Load(true); }
};

TEST_F(NetworkedPlayerReferencesScene, TheReferencesClearWhenTheRigGoesAndTheAuthorityIsLost) {
  auto* identity = soldier->GetComponent<engine::NetworkIdentity>();
  ASSERT_NE(identity, nullptr);
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::localPlayer(), nullptr) << "no authority yet";
  EXPECT_EQ(PlayerReferences::cameraRig(), camera->transform());
  identity->ForceAuthority(true);
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::localPlayer(), soldier->gameObject()) << "gained";
  identity->ForceAuthority(false);
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::localPlayer(), nullptr) << "lost";
  identity->ForceAuthority(true);
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::localPlayer(), soldier->gameObject());

  // A second rig is a duplicate that goes away; it leaves the first one registered.
  engine::GameObject::Create("SecondRig")->AddComponent<PlayerCameraController>();
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::cameraRig(), camera->transform());
  engine::Object::Destroy(camera->gameObject());
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::cameraRig(), nullptr);
  engine::Object::Destroy(soldier->gameObject());
  d.Step(kReferenceFrame);
  EXPECT_EQ(PlayerReferences::localPlayer(), nullptr);
}

}  // namespace
}  // namespace Korvane
