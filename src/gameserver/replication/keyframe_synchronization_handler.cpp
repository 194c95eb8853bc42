/*
 * Turns the parts of a networked object into pooled keyframes for sending, and received keyframes
 * into a buffered, drift-corrected playback. Sending starts in Update, which either marks the
 * object for OnSerialize or sends an owner message; both routes write through SerializeKeyframes.
 * Replicated state and owner messages meet again in DeserializeKeyframes, which appends one list
 * to keyframeLists_ and applies playback at once. UpdatePlayback moves playbackTime_ through that
 * buffer and retires the lists it has passed. The order of syncs_, filled in Awake, is both the
 * wire order and the index into each list.
 */
#include "gameserver/replication/keyframe_synchronization_handler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/net/network_server.h"

namespace QeSynchronization {

using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Time;

void KeyframeSynchronizationHandler::KeyframeList::OnRelease() {
  // The list holds its keyframes by raw pointer. Once they are back in the pool the pointers must
  // go too, or the next user of this pooled list would dispose them a second time.
  for (Keyframe* keyframe : keyframes) keyframe->Dispose();
  keyframes.clear();
  interpolationTime = 0;
}

void KeyframeSynchronizationHandler::DeclareFields(engine::Fields<KeyframeSynchronizationHandler>& f) {
  f.Field("synchronizeInterpolationTime", &Self::synchronizeInterpolationTime)
      .Field("limitMaxPlaybackTime", &Self::limitMaxPlaybackTime)
      .Field("maxPlaybackTimeFactor", &Self::maxPlaybackTimeFactor)
      .Field("targetLatency", &Self::targetLatency)
      .Field("timeCorrectionSpeed", &Self::timeCorrectionSpeed)
      .Field("useLocalSync", &Self::useLocalSync)
      .Field("localSyncInterval", &Self::localSyncInterval)
      .Field("syncInterval", &Self::syncInterval)
      .Field("channel", &Self::channel);
}

float KeyframeSynchronizationHandler::lastSyncTime() const {
  return engine::NetworkServer::active() ? lastLocalSyncTime : lastClientSyncTime;
}

engine::NetworkIdentity* KeyframeSynchronizationHandler::networkIdentity() {
  if (!networkIdentity_) networkIdentity_ = netIdentity();
  return networkIdentity_;
}

std::uint8_t KeyframeSynchronizationHandler::InterpolationByte(float seconds) {
  // The negated test also turns NaN into 0. The fraction is dropped, so 0.125 s gives 12 and is
  // read back as 0.12 s; 3 s would be 300 steps and is held at 255, read back as 2.55 s. The bound
  // comes before the cast because converting a float beyond the byte's range is undefined.
  if (!(seconds > 0)) return 0;
  const float steps = seconds / 0.01f;
  return steps >= 255.0f ? 255 : static_cast<std::uint8_t>(steps);
}

void KeyframeSynchronizationHandler::Awake() {
  // The keyframes carry no part tags on the wire, so both ends must find the same parts in the
  // same order here.
  GetComponents(syncs_);
  engine::NetworkServer::RegisterHandler(LocalSyncMsg,
                                         [](engine::NetworkMessage& msg) { HandleLocalSync(msg, true); });
}

void KeyframeSynchronizationHandler::OnDestroy() { ReleaseBuffer(); }

void KeyframeSynchronizationHandler::OnStartAuthority() {
  ReleaseBuffer();
  // The clock and the drift measured the entries just dropped, so they restart with the empty
  // buffer. currentLocalKeyframeID_ keeps counting, so ids stay increasing.
  playbackTime_ = 0;
  timeDrift_ = 0;
}

void KeyframeSynchronizationHandler::ReleaseBuffer() {
  for (KeyframeList* list : keyframeLists_) list->Dispose();
  keyframeLists_.clear();
}

void KeyframeSynchronizationHandler::RegisterHandler(engine::NetworkConnection* connection) {
  if (!connection) return;
  connection->RegisterHandler(LocalSyncForwardMsg, [](engine::NetworkMessage& msg) { HandleLocalSync(msg, false); });
}

void KeyframeSynchronizationHandler::Update() {
  // A host takes this branch too: an owner-driven object it has authority over goes out as
  // replicated state, not as an owner message.
  if (engine::NetworkServer::active()) {
    UpdateServer();
  } else if (useLocalSync) {
    LocalSync();
  }
}

void KeyframeSynchronizationHandler::SetDirty() {
  if (useLocalSync && !hasAuthority()) return;
  SetDirtyBit(1);
  isDirty = true;
}

void KeyframeSynchronizationHandler::UpdateServer() {
  const float now = Time::time();
  // The object counts as already marked until OnSerialize clears isDirty. IsDirty() is asked last,
  // once the timer is due; while it returns false the timestamp stays put, so it is asked again on
  // the next frame.
  if (!detail::ServerMarkingDue(*this, useLocalSync, syncVarDirtyBits() != 0 && isDirty, syncInterval,
                                lastServerDirtTime, now) ||
      !IsDirty()) {
    return;
  }
  SetDirty();
  lastServerDirtTime = now;
}

void KeyframeSynchronizationHandler::LocalSync() {
  if (IsDirty() && detail::OwnerSendDue(*this, syncInterval, localSyncInterval, lastClientSendTime, Time::time())) {
    SendLocalSync();
  }
}

void KeyframeSynchronizationHandler::SendLocalSync() {
  const float now = Time::time();
  std::optional<std::uint8_t> byte;
  if (synchronizeInterpolationTime) byte = InterpolationByte(lastClientSendTime > 0 ? now - lastClientSendTime : 0);
  if (detail::SendOwnerMessage(*this, LocalSyncMsg, "KeyframeSynchronizationHandler: the keyframes", byte, channel,
                               Buffers(), [this](NetworkWriter& w) { SerializeKeyframes(w); })) {
    // Stamped only when the message went out. After a refused send the next byte covers the whole
    // time since the last real one, and the owner's timer stays due.
    lastClientSendTime = now;
  }
}

void KeyframeSynchronizationHandler::SerializeKeyframes(NetworkWriter& writer) {
  for (IKeyframeSynchronization* sync : syncs_) {
    Keyframe* keyframe = nullptr;
    try {
      keyframe = sync->CreateEmptyKeyframe();
      sync->PopulateSyncKeyframe(keyframe);
      keyframe->Serialize(writer);
      keyframe->Dispose();
    } catch (const std::exception& e) {
      if (keyframe) keyframe->Dispose();
      engine::Debug::LogError(e.what());
      return;
    }
  }
}

bool KeyframeSynchronizationHandler::OnSerialize(NetworkWriter& writer, bool initialState) {
  if (!initialState && !isDirty) {
    writer.WritePackedUInt32(0);
    return false;
  }
  const float now = Time::time();
  if (!initialState) writer.WritePackedUInt32(1);
  if (synchronizeInterpolationTime)
    writer.Write(InterpolationByte(lastServerSendTime > 0 ? now - lastServerSendTime : 0));
  SerializeKeyframes(writer);
  lastServerSendTime = now;
  isDirty = false;
  return true;
}

void KeyframeSynchronizationHandler::OnDeserialize(NetworkReader& reader, bool initialState) {
  if (!initialState && reader.ReadPackedUInt32() == 0) return;
  const float interpolationTime =
      synchronizeInterpolationTime ? reader.ReadByte() * 0.01f : GetNetworkSendInterval();
  if (reader.Failed()) return;
  if (!DeserializeKeyframes(reader, interpolationTime)) {
    // Reached without a reader failure when a part threw: the exception was logged and swallowed
    // below, so the reader is failed here to report it.
    if (!reader.Failed()) reader.Fail("the keyframes do not read");
    return;
  }
  lastClientSyncTime = Time::time();
}

bool KeyframeSynchronizationHandler::DeserializeKeyframes(NetworkReader& reader, float interpolationTime) {
  try {
    // The authority's own state is coming back. It is still read part by part, since only
    // Deserialize knows how many bytes each keyframe takes, and then thrown away without touching
    // the buffer or the clock.
    if (hasAuthority()) {
      for (IKeyframeSynchronization* sync : syncs_) {
        Keyframe* keyframe = sync->CreateEmptyKeyframe();
        keyframe->localKeyframeID = currentLocalKeyframeID_;
        keyframe->Deserialize(reader);
        keyframe->Dispose();
      }
      return !reader.Failed();
    }
    KeyframeList* last = keyframeLists_.empty() ? nullptr : keyframeLists_.back();
    if (!last) interpolationTime = std::max(targetLatency, 0.01f);

    // Read every part before anything changes, so that a truncated or malformed message
    // from a peer leaves the buffer and the parts as they were.
    KeyframeList* list = QeUtility::AutoObjectPool::Obtain<KeyframeList>().release();
    list->interpolationTime = interpolationTime;
    // Only computed here; the counter itself moves once every part has read cleanly.
    const std::uint64_t id = currentLocalKeyframeID_ + 1;
    try {
      for (IKeyframeSynchronization* sync : syncs_) {
        Keyframe* keyframe = sync->CreateEmptyKeyframe();
        keyframe->localKeyframeID = id;
        // Added before it is read, so that if Deserialize throws, disposing the list returns this
        // keyframe as well.
        list->keyframes.push_back(keyframe);
        keyframe->Deserialize(reader);
      }
    } catch (...) {
      list->Dispose();
      throw;
    }
    if (reader.Failed()) {
      list->Dispose();
      return false;
    }

    // Time still to play, from the playback position to the new entry. Entry 0 is left out because
    // its interval lies before the position. With 0.05 s played, one waiting entry of 0.1 s and a
    // new one of 0.1 s, 0.15 s is buffered; against a targetLatency of 0.075 the drift is 0.075 s.
    float buffered = interpolationTime - playbackTime_;
    for (std::size_t i = 1; i < keyframeLists_.size(); ++i) buffered += keyframeLists_[i]->interpolationTime;
    timeDrift_ = buffered - targetLatency;

    // Every part gets its pre-call before any is corrected, and its post-call only after playback
    // has been applied with the new entry. CorrectKeyframe runs while the new list is not yet in
    // the buffer.
    for (IKeyframeSynchronization* sync : syncs_) sync->OnPreCorrectKeyframe();
    currentLocalKeyframeID_ = id;
    if (last) {
      for (std::size_t i = 0; i < syncs_.size(); ++i)
        syncs_[i]->CorrectKeyframe(last->keyframes[i], list->keyframes[i], interpolationTime);
    }
    keyframeLists_.push_back(list);
    if (keyframeLists_.size() > MaxBufferedKeyframeLists) {
      // Playback restarts on the oldest entry kept.
      keyframeLists_.front()->Dispose();
      keyframeLists_.erase(keyframeLists_.begin());
      playbackTime_ = 0;
    }
    // Zero delta leaves the clock alone but can still change entries: if playback had run 0.15 s
    // past a lone entry and the new one is 0.1 s on, it becomes current at 0.05 s.
    UpdatePlayback(0, false);
    for (IKeyframeSynchronization* sync : syncs_) sync->OnPostCorrectKeyframe();
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return false;
  }
}

void KeyframeSynchronizationHandler::UpdatePlayback(float deltaTime, bool skipKeyframes) {
  if (keyframeLists_.empty()) return;
  if (deltaTime > 0) {
    playbackTime_ += deltaTime;
    // A positive drift hurries the clock and a negative one holds it back. With a drift of 0.075
    // s, speed 2 and a 0.02 s frame, 4% is taken: the clock gains 0.003 s more and 0.072 s of
    // drift remains.
    const float correction = engine::Mathf::Lerp(0.0f, timeDrift_, timeCorrectionSpeed * deltaTime);
    playbackTime_ += correction;
    timeDrift_ -= correction;
  }
  // An entry's interval is its distance from the one before, so entry 1 is reached when the clock
  // attains it: at 0.13 s with an interval of 0.1 s, entry 0 goes and playback continues at 0.03
  // s. Skipping drops all but the newest before their time, hence the floor at 0.
  while (keyframeLists_.size() > 1 && (skipKeyframes || playbackTime_ >= keyframeLists_[1]->interpolationTime)) {
    playbackTime_ = std::max(0.0f, playbackTime_ - keyframeLists_[1]->interpolationTime);
    keyframeLists_.front()->Dispose();
    keyframeLists_.erase(keyframeLists_.begin());
  }
  KeyframeList* current = keyframeLists_[0];
  KeyframeList* next = keyframeLists_.size() > 1 ? keyframeLists_[1] : nullptr;
  if (skipKeyframes) {
    playbackTime_ = current->interpolationTime;
  } else if (limitMaxPlaybackTime) {
    // Without a next entry the current one's own interval sets the limit: 0.1 s with a factor of 2
    // stops the clock at 0.2 s, however long nothing arrives.
    playbackTime_ = std::min(playbackTime_, (next ? next : current)->interpolationTime * maxPlaybackTimeFactor);
  }
  for (std::size_t i = 0; i < syncs_.size() && i < current->keyframes.size(); ++i)
    syncs_[i]->ApplyKeyframePlayback(current->keyframes[i], next ? next->keyframes[i] : nullptr, playbackTime_,
                                     deltaTime);
}

bool KeyframeSynchronizationHandler::ApplyOwnerRecord(NetworkReader& record, std::optional<std::uint8_t> byte) {
  const float interpolationTime = byte ? *byte * 0.01f : GetNetworkSendInterval();
  return DeserializeKeyframes(record, interpolationTime);
}

// Sends 0 until a first forward has been stamped, as the observers have no earlier forward to
// measure an interval from.
std::uint8_t KeyframeSynchronizationHandler::ForwardByte(std::uint8_t received) const {
  // The received byte is passed on as it came: a round trip through seconds would lose a
  // step to float rounding for some values.
  return lastLocalSyncForwardingTime > 0 ? received : std::uint8_t{0};
}

void KeyframeSynchronizationHandler::HandleLocalSync(engine::NetworkMessage& msg, bool onServer) {
  detail::HandleOwnerMessage<KeyframeSynchronizationHandler>(msg, onServer, "KeyframeSynchronizationHandler Not Found",
                                                             LocalSyncForwardMsg, Buffers());
}

}  // namespace QeSynchronization

KORVANE_DEFINE_TYPE(QeSynchronization::KeyframeSynchronizationHandler)
