#pragma once
// The small value types every damage path shares: blow strength, unit kinds, body parts and
// the record of how a unit died with its one-byte wire form.

#include <cstdint>

namespace Korvane {

enum class DamageLevel : std::uint8_t { Low = 0, Medium = 1, High = 2 };

// Receivers of another type than Player take damage scaled by cooperative-mode levels.
enum class UnitType : std::uint8_t { Player = 0, Trash = 1, Boss = 2 };

// Humanoid bone numbering carried by hits and commands.
namespace BodyPart {
inline constexpr std::uint8_t Hips = 0;
inline constexpr std::uint8_t Spine = 7;
inline constexpr std::uint8_t Chest = 8;
inline constexpr std::uint8_t Neck = 9;
inline constexpr std::uint8_t Head = 10;
inline constexpr std::uint8_t UpperChest = 54;
inline constexpr std::uint8_t Last = 54;
inline constexpr bool IsValid(std::uint32_t part) { return part <= Last; }
}  // namespace BodyPart

struct KillInfo {
  bool headshot = false;
  bool doubleKill = false;
  bool explosionKill = false;
  bool regionalKill = false;
  bool meleeKill = false;
  bool suicide = false;

  // Bit 3 is suicide and bit 5 regional: the order on the wire is not the field order.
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
