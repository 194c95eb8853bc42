/*
 * Converts the sign-in account packet to and from its wire form, turning the register time into a
 * 64-bit date on the way out and back on the way in. Both directions rest on the same epoch offset
 * and tick mask, so they must change together.
 */
#include "masterserver/modules/account_info_packet.h"

namespace Vessik::MasterServer {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// 100 ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000LL;
constexpr std::int64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFLL;
constexpr std::int64_t kUtcKind = 0x4000'0000'0000'0000LL;

}  // namespace

std::int64_t AccountInfoPacket::ToBinaryDate(std::chrono::system_clock::time_point time) {
  // Time finer than 100 ns is cut off; one second after the Unix epoch gives 10'000'000 +
  // 621'355'968'000'000'000 ticks.
  const auto ticks = std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
  return (ticks & kTicksMask) | kUtcKind;
}

std::chrono::system_clock::time_point AccountInfoPacket::FromBinaryDate(std::int64_t binary) {
  // The mask drops the two top bits, so a date is read as UTC whatever its marking.
  const auto ticks = (binary & kTicksMask) - kUnixEpochTicks;
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(Ticks(ticks)));
}

void AccountInfoPacket::ToBinaryWriter(Networking::EndianBinaryWriter& writer) const {
  // Fields are read back by position, so this order must match FromBinaryReader.
  writer.Write(Username);
  writer.Write(IsAdmin);
  writer.Write(IsGuest);
  Networking::SerializationExtensions::WriteDictionary(writer, Properties);
  writer.Write(ToBinaryDate(RegisterTime));
}

void AccountInfoPacket::FromBinaryReader(Networking::EndianBinaryReader& reader) {
  Username = reader.ReadString();
  IsAdmin = reader.ReadBoolean();
  IsGuest = reader.ReadBoolean();
  Properties = Networking::SerializationExtensions::ReadDictionary(reader);
  RegisterTime = FromBinaryDate(reader.ReadInt64());
}

}  // namespace Vessik::MasterServer
