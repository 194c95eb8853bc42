#include "safezone/piano.h"

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/net/network_client.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_message.h"
#include "engine/net/network_server.h"
#include "safezone/safezone_player_motor.h"

namespace Korvane {
namespace {

// One writer for every piano's messages (each is built and sent at once).
engine::WorldLocal<engine::NetworkWriter> pianoWriter;
engine::WorldLocal<engine::Event<Piano*>> pianoMusicMenuOpen;
engine::WorldLocal<engine::Event<>> pianoMusicMenuClose;

// What every piano message starts with: the piano and the avatar it names.
struct PianoRequestNames {
  Piano* piano = nullptr;
  SafeZonePlayerMotor* avatar = nullptr;
};

// Reads the two identities; none when the message is cut short or names an object that is
// not a piano or not an avatar.
bool ReadPianoAndAvatar(engine::NetworkReader& r, PianoRequestNames& out) {
  engine::NetworkIdentity* pianoIdentity = r.ReadNetworkIdentity();
  engine::NetworkIdentity* avatarIdentity = r.ReadNetworkIdentity();
  if (r.Failed() || !pianoIdentity || !avatarIdentity) return false;
  out.piano = pianoIdentity->GetComponent<Piano>();
  out.avatar = avatarIdentity->GetComponent<SafeZonePlayerMotor>();
  return out.piano && out.avatar;
}

bool IsSendersAvatar(engine::NetworkConnection* conn, SafeZonePlayerMotor* avatar) {
  engine::NetworkIdentity* identity = avatar->networkIdentity();
  return conn && identity && (identity->connectionToClient() == conn || identity->clientAuthorityOwner() == conn);
}

// The server's handlers: the named piano and avatar once the whole message read and the
// avatar is the sender's; else nothing happens.
bool ReadPianoRequest(engine::NetworkMessage& msg, PianoRequestNames& out, std::uint8_t* index) {
  engine::NetworkReader& r = *msg.reader;
  if (!ReadPianoAndAvatar(r, out)) return false;
  if (index) *index = r.ReadByte();
  return !r.Failed() && IsSendersAvatar(msg.conn, out.avatar);
}

// The avatar side of a granted seat: it takes the piano action, or gets up at once when it
// cannot.
void SeatAtPiano(SafeZonePlayerMotor* avatar, Piano* piano) {
  avatar->pianoToUse = piano;
  if (!avatar->TakeAction(SafeZonePlayerMotor::kUsePianoAction)) piano->SendExitPianoRequest(avatar);
}

}  // namespace

SafeZonePlayerMotor* Piano::reserver() const { return reserver_.Get(); }

engine::Event<Piano*>& Piano::onMusicMenuOpen() { return pianoMusicMenuOpen.Get(); }
engine::Event<>& Piano::onMusicMenuClose() { return pianoMusicMenuClose.Get(); }

// ---- replicated state

void Piano::SetInUse(bool value) {
  if (inUse_ == value) return;
  inUse_ = value;
  SetDirtyBit(1);
}

void Piano::SetCurrentMusic(std::uint8_t value) {
  if (currentMusic_ != value) {
    currentMusic_ = value;
    SetDirtyBit(2);
  }
  // A host's own client hears what its server sets.
  if (Unit::RunsClient()) OnMusicChanged(value);
}

void Piano::OnMusicChanged(std::uint8_t value) {
  currentMusic_ = value;
  if (value != lastMusic_) {
    if (engine::AudioSource* source = audioSource.Get()) {
      const bool known = value >= 1 && value <= playlist.size();
      source->SetClip(known ? playlist[value - 1].audioClip : nullptr);
      source->Play();
    }
  }
  lastMusic_ = value;
}

bool Piano::OnSerialize(engine::NetworkWriter& w, bool initialState) {
  if (initialState) {
    w.Write(static_cast<std::uint8_t>(inUse_ ? 1 : 0));
    w.WritePackedUInt32(currentMusic_);
    return true;
  }
  const std::uint32_t mask = syncVarDirtyBits() & 3u;
  w.WritePackedUInt32(mask);
  if (mask & 1u) w.Write(static_cast<std::uint8_t>(inUse_ ? 1 : 0));
  if (mask & 2u) w.WritePackedUInt32(currentMusic_);
  return mask != 0;
}

void Piano::OnDeserialize(engine::NetworkReader& r, bool initialState) {
  // Read whole first: a state cut short or out of range changes nothing.
  const std::uint32_t mask = initialState ? 3u : r.ReadPackedUInt32();
  bool inUse = inUse_;
  std::uint32_t music = currentMusic_;
  if (mask & 1u) inUse = r.ReadBoolean();
  if (mask & 2u) music = r.ReadPackedUInt32();
  if (r.Failed()) return;
  if ((mask >> 2) != 0 || music > 255) return r.Fail("a piano state out of range");
  inUse_ = inUse;
  if (!(mask & 2u)) return;
  if (initialState && !started_) currentMusic_ = static_cast<std::uint8_t>(music);  // Start applies it
  else OnMusicChanged(static_cast<std::uint8_t>(music));
}

// ---- lifecycle

void Piano::Start() {
  Interactable::Start();
  started_ = true;
  // A player who joins while a piece plays hears it from the start.
  OnMusicChanged(currentMusic_);
}

void Piano::OnStartServer() { RegisterServerHandlers(); }

void Piano::Update() {
  if (!engine::NetworkServer::active()) return;
  SetInUse(reserver_.Get() != nullptr);
  if (!inUse_) SetCurrentMusic(0);
}

void Piano::PlayMusic(int index) { SetCurrentMusic(index < 0 ? 0 : static_cast<std::uint8_t>(index + 1)); }

void Piano::GetUsingPianoInfo(engine::Vector3& position, engine::Quaternion& rotation) const {
  rotation = engine::Quaternion::Euler(usingPianoRotationOffset.x, usingPianoRotationOffset.y, usingPianoRotationOffset.z) * transform()->rotation();
  position = transform()->position() + rotation * usingPianoPositionOffset;
}

// ---- server handlers

void Piano::RegisterServerHandlers() {
  engine::NetworkServer::RegisterHandler(requestUsingPianoMsgId, [](engine::NetworkMessage& msg) {
    PianoRequestNames n;
    if (!ReadPianoRequest(msg, n, nullptr)) return;
    const bool success = !n.piano->reserver_.Get();
    if (success) n.piano->reserver_ = n.avatar;
    engine::NetworkConnection* owner = n.avatar->networkIdentity()->connectionToClient();
    if (!owner) owner = msg.conn;
    engine::NetworkWriter& w = pianoWriter.Get();
    w.SeekZero();
    w.StartMessage(responseUsingPianoMsgId);
    w.Write(n.piano->networkIdentity());
    w.Write(n.avatar->networkIdentity());
    w.Write(static_cast<std::uint8_t>(success ? 1 : 0));
    w.FinishMessage();
    if (!w.Failed() && owner->isConnected()) owner->SendBytes(w.AsSpan(), 0);
  });
  engine::NetworkServer::RegisterHandler(requestExitingPianoMsgId, [](engine::NetworkMessage& msg) {
    PianoRequestNames n;
    if (!ReadPianoRequest(msg, n, nullptr) || n.piano->reserver_.Get() != n.avatar) return;
    n.piano->SetCurrentMusic(0);
    n.piano->reserver_ = nullptr;
  });
  engine::NetworkServer::RegisterHandler(requestPlayingPianoMusicMsgId, [](engine::NetworkMessage& msg) {
    PianoRequestNames n;
    std::uint8_t index = 0;
    if (!ReadPianoRequest(msg, n, &index) || n.piano->reserver_.Get() != n.avatar) return;
    n.piano->PlayMusic(index);
  });
}

// ---- client

void Piano::RegisterHandlers(engine::NetworkConnection* connection) {
  if (!connection) return;
  connection->RegisterHandler(responseUsingPianoMsgId, [](engine::NetworkMessage& msg) {
    PianoRequestNames n;
    if (!ReadPianoAndAvatar(*msg.reader, n)) return;
    const bool success = msg.reader->ReadBoolean();
    if (msg.reader->Failed()) return;
    if (success) SeatAtPiano(n.avatar, n.piano);
    n.avatar->SetUsingPianoLock(false);
    if (success) pianoMusicMenuOpen.Get().Invoke(n.piano);
  });
}

void Piano::Interact() {
  if (SafeZonePlayerMotor* mine = SafeZonePlayerMotor::playerInstance()) SendUsingPianoRequest(mine);
}

void Piano::SendRequest(std::int16_t type, SafeZonePlayerMotor* player, const std::uint8_t* index) {
  engine::NetworkConnection* conn = engine::ClientScene::readyConnection();
  if (!conn || !player) return;
  engine::NetworkWriter& w = pianoWriter.Get();
  w.SeekZero();
  w.StartMessage(type);
  w.Write(networkIdentity());
  w.Write(player->networkIdentity());
  if (index) w.Write(*index);
  w.FinishMessage();
  if (!w.Failed()) conn->SendBytes(w.AsSpan(), 0);
}

void Piano::SendUsingPianoRequest(SafeZonePlayerMotor* player) {
  if (!player || player->locked() || !player->CanUsePiano()) return;
  SendRequest(requestUsingPianoMsgId, player, nullptr);
  // Held until the answer, so the avatar starts no other piano or conversation meanwhile.
  player->SetUsingPianoLock(true);
}

void Piano::SendExitPianoRequest(SafeZonePlayerMotor* player) {
  pianoMusicMenuClose.Get().Invoke();
  SendRequest(requestExitingPianoMsgId, player, nullptr);
}

void Piano::SendPlayMusicRequest(int index) {
  SafeZonePlayerMotor* mine = SafeZonePlayerMotor::playerInstance();
  if (!mine) return;
  const auto byte = static_cast<std::uint8_t>(index);
  SendRequest(requestPlayingPianoMusicMsgId, mine, &byte);
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::Piano)
