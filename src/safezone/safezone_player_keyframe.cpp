/*
 * Packs the avatar's movement and piano state into a short message and reads it back. One states
 * byte decides which optional parts follow, so Serialize and Deserialize must keep the same order
 * and conditions. The motor fills the keyframe before sending and reads it at playback.
 */
#include "safezone/safezone_player_keyframe.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_writer.h"

namespace Korvane {
namespace {

constexpr std::uint8_t kMoving = 1, kMatching = 2, kMatchingEnded = 4, kKnownStates = 7;

// Keeps the first failure's reason: a reader that has already failed is left as it is.
void Refuse(engine::NetworkReader& r, const std::string& why) {
  if (!r.Failed()) r.Fail("hub avatar keyframe: " + why);
}

}  // namespace

// Moving with matching ended gives 1 | 4 = 5; DeserializeStates undoes it with the same masks.
std::uint8_t SafeZonePlayerKeyframe::SerializeStates(bool isMoving, bool isMatching, bool isMatchingEnded) {
  std::uint8_t states = 0;
  if (isMoving) states |= kMoving;
  if (isMatching) states |= kMatching;
  if (isMatchingEnded) states |= kMatchingEnded;
  return states;
}

void SafeZonePlayerKeyframe::DeserializeStates(std::uint8_t states, bool& isMoving, bool& isMatching,
                                               bool& isMatchingEnded) {
  isMoving = states & kMoving;
  isMatching = states & kMatching;
  isMatchingEnded = states & kMatchingEnded;
}

// Resets every field, the piano reference included, so a reused keyframe carries nothing over from
// its last use.
void SafeZonePlayerKeyframe::OnRelease() {
  *this = SafeZonePlayerKeyframe();
  Keyframe::OnRelease();
}

void SafeZonePlayerKeyframe::Serialize(engine::NetworkWriter& w) {
  w.Write(SerializeStates(isMoving, isMatching, isMatchingEnded));
  if (isMoving) {
    w.Write(globalMoveVector.x);
    w.Write(globalMoveVector.y);
  }
  if (isMatching) {
    Piano* piano = pianoToUse.Get();
    engine::NetworkIdentity* identity = piano ? piano->GetComponent<engine::NetworkIdentity>() : nullptr;
    // The matching bit is already written, so a byte must follow even when the piano is gone or
    // has no network identity; it is then 0.
    if (identity && matchingState == 1) {
      w.Write(std::uint8_t{1});
      w.Write(identity);
    } else {
      w.Write(std::uint8_t{0});
    }
  }
}

void SafeZonePlayerKeyframe::Deserialize(engine::NetworkReader& r) {
  SafeZonePlayerKeyframe k;
  const std::uint8_t states = r.ReadByte();
  // The mask leaves bits 3 to 7: a states byte of 9 has bit 3 set and is refused, while 7 passes.
  if (!r.Failed() && (states & ~kKnownStates)) Refuse(r, "states byte " + std::to_string(states) + " is out of range");
  DeserializeStates(states, k.isMoving, k.isMatching, k.isMatchingEnded);
  if (!r.Failed() && k.isMoving) {
    k.globalMoveVector.x = r.ReadSingle();
    k.globalMoveVector.y = r.ReadSingle();
    if (!r.Failed() && !(std::isfinite(k.globalMoveVector.x) && std::isfinite(k.globalMoveVector.y)))
      Refuse(r, "move direction is not finite");
  }
  engine::NetworkIdentity* piano = nullptr;
  if (!r.Failed() && k.isMatching) {
    k.matchingState = r.ReadByte();
    if (!r.Failed() && k.matchingState > 1)
      Refuse(r, "matching byte " + std::to_string(k.matchingState) + " is out of range");
    if (!r.Failed() && k.matchingState == 1) piano = r.ReadNetworkIdentity();
  }
  if (r.Failed()) return;
  // A reference that resolves to no object leaves pianoToUse empty, yet the keyframe is still
  // accepted with matchingState 1.
  if (piano) k.pianoToUse = engine::Ref<Piano>(piano->GetComponent<Piano>());
  // The ID is not part of the message; without this copy the assignment below would reset it.
  k.localKeyframeID = localKeyframeID;
  *this = k;
}

}  // namespace Korvane
