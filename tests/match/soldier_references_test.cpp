// The armed test soldier in a match fills the foundation's player references by itself: on
// each client its own soldier is the local player and a player camera rig in the scene is
// where sounds listen from, so that a volume waiting for the player switches off where the
// local soldier stands in it, and nowhere else.
#include <gtest/gtest.h>

#include <map>

#include "character/player/player_camera_controller.h"
#include "engine/physics/collider.h"
#include "foundation/player_references.h"
#include "foundation/scene_components.h"
#include "match/soldier_fight.h"

namespace {

class SoldierReferences : public match_test::SoldierFight {
 protected:
  void Dress(int world, engine::GameObject&) override {
    engine::GameObject::Create("PlayerCamera")->AddComponent<Korvane::PlayerCameraController>();
    // Around the spot where FaceOff puts the target, away from where the soldiers spawn.
    engine::GameObject* volume = engine::GameObject::Create("Volume");
    volume->transform()->SetPosition({0, 1, match_test::kRange});
    auto* box = volume->AddComponent<engine::BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    volume->AddComponent<Korvane::DisableOnPlayerEnter>();
    volumes_[world] = volume;
  }
  bool VolumeOn(int world) {
    return m_->In(world, [&] {
      engine::GameObject* v = volumes_[world].Get();
      return v && v->activeSelf();
    });
  }
  std::map<int, engine::Ref<engine::GameObject>> volumes_;
};

TEST_F(SoldierReferences, TheLocalSoldierSwitchesOffAVolumeOnlyOnItsOwnClient) {
  for (int client : {kShooter, kTarget}) {
    m_->In(client, [&] {
      const char* mine = client == kShooter ? "alpha" : "bravo";
      EXPECT_EQ(Korvane::PlayerReferences::localPlayer(), Soldier(client, mine)->gameObject()) << mine;
      ASSERT_NE(Korvane::PlayerCameraController::instance(), nullptr);
      EXPECT_EQ(Korvane::PlayerReferences::cameraRig(), Korvane::PlayerCameraController::instance()->transform());
    });
  }
  m_->In(kServer, [&] { EXPECT_EQ(Korvane::PlayerReferences::localPlayer(), nullptr) << "the server has no player"; });
  ASSERT_TRUE(VolumeOn(kTarget)) << "nobody is in the volume yet";
  EXPECT_TRUE(m_->d.RunUntil(
      [&] {
        FaceOff();
        return !VolumeOn(kTarget);
      },
      120))
      << "the target's own soldier stands in the volume";
  EXPECT_TRUE(VolumeOn(kShooter)) << "there the target is someone else's soldier";
  EXPECT_TRUE(VolumeOn(kServer));
}

}  // namespace
