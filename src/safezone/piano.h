#pragma once
// Piano: a networked interactable of the hub that one player at a time sits at and plays;
// everybody in the hub hears the chosen piece. The game server owns the reservation (who
// sits at it) and the replicated state (in use, which piece plays); clients ask by four
// messages on channel 0, each naming the piano and the avatar by their network identities:
//   6100 use request   client -> server  piano, avatar
//   6101 use response  server -> owner   piano, avatar, success (u8 0/1)
//   6102 exit request  client -> server  piano, avatar
//   6103 play request  client -> server  piano, avatar, playlist index (u8)
// The server ignores a request that is cut short, names an object that is not a piano or
// not an avatar, or names an avatar of another connection; exit and play requests count only
// from the avatar that holds the piano.
//
// Replicated state: at spawn inUse (u8) then currentMusic (packed); as a change the packed
// dirty mask, then inUse for bit 1 and currentMusic (packed) for bit 2. currentMusic is 0 for
// silence, n for entry n - 1 of the playlist. The server does not compare an index with the
// playlist: the menu offers only valid ones; a phone given a piece beyond its playlist plays
// nothing.
//
// Every server frame inUse follows whether the reserving avatar still lives, and a free
// piano falls silent, so a piano whose player left frees itself without any message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/anim/asset_reference.h"
#include "engine/core/event.h"
#include "engine/math/quaternion.h"
#include "safezone/interactable.h"

namespace Korvane {

class SafeZonePlayerMotor;

class Piano : public Interactable {
  KORVANE_DECLARE_TYPE(Piano, Interactable, "Piano")

 public:
  struct PianoMusic {
    std::string displayName;
    std::shared_ptr<engine::AudioClip> audioClip;
    static void DeclareFields(engine::Fields<PianoMusic>& f) {
      f.Field("displayName", &PianoMusic::displayName).Field("audioClip", &PianoMusic::audioClip);
    }
  };

  static constexpr std::int16_t requestUsingPianoMsgId = 6100;
  static constexpr std::int16_t responseUsingPianoMsgId = 6101;
  static constexpr std::int16_t requestExitingPianoMsgId = 6102;
  static constexpr std::int16_t requestPlayingPianoMusicMsgId = 6103;

  engine::Ref<engine::AudioSource> audioSource;
  std::vector<PianoMusic> playlist;
  engine::Vector3 usingPianoPositionOffset{0, 0, 0};
  engine::Vector3 usingPianoRotationOffset{0, 0, 0};  // Euler degrees

  // ---- state
  SafeZonePlayerMotor* reserver() const;  // server only
  bool inUse() const { return inUse_; }
  std::uint8_t currentMusic() const { return currentMusic_; }
  std::uint8_t lastMusic() const { return lastMusic_; }
  bool isPlaying() const { return currentMusic_ != 0; }

  // ---- client
  // Registers the client handler of 6101 on a connection to a game server.
  static void RegisterHandlers(engine::NetworkConnection* connection);
  void Interact() override;
  void InteractVirtual() override { Interact(); }
  void SendUsingPianoRequest(SafeZonePlayerMotor* player);
  void SendExitPianoRequest(SafeZonePlayerMotor* player);
  void SendPlayMusicRequest(int index);
  void GetUsingPianoInfo(engine::Vector3& position, engine::Quaternion& rotation) const;
  // The music menu listens to these: opened with this piano once a use request succeeded,
  // closed on exit. (The hub's piano panel is a screen above this library.)
  static engine::Event<Piano*>& onMusicMenuOpen();
  static engine::Event<>& onMusicMenuClose();

  // ---- server
  // currentMusic := index + 1 (0 for a negative index).
  void PlayMusic(int index);

  bool CanInteract(Player*) override { return !inUse_; }
  bool OnSerialize(engine::NetworkWriter& writer, bool initialState) override;
  void OnDeserialize(engine::NetworkReader& reader, bool initialState) override;

  static void DeclareFields(engine::Fields<Piano>& f) {
    f.Field("audioSource", &Piano::audioSource)
        .Field("playlist", &Piano::playlist)
        .Field("usingPianoPositionOffset", &Piano::usingPianoPositionOffset)
        .Field("usingPianoRotationOffset", &Piano::usingPianoRotationOffset);
  }

 protected:
  void Start() override;
  void Update() override;
  void OnStartServer() override;

 private:
  static void RegisterServerHandlers();
  void SetInUse(bool value);
  void SetCurrentMusic(std::uint8_t value);
  // Music change: a piece that differs from the one this peer last started starts now.
  void OnMusicChanged(std::uint8_t value);
  void SendRequest(std::int16_t type, SafeZonePlayerMotor* player, const std::uint8_t* index);

  engine::Ref<SafeZonePlayerMotor> reserver_;
  bool inUse_ = false;
  std::uint8_t currentMusic_ = 0;
  std::uint8_t lastMusic_ = 0;
  bool started_ = false;
};

}  // namespace Korvane
