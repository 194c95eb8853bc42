// Hub avatars from the shipped template (data/safezone) on a game server and two phones in
// process: phone A's stick is held for 3 s; on phone B the avatar shows after its first
// update, and on phone B and on the server it follows the replicated move direction and
// body position. Every process takes the avatar from data/ alone.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/scene/scene_document.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/match_worlds.h"
#include "safezone/safezone_player_controller.h"
#include "safezone_content.h"

namespace Korvane {
namespace {

using match_test::kServer;

std::string ReadData(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SafeZonePlayerController* AvatarOf(match_test::MatchWorlds& m, int world, const std::string& name) {
  PlayerProperties* p = m.Props(world, name);
  return p ? p->GetComponent<SafeZonePlayerController>() : nullptr;
}

TEST(SafeZoneAvatarSync, PhoneAsStickMovesItsAvatarOnTheServerAndOnPhoneB) {
  engine::SceneDocument avatar;
  ASSERT_TRUE(avatar.Parse(ReadData("safezone/SafeZonePlayer.prefab"), "SafeZonePlayer.prefab"));
  safezone_test::SafeZoneBundle bundle("korvane-safezone-sync");

  match_test::MatchWorlds m(2, &avatar);
  constexpr int kA = 1, kB = 2;
  // Every process opens the hub's bundle, where the template finds its animator controller.
  for (int w : {kServer, kA, kB}) {
    bundle.Open(m.d, [&](const std::function<void()>& f) { m.In(w, f); });
    if (HasFatalFailure()) return;
  }
  auto input = std::make_shared<engine::ScriptedInputSource>();
  PlayerInputReceiver* receiver = nullptr;
  m.In(kA, [&] {
    engine::Input::SetSource(input);
    receiver = engine::GameObject::Create("TouchInput")->AddComponent<PlayerInputReceiver>();
  });
  auto rule = std::make_shared<match_test::TimedRule>();
  rule->minPlayerCountToStart = 99;
  m.StartServer(rule);
  m.Join(kA, "alpha");
  m.Join(kB, "bravo");
  auto all = [&] {
    for (int w : {kServer, kA, kB})
      if (!AvatarOf(m, w, "alpha") || !AvatarOf(m, w, "bravo")) return false;
    return true;
  };
  ASSERT_TRUE(m.d.RunUntil(all));
  // The phones take the keyframes the server forwards (as the game's network manager does).
  for (int w : {kA, kB})
    m.In(w, [&] {
      QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(m.NetManager(w)->client()->connection());
    });
  for (int w : {kServer, kA, kB})
    m.In(w, [&] {
      for (const char* name : {"alpha", "bravo"})
        EXPECT_NE(AvatarOf(m, w, name)->cAnimator()->runtimeAnimatorController(), nullptr) << w << name;
    });
  m.Steps(2);
  EXPECT_TRUE(m.In(kB, [&] { return AvatarOf(m, kB, "alpha")->ShouldBeVisible(); }))
      << "shown after its first update";

  m.In(kA, [&] {
    receiver->allowedToControl = true;
    engine::Cursor::Lock(true);
    input->SetAxis("Vertical", 1);
  });
  m.Steps(180);  // 3 s
  const engine::Vector3 onA = m.In(kA, [&] { return AvatarOf(m, kA, "alpha")->transform()->position(); });
  EXPECT_GT(onA.z, 3) << "phone A walked its avatar forward";
  for (int w : {kServer, kB}) {
    m.In(w, [&] {
      SafeZonePlayerController* copy = AvatarOf(m, w, "alpha");
      EXPECT_GT(copy->currentLocalKeyframeID, 0u) << w;
      EXPECT_NEAR(copy->syncGlobalMoveVector.x, 0, 1e-3) << w;
      EXPECT_NEAR(copy->syncGlobalMoveVector.y, 1, 1e-3) << w << ": the synced move direction";
      EXPECT_NEAR(copy->transform()->position().z, onA.z, 1.0f) << w << ": the replicated body position";
      EXPECT_TRUE(copy->ShouldBeVisible()) << w;
    });
  }

  m.In(kA, [&] { input->SetAxis("Vertical", 0); });
  m.Steps(60);
  for (int w : {kServer, kB})
    m.In(w, [&] {
      EXPECT_EQ(AvatarOf(m, w, "alpha")->syncGlobalMoveVector.y, 0) << w << ": standing sends no direction";
    });

  // An emote on phone A reaches phone B and the server through the replicated animator
  // states alone.
  EmotionItem wave;
  wave.emotionActionType = "Wave";
  wave.animatorTriggerName = "Wave";
  wave.animatorTriggerHash = engine::StringHash("Wave");
  m.In(kA, [&] {
    SafeZonePlayerController* mine = AvatarOf(m, kA, "alpha");
    mine->emotionActionHandler = EmotionActionHandler();
    mine->emotionActionHandler.Initialize(mine->cAnimator(), mine->actionManager(), std::vector<const EmotionItem*>{&wave});
    receiver->TakeEmotionAction("Wave");
  });
  auto waving = [&](int w) {
    return m.In(w, [&] { return AvatarOf(m, w, "alpha")->cAnimator()->GetCurrentStateSnapshot(0).IsName("Wave"); });
  };
  ASSERT_TRUE(m.d.RunUntil([&] { return waving(kA); }, 60));
  EXPECT_TRUE(m.d.RunUntil([&] { return waving(kB) && waving(kServer); }, 30)) << "the emote seen by the others";
  EXPECT_TRUE(m.In(kB, [&] { return AvatarOf(m, kB, "alpha")->appliedPositionSynchronization; }));
}

}  // namespace
}  // namespace Korvane
