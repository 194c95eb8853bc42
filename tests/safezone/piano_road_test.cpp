// The hub's piano from the shipped documents (data/safezone) between a dedicated hub server and
// two phones over loopback sockets and the game's own transport: two use requests sent in one
// frame seat exactly one player, the winner's piece replicates to both phones, and the
// reserving phone's disconnection frees and silences the piano.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/free_port.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/transport/lidgren_network_transport.h"
#include "match/game_manager.h"
#include "match/match_worlds.h"
#include "safezone/piano.h"
#include "safezone/safezone_player_controller.h"

namespace Korvane {
// Not anonymous: the unity build puts the in-process piano test beside this one.
namespace piano_road {

using match_test::kServer;

std::string ReadHubDocument(const std::string& relative) {
  std::ifstream in(std::string(KORVANE_DATA_DIR) + "/" + relative);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Piano* PianoHere() {
  engine::GameObject* go = engine::GameObject::Find("Piano");
  return go ? go->GetComponent<Piano>() : nullptr;
}

class PianoRoad : public ::testing::Test {
 protected:
  static constexpr int kA = 1, kB = 2;

  void SetUp() override {
    ASSERT_TRUE(avatar_.Parse(ReadHubDocument("safezone/SafeZonePlayer.prefab"), "SafeZonePlayer.prefab"));
    ASSERT_TRUE(piano_.Parse(ReadHubDocument("safezone/Piano.prefab"), "Piano.prefab"));
    auto load = engine::AnimatorController::Load(ReadHubDocument("safezone/SafeZonePlayerAnimator.controller"),
                                                 "SafeZonePlayerAnimator.controller");
    ASSERT_TRUE(load) << load.error;
    controller_ = load.asset;
    m_ = std::make_unique<match_test::MatchWorlds>(2, &avatar_, [this](int, engine::GameObject&) {
      engine::NetworkTransport::SetActive(std::make_shared<LidgrenNetworkTransport>());
      piano_.Instantiate();
      // The content build packs the recordings; the documents name them.
      for (Piano::PianoMusic& music : PianoHere()->playlist) music.audioClip = engine::AudioClip::Create(music.displayName, 60);
    });
    auto rule = std::make_shared<match_test::TimedRule>();
    rule->minPlayerCountToStart = 99;
    for (int w = 0; w < m_->d.size(); ++w) m_->In(w, [&] { GameManager::instance()->constrainedGameRule = rule; });
    ASSERT_TRUE(m_->ListenOnLoopback()) << "no free port to listen on";
    Join(kA, "alpha");
    Join(kB, "bravo");
  }

  bool Wait(const std::function<bool()>& pred, const char* what) { return m_->StepUntil(pred, what); }

  void Join(int world, const std::string& name) {
    m_->JoinOnLoopback(world, name);
    ASSERT_TRUE(Wait([&] { return Avatar(world, name) && Avatar(kServer, name); }, "the avatar spawned"));
    // As the game's network managers do on connecting.
    m_->In(world, [&] {
      engine::NetworkConnection* conn = m_->NetManager(world)->client()->connection();
      QeSynchronization::KeyframeSynchronizationHandler::RegisterHandler(conn);
      InteractableBase::RegisterHandlers(conn);
      Piano::RegisterHandlers(conn);
    });
    // The template's animator gets the shipped controller (the content build packs it).
    for (int w = 0; w < m_->d.size(); ++w)
      m_->In(w, [&] {
        for (PlayerProperties* p : PlayerProperties::playerPropertiesList())
          if (auto* a = p->GetComponent<SafeZonePlayerController>(); a && !a->cAnimator()->runtimeAnimatorController())
            a->cAnimator()->SetController(controller_);
      });
  }

  SafeZonePlayerController* Avatar(int world, const std::string& name) {
    PlayerProperties* p = m_->Props(world, name);
    return p ? p->GetComponent<SafeZonePlayerController>() : nullptr;
  }
  Piano* PianoIn(int world) {
    return m_->In(world, [] { return PianoHere(); });
  }
  std::string HeardIn(int world) {
    return m_->In(world, [] {
      engine::AudioSource* source = PianoHere()->audioSource.Get();
      return source->clip() && source->isPlaying() ? source->clip()->name : std::string();
    });
  }

  engine::SceneDocument avatar_, piano_;
  decltype(engine::AnimatorController::Load("", "").asset) controller_;
  std::unique_ptr<match_test::MatchWorlds> m_;
};

TEST_F(PianoRoad, OneOfTwoRequestsWinsItsPieceReachesBothPhonesAndItsDisconnectionFreesThePiano) {
  const char* names[] = {"", "alpha", "bravo"};
  // Both phones ask in the same frame.
  for (int w : {kA, kB}) m_->In(w, [&] { PianoHere()->SendUsingPianoRequest(Avatar(w, names[w])); });
  ASSERT_TRUE(Wait([&] { return !Avatar(kA, "alpha")->usingPianoLocked && !Avatar(kB, "bravo")->usingPianoLocked; },
                   "both answers"));
  SafeZonePlayerMotor* seated = PianoIn(kServer)->reserver();
  ASSERT_TRUE(seated);
  const int winner = seated == Avatar(kServer, "alpha") ? kA : kB, loser = winner == kA ? kB : kA;
  EXPECT_EQ(m_->In(winner, [&] { return Avatar(winner, names[winner])->pianoToUse.Get(); }), PianoIn(winner))
      << "the winner takes the seat";
  EXPECT_EQ(m_->In(loser, [&] { return Avatar(loser, names[loser])->pianoToUse.Get(); }), nullptr)
      << "the second request failed";

  // The winner's piece 2 replicates as 3 to both phones, who hear it.
  m_->In(winner, [] { PianoHere()->SendPlayMusicRequest(2); });
  ASSERT_TRUE(Wait([&] { return PianoIn(kA)->currentMusic() == 3 && PianoIn(kB)->currentMusic() == 3; },
                   "the piece on both phones"));
  EXPECT_EQ(PianoIn(kServer)->currentMusic(), 3);
  for (int w : {kA, kB}) {
    EXPECT_TRUE(PianoIn(w)->inUse()) << w;
    EXPECT_EQ(HeardIn(w), "Harbour Blues") << w;
  }

  // The reserving phone disconnects: free and silent in the server frame after its avatar goes.
  m_->Leave(winner);
  ASSERT_TRUE(Wait([&] { return !Avatar(kServer, names[winner]); }, "the leaver's avatar gone"));
  m_->d.Step();
  EXPECT_FALSE(PianoIn(kServer)->inUse());
  EXPECT_EQ(PianoIn(kServer)->currentMusic(), 0);
  ASSERT_TRUE(Wait([&] { return !PianoIn(loser)->inUse() && PianoIn(loser)->currentMusic() == 0; },
                   "the piano free on the other phone"));
  EXPECT_EQ(HeardIn(loser), "");
}

}  // namespace piano_road
}  // namespace Korvane
