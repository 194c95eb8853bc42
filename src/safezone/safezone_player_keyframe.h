#pragma once
// The hub avatar's keyframe: where the avatar walks and the piano it sits at.
//
// Wire form (little-endian):
//   states        u8: bit 0 moving, bit 1 matching, bit 2 matching ended; bits 3..7 zero
//   [moving]      move direction: world x, then world z, two 32-bit floats
//   [matching]    u8: 1 when a piano reference follows, else 0
//   [that is 1]   the piano's network object: its netId, packed u32
// A standing avatar sends 1 byte. A received keyframe that is cut short, has a state bit
// above 2 set, a matching byte other than 0 or 1, or a move direction that is not finite
// fails the reader: the handler then takes nothing of the message and the keyframe keeps
// what it had.

#include <cstdint>

#include "engine/core/ref.h"
#include "engine/math/vector2.h"
#include "gameserver/replication/keyframe.h"
#include "safezone/piano.h"

namespace Korvane {

class SafeZonePlayerKeyframe final : public QeSynchronization::Keyframe {
 public:
  engine::Vector2 globalMoveVector{0, 0};  // world x, world z
  bool isMoving = false;
  bool isMatching = false;
  bool isMatchingEnded = false;
  std::uint8_t matchingState = 0;  // 1 while the avatar sits at (or walks to) a piano
  engine::Ref<Piano> pianoToUse;

  static std::uint8_t SerializeStates(bool isMoving, bool isMatching, bool isMatchingEnded);
  static void DeserializeStates(std::uint8_t states, bool& isMoving, bool& isMatching, bool& isMatchingEnded);

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  // Reads into locals and fills this keyframe only when everything read cleanly.
  void Deserialize(engine::NetworkReader& reader) override;
};

}  // namespace Korvane
