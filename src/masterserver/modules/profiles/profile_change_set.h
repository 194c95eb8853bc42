#pragma once
// What a game server sends the master about its players' profiles (32070), big-endian:
//   int32 count N, then N x { string user name, int32 length L, L bytes: the update form }

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Vessik::MasterServer {

struct ProfileChange {
  std::string Username;
  std::vector<std::uint8_t> Data;
};

struct ProfileChangeSet {
  static std::vector<std::uint8_t> ToBytes(const std::vector<ProfileChange>& changes);
  // Throws (std::out_of_range, std::invalid_argument) for a set that is short, carries a
  // negative count or length, or has bytes left over after its last entry.
  static std::vector<ProfileChange> FromBytes(std::span<const std::uint8_t> data);
};

}  // namespace Vessik::MasterServer
