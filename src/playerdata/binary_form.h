#pragma once
// What the player records add to the multiplayer layer's byte form: date-times as int64
// ticks of 100 ns since 0001-01-01, and a guard against counts no body can hold.

#include <chrono>
#include <cstdint>

#include "engine/net/network_writer.h"

namespace Korvane {

using UtcTime = std::chrono::system_clock::time_point;

// Ticks of 100 ns between 0001-01-01 and 1970-01-01.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
// Bit 62 set, bit 63 clear: a date-time marked as UTC.
inline constexpr std::uint64_t kUtcKindBit = 1ULL << 62;
inline constexpr std::uint64_t kTicksMask = (1ULL << 62) - 1;

std::int64_t TicksOf(UtcTime time);
UtcTime TimeOfTicks(std::int64_t ticks);

// A UTC date-time with the UTC mark.
void WriteUtcTime(engine::NetworkWriter& writer, UtcTime time);
// The ticks of a date-time, whatever its kind mark.
UtcTime ReadUtcTime(engine::NetworkReader& reader);

// A list count read from a peer: when `count` entries of at least `minEntryBytes` each
// cannot fit in what is left, the reader fails and 0 comes back, so nobody loops or
// reserves memory for a count the body cannot hold.
std::uint32_t CheckedCount(engine::NetworkReader& reader, std::uint32_t count, int minEntryBytes);

}  // namespace Korvane
