#pragma once
// How a unit died: six flags, and their one-byte form (bit 0 headshot, 1 double kill,
// 2 explosion kill, 3 suicide, 4 melee kill, 5 regional kill).
//
// The health module owns this record; the match keeps its own copy of the definition until
// the two are built together, so that the rules can be scored and tested on their own.

#include <cstdint>

namespace Korvane {

struct KillInfo {
  bool headshot = false;
  bool doubleKill = false;
  bool explosionKill = false;
  bool regionalKill = false;
  bool meleeKill = false;
  bool suicide = false;

  explicit operator std::uint8_t() const {
    return static_cast<std::uint8_t>((headshot ? 1 : 0) | (doubleKill ? 2 : 0) | (explosionKill ? 4 : 0) |
                                     (suicide ? 8 : 0) | (meleeKill ? 16 : 0) | (regionalKill ? 32 : 0));
  }
  static KillInfo FromByte(std::uint8_t b) {
    KillInfo k;
    k.headshot = b & 1;
    k.doubleKill = b & 2;
    k.explosionKill = b & 4;
    k.suicide = b & 8;
    k.meleeKill = b & 16;
    k.regionalKill = b & 32;
    return k;
  }
  friend bool operator==(const KillInfo&, const KillInfo&) = default;
};

}  // namespace Korvane
