#pragma once
// The description record the master attaches to a custom player-against-player room: a
// password flag byte, the mode and map index bytes and the description as a UTF-8 string
// after its 7-bit encoded byte count. The master writes it from the creation's properties;
// the browser and the lobby read it. Reading never goes past the bytes given: a record too
// short for its fields is an error, not a guess.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Korvane {

struct CustomPVPRoomInfo {
  bool hasPassword = false;
  std::uint8_t gameModeIndex = 0;
  std::uint8_t mapIndex = 0;
  std::string description;

  // Bytes after the description are ignored.
  static std::optional<CustomPVPRoomInfo> Read(std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> ToBytes() const;
  friend bool operator==(const CustomPVPRoomInfo&, const CustomPVPRoomInfo&) = default;
};

}  // namespace Korvane
