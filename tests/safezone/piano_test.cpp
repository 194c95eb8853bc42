// The hub's piano from the shipped documents (data/safezone) on a game server and phones in
// process (the in-process memory transport, under the driver's clocks): reservation, the
// replicated piece, late joiners, a player leaving, and requests that must be ignored.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "character/player/player_input.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/physics/character_controller.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "match/match_worlds.h"
#include "safezone/music_zones.h"
#include "safezone/piano.h"
#include "safezone/safezone_player_controller.h"
#include "safezone/install.h"

namespace Korvane {
namespace {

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

class PianoHub : public ::testing::Test {
 protected:
  static constexpr int kA = 1, kB = 2, kC = 3;

  void SetUp() override {
    ASSERT_TRUE(avatar_.Parse(ReadHubDocument("safezone/SafeZonePlayer.prefab"), "SafeZonePlayer.prefab"));
    ASSERT_TRUE(piano_.Parse(ReadHubDocument("safezone/Piano.prefab"), "Piano.prefab"));
    auto load = engine::AnimatorController::Load(ReadHubDocument("safezone/SafeZonePlayerAnimator.controller"),
                                                 "SafeZonePlayerAnimator.controller");
    ASSERT_TRUE(load) << load.error;
    controller_ = load.asset;
    m_ = std::make_unique<match_test::MatchWorlds>(3, &avatar_, [this](int, engine::GameObject&) {
      piano_.Instantiate();
      // The content build packs the recordings; the documents name them.
      for (Piano::PianoMusic& music : PianoHere()->playlist) music.audioClip = engine::AudioClip::Create(music.displayName, 60);
    });
    auto rule = std::make_shared<match_test::TimedRule>();
    rule->minPlayerCountToStart = 99;
    m_->StartServer(rule);
    Join(kA, "alpha");
    Join(kB, "bravo");
  }

  void Join(int world, const std::string& name) {
    m_->Join(world, name);
    ASSERT_TRUE(m_->d.RunUntil([&] { return Avatar(world, name) && Avatar(kServer, name); }));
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
    m_->Steps(2);
  }

  SafeZonePlayerController* Avatar(int world, const std::string& name) {
    PlayerProperties* p = m_->Props(world, name);
    return p ? p->GetComponent<SafeZonePlayerController>() : nullptr;
  }
  Piano* PianoIn(int world) {
    return m_->In(world, [] { return PianoHere(); });
  }
  std::uint8_t MusicIn(int world) { return PianoIn(world)->currentMusic(); }
  // What the piano's sound source plays in that world: the clip's name, "" for silence.
  std::string HeardIn(int world) {
    return m_->In(world, [] {
      engine::AudioSource* source = PianoHere()->audioSource.Get();
      return source->clip() && source->isPlaying() ? source->clip()->name : std::string();
    });
  }

  // A raw request from a phone: piano, avatar and the rest of the body as given.
  void SendRaw(int world, std::int16_t type, const std::function<void(engine::NetworkWriter&)>& body) {
    m_->In(world, [&] {
      engine::NetworkWriter w;
      w.StartMessage(type);
      body(w);
      w.FinishMessage();
      m_->NetManager(world)->client()->connection()->SendBytes(w.AsSpan(), 0);
    });
  }

  engine::SceneDocument avatar_, piano_;
  decltype(engine::AnimatorController::Load("", "").asset) controller_;
  std::unique_ptr<match_test::MatchWorlds> m_;
};

TEST_F(PianoHub, OneSeatTheWinnersPieceReachesEveryoneAndALeaverFreesIt) {
  ASSERT_TRUE(PianoIn(kServer) && PianoIn(kA) && PianoIn(kB));
  EXPECT_EQ(PianoIn(kA)->playlist.size(), 3u) << "the playlist comes from the document";

  // Both phones ask in the same frame: the first the server handles wins.
  for (int w : {kA, kB})
    m_->In(w, [&] { PianoHere()->SendUsingPianoRequest(Avatar(w, w == kA ? "alpha" : "bravo")); });
  EXPECT_TRUE(Avatar(kA, "alpha")->usingPianoLocked) << "held until the answer";
  m_->Steps(3);
  SafeZonePlayerMotor* seated = PianoIn(kServer)->reserver();
  ASSERT_TRUE(seated);
  const bool aWon = seated == Avatar(kServer, "alpha");
  const int winner = aWon ? kA : kB, loser = aWon ? kB : kA;
  const std::string winnerName = aWon ? "alpha" : "bravo", loserName = aWon ? "bravo" : "alpha";
  // (References resolve in their own world.)
  EXPECT_EQ(m_->In(winner, [&] { return Avatar(winner, winnerName)->pianoToUse.Get(); }), PianoIn(winner))
      << "the winner takes the seat";
  EXPECT_EQ(m_->In(loser, [&] { return Avatar(loser, loserName)->pianoToUse.Get(); }), nullptr)
      << "the second request failed";
  for (int w : {kA, kB}) EXPECT_FALSE(Avatar(w, w == kA ? "alpha" : "bravo")->usingPianoLocked) << w;
  for (int w : {kServer, kA, kB}) EXPECT_TRUE(PianoIn(w)->inUse()) << w;

  // The loser's play and exit requests are ignored.
  auto named = [&](int w, const std::string& name) {
    return [this, w, name](engine::NetworkWriter& out) {
      out.Write(PianoIn(w)->networkIdentity());
      out.Write(Avatar(w, name)->networkIdentity());
    };
  };
  SendRaw(loser, Piano::requestPlayingPianoMusicMsgId, [&](engine::NetworkWriter& w) {
    named(loser, loserName)(w);
    w.Write(std::uint8_t{0});
  });
  SendRaw(loser, Piano::requestExitingPianoMsgId, named(loser, loserName));
  m_->Steps(3);
  EXPECT_EQ(MusicIn(kServer), 0);
  EXPECT_EQ(PianoIn(kServer)->reserver(), seated);

  // The winner's piece 2 replicates as 3 to both phones, who hear it.
  m_->In(winner, [] { PianoHere()->SendPlayMusicRequest(2); });
  m_->Steps(12);
  for (int w : {kServer, kA, kB}) EXPECT_EQ(MusicIn(w), 3) << w;
  for (int w : {kA, kB}) EXPECT_EQ(HeardIn(w), "Harbour Blues") << w;
  EXPECT_TRUE(PianoIn(kA)->isPlaying());

  // The server does not check the index; a phone without that piece stays silent.
  m_->In(winner, [] { PianoHere()->SendPlayMusicRequest(7); });
  m_->Steps(12);
  for (int w : {kServer, kA, kB}) EXPECT_EQ(MusicIn(w), 8) << w;
  for (int w : {kA, kB}) EXPECT_EQ(HeardIn(w), "") << w;

  // A late joiner hears the piece already playing.
  m_->In(winner, [] { PianoHere()->SendPlayMusicRequest(0); });
  m_->Steps(12);
  Join(kC, "charlie");
  EXPECT_EQ(MusicIn(kC), 1);
  EXPECT_EQ(HeardIn(kC), "Nocturne");

  // The reserving phone leaves: free and silent in the next server frame after its avatar
  // is gone, for everyone.
  m_->Leave(winner);
  ASSERT_TRUE(m_->d.RunUntil([&] { return !Avatar(kServer, winnerName); }));
  m_->Steps(1);
  EXPECT_FALSE(PianoIn(kServer)->inUse());
  EXPECT_EQ(MusicIn(kServer), 0);
  m_->Steps(12);
  for (int w : {loser, kC}) {
    EXPECT_FALSE(PianoIn(w)->inUse()) << w;
    EXPECT_EQ(HeardIn(w), "") << w;
  }
}

// The winner sits down: on its phone the body is drawn onto the piano's seat pose while the
// sit-down state plays and rests exactly on it once seated; the other phone's copy, told the
// piano by the keyframes, takes the same seat. Standing up frees the piano.
TEST_F(PianoHub, TheSeatedAvatarTakesThePianosSeatPose) {
  m_->In(kA, [&] { PianoHere()->SendUsingPianoRequest(Avatar(kA, "alpha")); });
  m_->Steps(3);
  ASSERT_EQ(PianoIn(kServer)->reserver(), Avatar(kServer, "alpha"));
  const auto seatIn = [&](int w) {
    return m_->In(w, [] {
      engine::Vector3 position;
      engine::Quaternion rotation;
      PianoHere()->GetUsingPianoInfo(position, rotation);
      return std::make_pair(position, rotation);
    });
  };
  const auto distanceToSeat = [&](int w) {
    return m_->In(w, [&] {
      return (Avatar(w, "alpha")->transform()->position() - seatIn(w).first).magnitude();
    });
  };
  const float before = distanceToSeat(kA);
  ASSERT_GT(before, 0.5f) << "the avatar starts away from the seat";
  bool matching = false;
  for (int i = 0; i < 600 && !matching; ++i) {
    m_->Steps(1);
    matching = m_->In(kA, [&] { return Avatar(kA, "alpha")->IsUsingPianoMatching(); });
  }
  ASSERT_TRUE(matching) << "the avatar sits down";
  for (int i = 0; i < 600 && !m_->In(kA, [&] { return Avatar(kA, "alpha")->UsingPiano(); }); ++i) m_->Steps(1);
  m_->Steps(30);
  EXPECT_LT(distanceToSeat(kA), 1e-3f) << "seated exactly on the seat";
  const engine::Quaternion seatRotation = seatIn(kA).second;
  EXPECT_GT(std::abs(engine::Quaternion::Dot(m_->In(kA, [&] { return Avatar(kA, "alpha")->transform()->rotation(); }),
                                             seatRotation)),
            0.9999f);
  m_->Steps(60);
  EXPECT_LT(distanceToSeat(kB), 1e-3f) << "the other phone's copy sits on the same seat";

  // A firm push of the stick stands the avatar up; leaving the piano's states frees the seat.
  auto input = std::make_shared<engine::ScriptedInputSource>();
  m_->In(kA, [&] {
    engine::Input::SetSource(input);
    auto* receiver = engine::GameObject::Create("TouchInput")->AddComponent<PlayerInputReceiver>();
    receiver->allowedToControl = true;
    engine::Cursor::Lock(true);
    input->SetAxis("Vertical", 1);
  });
  for (int i = 0; i < 600 && PianoIn(kServer)->reserver(); ++i) m_->Steps(1);
  EXPECT_FALSE(PianoIn(kServer)->reserver()) << "the exit request reached the server";
  EXPECT_FALSE(m_->In(kA, [&] { return Avatar(kA, "alpha")->UsingPiano(); }));
  m_->Steps(12);
  for (int w : {kServer, kA, kB}) EXPECT_FALSE(PianoIn(w)->inUse()) << w;
}

TEST_F(PianoHub, RequestsForAnotherAvatarOrCutShortOrUnknownChangeNothing) {
  const auto untouched = [&] {
    Piano* p = PianoIn(kServer);
    return !p->reserver() && !p->inUse() && p->currentMusic() == 0;
  };
  // B names A's avatar.
  SendRaw(kB, Piano::requestUsingPianoMsgId, [&](engine::NetworkWriter& w) {
    w.Write(PianoIn(kB)->networkIdentity());
    w.Write(Avatar(kB, "alpha")->networkIdentity());
  });
  m_->Steps(3);
  EXPECT_TRUE(untouched());
  struct PianoBadRequest {
    const char* what;
    std::int16_t type;
    std::function<void(engine::NetworkWriter&)> body;
  };
  const std::vector<PianoBadRequest> cases = {
      {"6100 without the avatar", Piano::requestUsingPianoMsgId,
       [&](engine::NetworkWriter& w) { w.Write(PianoIn(kB)->networkIdentity()); }},
      {"6100 naming an unknown piano", Piano::requestUsingPianoMsgId,
       [&](engine::NetworkWriter& w) {
         w.WritePackedUInt32(9999);
         w.Write(Avatar(kB, "bravo")->networkIdentity());
       }},
      {"6100 naming the avatar as the piano", Piano::requestUsingPianoMsgId,
       [&](engine::NetworkWriter& w) {
         w.Write(Avatar(kB, "bravo")->networkIdentity());
         w.Write(Avatar(kB, "bravo")->networkIdentity());
       }},
      {"6103 without the index", Piano::requestPlayingPianoMusicMsgId,
       [&](engine::NetworkWriter& w) {
         w.Write(PianoIn(kB)->networkIdentity());
         w.Write(Avatar(kB, "bravo")->networkIdentity());
       }},
      {"6103 naming an unknown avatar", Piano::requestPlayingPianoMusicMsgId,
       [&](engine::NetworkWriter& w) {
         w.Write(PianoIn(kB)->networkIdentity());
         w.WritePackedUInt32(9998);
         w.Write(std::uint8_t{1});
       }},
  };
  for (const PianoBadRequest& c : cases) {
    SendRaw(kB, c.type, c.body);
    m_->Steps(3);
    EXPECT_TRUE(untouched()) << c.what;
  }
  // The phone is still there and its proper request still works.
  m_->In(kB, [&] { PianoHere()->SendUsingPianoRequest(Avatar(kB, "bravo")); });
  m_->Steps(3);
  EXPECT_EQ(PianoIn(kServer)->reserver(), Avatar(kServer, "bravo"));
}

TEST_F(PianoHub, TheIndicatorShowsForAPlayerInsideUntilThePianoIsTaken) {
  auto indicatorOnA = [&] { return m_->In(kA, [] { return PianoHere()->instantiatedInteractionIndicator(); }); };
  m_->In(kA, [&] { Avatar(kA, "alpha")->transform()->SetPosition(PianoHere()->transform()->position()); });
  m_->Steps(3);
  ASSERT_TRUE(indicatorOnA()) << "phone A tracks its own avatar inside the trigger";
  EXPECT_TRUE(m_->In(kA, [&] { return indicatorOnA()->gameObject()->activeInHierarchy(); }));
  EXPECT_FALSE(m_->In(kB, [] { return PianoHere()->instantiatedInteractionIndicator(); }))
      << "phone B tracks only its own player";
  EXPECT_TRUE(m_->In(kServer, [] { return PianoHere()->lastInteractablePlayers().empty(); }))
      << "the dedicated server tracks nobody at a piano: no avatar has authority there";
  // B takes the piano: A's indicator goes on the next step after inUse arrives.
  m_->In(kB, [&] { PianoHere()->SendUsingPianoRequest(Avatar(kB, "bravo")); });
  m_->Steps(12);
  ASSERT_TRUE(PianoIn(kA)->inUse());
  EXPECT_FALSE(indicatorOnA());
}

TEST_F(PianoHub, InteractionMessagesNamingNoInteractableAreIgnored) {
  // From the server to phone A: 6000/6001 naming the avatar, an unknown object, nothing.
  auto send = [&](std::int16_t type, const std::function<void(engine::NetworkWriter&)>& body) {
    m_->In(kServer, [&] {
      engine::NetworkWriter w;
      w.StartMessage(type);
      body(w);
      w.FinishMessage();
      Avatar(kServer, "alpha")->networkIdentity()->connectionToClient()->SendBytes(w.AsSpan(), 0);
    });
    m_->Steps(2);
  };
  auto indicatorOnA = [&] { return m_->In(kA, [] { return PianoHere()->instantiatedInteractionIndicator(); }); };
  send(InteractableBase::enableInteractableMsgID,
       [&](engine::NetworkWriter& w) { w.Write(Avatar(kServer, "alpha")->networkIdentity()); });
  send(InteractableBase::enableInteractableMsgID, [](engine::NetworkWriter& w) { w.WritePackedUInt32(9999); });
  send(InteractableBase::enableInteractableMsgID, [](engine::NetworkWriter&) {});
  EXPECT_FALSE(indicatorOnA());
  // Naming the piano, the owner's side shows and hides its indicator.
  send(InteractableBase::enableInteractableMsgID,
       [&](engine::NetworkWriter& w) { w.Write(PianoIn(kServer)->networkIdentity()); });
  EXPECT_TRUE(indicatorOnA());
  send(InteractableBase::disableInteractableMsgID,
       [&](engine::NetworkWriter& w) { w.Write(PianoIn(kServer)->networkIdentity()); });
  EXPECT_FALSE(indicatorOnA());
}

// The replicated state's byte form: a change of the piece alone carries dirty bit 2, and a
// state cut short changes nothing.
TEST(PianoState, APieceChangeCarriesDirtyBitTwoAndACutStateChangesNothing) {
  engine::testing::Driver d;
  auto* go = engine::GameObject::Create("Piano");
  auto* piano = go->AddComponent<Piano>();
  piano->ClearAllDirtyBits();
  piano->PlayMusic(2);
  EXPECT_EQ(piano->syncVarDirtyBits(), 2u);
  engine::NetworkWriter w;
  ASSERT_TRUE(piano->OnSerialize(w, false));
  const std::vector<std::uint8_t> bytes(w.AsSpan().begin(), w.AsSpan().end());
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 3}));

  auto* copy = engine::GameObject::Create("Copy")->AddComponent<Piano>();
  const std::vector<std::uint8_t> cut = {3, 1};  // both bits, the piece missing
  engine::NetworkReader shortReader{std::span<const std::uint8_t>(cut)};
  copy->OnDeserialize(shortReader, false);
  EXPECT_FALSE(copy->inUse());
  EXPECT_EQ(copy->currentMusic(), 0);
  engine::NetworkReader whole{std::span<const std::uint8_t>(bytes)};
  copy->OnDeserialize(whole, false);
  EXPECT_EQ(copy->currentMusic(), 3);
  EXPECT_FALSE(copy->inUse());
}

// The hub's music zones from data/safezone/MusicZones.prefab: a body tagged "Player" walking
// into the zone starts its clip on the scene's song manager, leaving stops it; an untagged
// body changes nothing.
TEST(MusicZones, APlayerEnteringAZonePlaysItsClipAndLeavingStopsIt) {
  engine::testing::Driver d;
  Korvane::safezone::RegisterTypes();
  engine::SceneDocument zones;
  ASSERT_TRUE(zones.Parse(ReadHubDocument("safezone/MusicZones.prefab"), "MusicZones.prefab"));
  zones.Instantiate();
  engine::GameObject* zone = engine::GameObject::Find("PubMusicZone");
  ASSERT_TRUE(zone);
  zone->GetComponent<ObjectAudioPlayer>()->clip = engine::AudioClip::Create("Pub_Song", 90);
  auto body = [&](const char* name, const char* tag) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag(tag);
    go->AddComponent<engine::CharacterController>();
    go->transform()->SetPosition({40, 0, 0});
    return go;
  };
  engine::GameObject* visitor = body("Visitor", "Untagged");
  engine::GameObject* player = body("Player", "Player");
  d.Steps(2);
  engine::AudioSource* source = PubSongManager::instance()->audioSource();
  ASSERT_TRUE(source);
  const auto heard = [&] { return source->clip() && source->isPlaying() ? source->clip()->name : std::string(); };

  visitor->transform()->SetPosition(zone->transform()->position());
  d.Steps(3);
  EXPECT_EQ(heard(), "") << "only a player starts the music";
  player->transform()->SetPosition(zone->transform()->position());
  d.Steps(3);
  EXPECT_EQ(heard(), "Pub_Song");
  player->transform()->SetPosition({40, 0, 0});
  d.Steps(3);
  EXPECT_EQ(heard(), "");
}

}  // namespace
}  // namespace Korvane
